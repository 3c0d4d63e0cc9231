#!/usr/bin/env bash
# Runs the five examples with the default method and records or checks the
# sha256 of every data/ file, so that a change meant to keep the results
# (a restructuring) can be shown to keep them bit for bit.
# Usage, from the project root after a build:
#   scripts/check_default_hashes.sh record SUMS [path/to/sc3d]
#   scripts/check_default_hashes.sh check  SUMS [path/to/sc3d]
# `check` prints the files that differ and exits 1 if any does.
set -u -o pipefail
mode=${1:?record or check}
sums=$(realpath -m "${2:?file of sums}")
exe=$(realpath "${3:-build/sc3d}")
root=$(pwd)
[ -x "$exe" ] || { echo "no executable at $exe"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Threads that wait by sleeping: on a shared machine spinning ones wait for
# descheduled ones (the results do not depend on it).
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-PASSIVE}
bad=0
for dir in "$root"/examples/*/; do
  ex=$(basename "$dir")
  [ -f "$dir/input.txt" ] || continue
  mkdir -p "$work/$ex/data"
  cp "$dir/input.txt" "$work/$ex/"
  if ! (cd "$work/$ex" && "$exe" >/dev/null 2>stderr.txt </dev/null); then
    echo "$ex: the run failed: $(tail -n 1 "$work/$ex/stderr.txt")"; bad=1
  fi
done
# The summaries' wall times and peak memory differ from run to run: those
# lines are left out of their sums.
find "$work" -path '*/data/summary.*' -type f -exec sed -i -E '/wall time|peak memory/d' {} +
# data/console.log records the console with the times of day and the wall
# times of the phases: it is left out.
(cd "$work" && find . -path '*/data/*' -type f ! -name console.log | sed 's|^\./||' | sort | xargs sha256sum) > "$work/now.sha256"
if [ "$mode" = record ]; then
  cp "$work/now.sha256" "$sums"
  echo "recorded $(wc -l < "$sums") files into $sums"
else
  if ! diff <(awk '{print $2}' "$sums") <(awk '{print $2}' "$work/now.sha256") >/dev/null; then
    echo "the set of data files differs:"; diff <(awk '{print $2}' "$sums") <(awk '{print $2}' "$work/now.sha256"); bad=1
  fi
  (cd "$work" && sha256sum --check --quiet "$sums") || bad=1
  [ $bad = 0 ] && echo "default method: every example file identical ($(wc -l < "$sums") files)"
fi
exit $bad
