#!/usr/bin/env bash
# Bytes written by a 30 x 30 x 10 block over 25 steps: every file, then with
# --save-every 5 --no-text-fields, then with --vtk added (the README's figures).
# Then a 16^3 block over 50 steps from a TOML file, lean and with every file.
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

# A 16^3 block over 50 steps from a TOML configuration, as --template block
# scaled up: its default (lean) files against every file of every step, and
# the share of the run's wall time spent writing them (the summary's result
# files, checkpoints left out). Measured at a load of 78 on 15 cores with 4
# threads: 1,902,348 bytes (252,815,326 with every file), 2.9 % of 7.8 s.
"$sc3d" --template block | sed -e 's/^Lx = .*/Lx = "16 mm"/' -e 's/^Ly = .*/Ly = "16 mm"/' \
  -e 's/^Lz = .*/Lz = "16 mm"/' -e 's/^ncxs = 12/ncxs = 16/' -e 's/^ncy = 12/ncy = 16/' \
  -e 's/^ncz = 4/ncz = 16/' -e 's/^ns = 20 /ns = 40 /' -e 's/^step = 25 /step = 50 /' \
  > "$work/cube16.toml"
for kind in lean all; do
  rm -rf "$work/data"
  cp "$work/cube16.toml" "$work/case.toml"
  [ "$kind" = all ] && printf '\n[output]\ntext_fields = "all"\nsave_every = 1\n' >> "$work/case.toml"
  OMP_WAIT_POLICY=PASSIVE "$sc3d" --quiet --threads 4 --checkpoint-every 0 \
    --output "$work/data" "$work/case.toml" > /dev/null 2>&1
  bytes=$(du -sb "$work/data" | cut -f1)
  share=$(awk -F': ' '/^wall time \[s\]/ { w = $2 } /^wall time result files/ { f = $2 }
                      END { printf "%.1f", 100 * f / w }' "$work/data/summary.txt")
  echo "16^3 block, 50 steps, TOML, $kind files: $bytes bytes, writing $share % of the wall time"
done
