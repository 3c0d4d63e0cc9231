#!/usr/bin/env bash
# Installs the build dependencies from Debian's packages when they are missing,
# and the packages named as arguments (scripts/fuzz.sh: clang and its runtimes).
# Idempotent and quiet when everything is present.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# libfftw3-dev: the FFT sums of the whole-grid potentials (src/matrices/fft_sums.cpp).
# python3-numpy, python3-matplotlib: tools/sc3d-plot and tools/sc3d-sweep (run on /usr/bin/python3).
# python3-vtk9: the tests read the VTK files back with VTK's own readers.
# openmpi-bin, libopenmpi-dev: runs over several processes (mpirun); libfftw3-mpi-dev: the
# distributed transforms of a grid cut into slabs (not used yet).
# pybind11-dev, python3-pybind11, python3-dev: the Python module (build/python/sc3d).
# Not installed by default: getdp and gmsh, the 3D finite-element peer of validation/peer/
# (scripts/setup.sh getdp gmsh; validation/peer/setup.sh does that).
for p in g++ cmake ninja-build libgsl-dev libfftw3-dev libgtest-dev libcli11-dev libtomlplusplus-dev python3 \
         python3-numpy python3-matplotlib python3-vtk9 openmpi-bin libopenmpi-dev libfftw3-mpi-dev \
         pybind11-dev python3-pybind11 python3-dev "$@"; do
  have_pkg "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "setup: installing ${need[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
