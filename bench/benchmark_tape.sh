#!/usr/bin/env bash
# The benchmark tape of AC-loss modelling: 12 mm wide, 1 um thick, Ic = 300 A,
# n = 25, 50 Hz, a piece one width long, carrying Im = F Ic. Made from the
# periodic-tape template with only the physical entries changed (its cells,
# 101 x 2, as the template has them); run on one thread. Prints the wall time and the loss per cycle and
# metre with the summary's error estimate, for each F given (default 0.2 0.5 0.9).
#   bench/benchmark_tape.sh [path/to/sc3d] [F ...]
set -eu -o pipefail
exe=$(realpath "${1:-build/sc3d}")
shift || true
fs=("$@")
[ ${#fs[@]} -gt 0 ] || fs=(0.2 0.5 0.9)
[ -x "$exe" ] || { echo "no executable at $exe"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf "%-6s %10s %16s %10s\n" "Im/Ic" "wall [s]" "Qi [J/m]" "error [%]"
for F in "${fs[@]}"; do
  d="$dir/$F"
  mkdir -p "$d"
  "$exe" --template periodic-tape | grep -v -E '^(Lx|Ly|Jc|N|f|Ismax) ' > "$d/input.toml"
  Im=$(awk -v f="$F" 'BEGIN { printf "%.6g", 300 * f }')
  cat >> "$d/input.toml" <<TOML
Lx = "12 mm"
Ly = "12 mm"
Jc = "2.5e10 A/m2"
N = 25
f = "50 Hz"
Ismax = "$Im A"
TOML
  start=$(date +%s.%N)
  (cd "$d" && "$exe" --quiet --threads 1 input.toml >/dev/null)
  end=$(date +%s.%N)
  q=$(sed -n 's/^loss inductive Qi \[J\/m\]: //p' "$d/data/summary.txt")
  e=$(sed -n 's/^loss estimated relative error \[%\]: //p' "$d/data/summary.txt")
  printf "%-6s %10.2f %16s %10s\n" "$F" "$(echo "$end - $start" | bc)" "$q" "$e"
done
