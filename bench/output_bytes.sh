#!/usr/bin/env bash
# Bytes written by a 30 x 30 x 10 block over 25 steps: every file, then with
# --save-every 5 --no-text-fields, then with --vtk added (the README's figures).
# Usage: bench/output_bytes.sh [SC3D]   (default build/sc3d; about 15 s per run on 4 threads)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sc3d="$(realpath "${1:-$root/build/sc3d}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/scripts/make_input.py" "$work/input.txt" Lx=0.03 Ly=0.03 Lz=0.01 \
  ncxs=30 ncy=30 ncz=10 nscx=0 nscy=0 nscz=0 threads=4 step=25
full=0
for opts in "" "--save-every 5 --no-text-fields" "--save-every 5 --no-text-fields --vtk"; do
  rm -rf "$work/data"
  # shellcheck disable=SC2086  # the options are words
  "$sc3d" --quiet $opts --output "$work/data" "$work/input.txt" > /dev/null 2>&1
  bytes=$(du -sb "$work/data" | cut -f1)
  [ "$full" -eq 0 ] && full=$bytes
  awk -v o="${opts:-(every file)}" -v b="$bytes" -v f="$full" \
    'BEGIN { printf "%-42s %12d bytes  %6.2f %%\n", o, b, 100 * b / f }'
done
