#!/usr/bin/env bash
# The memory estimate of --check against the peak resident memory of the run
# (/usr/bin/time -v): cubes of 16^3 to 64^3 cells (2 steps, the peak is
# reached in step 1) and the five examples (every step). The estimate is
# meant to be within 20 % of the peak.
# Usage: bench/memory_estimate.sh [SC3D] [THREADS]   (default build/sc3d, 4 threads; ~2 min)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sc3d="$(realpath "${1:-$root/build/sc3d}")"
threads="${2:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One row: the case, the estimate, the peak and their ratio.
row() {
  local name=$1 dir=$2
  local est peak
  est=$(cd "$dir" && "$sc3d" --check --threads "$threads" 2>/dev/null |
        sed -n 's/^  about \([0-9.]*\) MiB at the peak.*/\1/p')
  peak=$(cd "$dir" && /usr/bin/time -v "$sc3d" --quiet --threads "$threads" 2>&1 >/dev/null |
         sed -n 's/.*Maximum resident set size (kbytes): //p')
  awk -v n="$name" -v e="$est" -v p="$peak" \
    'BEGIN { pm = p / 1024; printf "%-16s %10.1f %10.1f %8.3f\n", n, e, pm, e / pm }'
}

printf "%-16s %10s %10s %8s\n" case "estimate" "peak" "est/peak"
printf "%-16s %10s %10s %8s\n" "" "[MiB]" "[MiB]" ""
for n in 16 24 32 48 64; do
  d="$work/cube$n"
  mkdir -p "$d"
  /usr/bin/python3 "$root/scripts/make_input.py" "$d/input.txt" Lx=0.01 Ly=0.01 Lz=0.01 \
    ncxs=$n ncy=$n ncz=$n nscx=0 nscy=0 nscz=0 step=2
  row "cube $n^3" "$d"
done
for ex in default flux-pump multipole strip-field tape-transport; do
  d="$work/$ex"
  mkdir -p "$d"
  cp "$root/examples/$ex/input.txt" "$d/"
  row "$ex" "$d"
done
