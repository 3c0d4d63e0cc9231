#!/usr/bin/env bash
# Builds sc3d and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc) in the given directory (default build-sanitize), runs the fast tests,
# then the five examples cut to a few steps, with both methods. Every
# sanitizer report, from the test binary or from an sc3d it starts, is
# written to <dir>/reports/: a report fails the run even where the exit
# status of that sc3d was expected to be non-zero.
# Usage: scripts/sanitize.sh [dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
jobs=${JOBS:-4}
steps=3  # steps of each example: set-up, the first step and two more

# float-cast-overflow: a float to integer conversion out of range (a NaN
# cell index) is undefined too, but not in gcc's "undefined" group.
flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer"
# -O1 -g1: the build is most of the time here, and line tables are all the
# reports need.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DSC3D_PYTHON=OFF
fi
cmake --build "$build" -j "$jobs"

reports=$PWD/$build/reports
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"

status=0
# Label mpi (runs under mpirun): LeakSanitizer reports the MPI library's own
# allocations; those runs are checked by `make test`.
(cd "$build" && ctest -LE 'validation|mpi' -j "$jobs" --output-on-failure) || status=1

# Each example with the default method and with --reference, which take
# different sums and sector layouts.
sc3d=$PWD/$build/sc3d
for ex in examples/*/; do
  for mode in default reference; do
    name=$(basename "$ex")
    dir=$build/examples/$name-$mode
    args=()
    [ $mode = reference ] && args=(--reference)
    rm -rf "$dir" && mkdir -p "$dir/data"
    sed "s/^step\([[:space:]]\+\).*/step\1$steps/" "$ex/input.txt" >"$dir/input.txt"
    if (cd "$dir" && "$sc3d" "${args[@]}" >console.txt 2>stderr.txt); then
      echo "sanitize: example $name ($mode method), $steps steps: ok"
    else
      echo "sanitize: example $name ($mode method), $steps steps: exit status $? ($dir/stderr.txt)"
      status=1
    fi
  done
done

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitize: sanitizer reports in $reports:"
  for r in "$reports"/*; do echo "== $r"; head -40 "$r"; done
  status=1
fi
[ $status -eq 0 ] && echo "sanitize: clean (fast tests and the five examples)"
exit $status
