#!/usr/bin/env bash
# The benchmark tape of AC-loss modelling: 12 mm wide, 1 um thick, Ic = 300 A,
# n = 25, 50 Hz, a piece one width long, carrying Im = F Ic. Made from the
# periodic-tape template with only the physical entries changed (its cells,
# 81 x 2, as the template has them); run on one thread. Prints the wall time,
# the loss per cycle and metre with the summary's error estimate and, at
# F = 0.2, 0.5 and 0.9, its deviation from the converged loss of the strip's
# integral equation (validation/sheet.py, 800 cells: 1.1416e-5, 4.1790e-4 and
# 5.0913e-3 J/m), for each F given (default 0.2 0.5 0.9). The goal: within 1 %
# in at most 5 s.
#   bench/benchmark_tape.sh [path/to/sc3d] [F ...]
set -eu -o pipefail
exe=$(realpath "${1:-build/sc3d}")
shift || true
fs=("$@")
[ ${#fs[@]} -gt 0 ] || fs=(0.2 0.5 0.9)
[ -x "$exe" ] || { echo "no executable at $exe"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
converged() {
  case "$1" in 0.2) echo 1.1416e-5 ;; 0.5) echo 4.1790e-4 ;; 0.9) echo 5.0913e-3 ;; *) echo "" ;; esac
}
printf "%-6s %10s %16s %10s %12s\n" "Im/Ic" "wall [s]" "Qi [J/m]" "error [%]" "vs strip [%]"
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
  ref=$(converged "$F")
  dev=$([ -n "$ref" ] && awk -v q="$q" -v r="$ref" 'BEGIN { printf "%+.2f", (q / r - 1) * 100 }' || echo "-")
  printf "%-6s %10.2f %16s %10s %12s\n" "$F" "$(echo "$end - $start" | bc)" "$q" "$e" "$dev"
done
