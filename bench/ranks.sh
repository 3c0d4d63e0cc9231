#!/usr/bin/env bash
# Time per step of the cube case of bench_steps (a 10 mm cube, Jc 2.5e6 A/m2,
# n = 25, 10 mT at 50 Hz along z, sectors of 3 cells shifted by 1 and 2,
# tolJ 1e-3, ns = 40) over 1, 2 and 4 MPI ranks of T threads each, side by
# side in one run. Every rank holds the whole grid's records and runs the
# sectors of its slab; the dA rebuilds and the field are cut into slabs, the
# rest of a step is done by every rank. On several ranks the table splits
# rank 0's time per iteration into its parts (the summary's sweep lines). The iterations must be the same on every row (the files are
# those of one rank); the time per step is the sector sweeps' wall time over
# the steps. Rows of one table compare: the machine may be shared.
# With WEAK=1 the cells per rank are fixed: the block is n x n x (n R) cells
# (Lz = 10 mm R) on R ranks, and the table adds the weak-scaling efficiency
# (the step time of 1 rank over that of R ranks).
# With OLD=path/to/another/sc3d every row is run with that build first, on
# the row before (marked "old"): the two builds side by side in one run.
# `bench/ranks.sh SC3D tables` runs the two tables of the scaling goals, one
# step each at 3 threads per rank on 1, 2 and 4 ranks (12 cores): the weak
# scaling of the 48 x 48 x 48R block and the strong scaling of the 96^3 cube
# (about 13 GiB in all at 4 ranks; an hour or more on 12 quiet cores).
# Usage: [WEAK=1] [OLD=SC3D] bench/ranks.sh SC3D [cells per side, 32] [steps, 3] [threads, 3] [ranks, "1 2 4"]
#        [OLD=SC3D] bench/ranks.sh SC3D tables
set -euo pipefail
if [ "${2:-}" = tables ]; then
  WEAK=1 bash "$0" "$1" 48 1 3 "1 2 4"
  WEAK=0 bash "$0" "$1" 96 1 3 "1 2 4"
  exit
fi
sc3d=$(realpath "$1")
old=${OLD:+$(realpath "$OLD")}
n=${2:-32} steps=${3:-3} threads=${4:-3} ranks=${5:-1 2 4}
here=$(cd "$(dirname "$0")" && pwd)
# A rank waiting in an exchange sleeps rather than polls, as OpenMP's threads do.
export OMPI_MCA_mpi_yield_when_idle=1
export OMP_WAIT_POLICY=PASSIVE OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

sed -e "s/^Lx = .*/Lx = 0.01/" -e "s/^Ly = .*/Ly = 0.01/" -e "s/^Lz = .*/Lz = 0.01/" \
    -e "s/^ncxs = .*/ncxs = $n/" -e "s/^ncy = .*/ncy = $n/" -e "s/^ncz = .*/ncz = $n/" \
    -e "s/^Bamax = .*/Bamax = 0.01/" -e "s/^Jc = .*/Jc = 2.5e6/" -e "s/^Jcpa = .*/Jcpa = 2.5e6/" \
    -e "s/^Jcpe = .*/Jcpe = 2.5e6/" -e "s/^N = .*/N = 25.0/" -e "s/^ns = .*/ns = 40/" \
    -e "s/^step = .*/step = $steps/" -e "s/^nsc\([xyz]\) = .*/nsc\1 = 3/" \
    -e "s/^shift\([xyz]\)1 = .*/shift\11 = 1/" -e "s/^shift\([xyz]\)2 = .*/shift\12 = 2/" \
    "$here/../examples/default/input.toml" > "$work/input.toml"

weak=${WEAK:-0}
if [ "$weak" = 1 ]; then out=$here/results/ranks_weak_${n}cube_${threads}threads.md
else out=$here/results/ranks_${n}cube_${threads}threads.md; fi
{
  if [ "$weak" = 1 ]; then echo "# ${n} x ${n} x ${n}R block on R ranks, $steps steps, $threads threads per rank, $(nproc) cores"
  else echo "# ${n}^3 cube, $steps steps, $threads threads per rank, $(nproc) cores"; fi
  echo
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| ranks | iterations | sector sweeps [s/step] | wall time [s] | wall time per step [s] | efficiency | peak memory of rank 0 [MiB] | per iteration [ms] | of which own sectors / waiting / dT exchange / dA rebuilds / whole-grid U and dJ [ms] |"
  echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | :--- |"
} > "$out.tmp"
# One row: the run of build $2 on $1 ranks, labelled $3.
row() {
  local r=$1 exe=$2 label=$3 d
  d=$work/np$r$label
  mkdir -p "$d" && cp "$work/input.toml" "$d/"
  if [ "$weak" = 1 ]; then
    sed -i -e "s/^ncz = .*/ncz = $((n * r))/" -e "s/^Lz = .*/Lz = $(awk -v r="$r" 'BEGIN {print 0.01 * r}')/" "$d/input.toml"
  fi
  (cd "$d" && mpirun --oversubscribe --bind-to none -np "$r" "$exe" --threads "$threads" input.toml > out.txt 2> err.txt)
  its=$(grep -o 'iterations [0-9]*' "$d/err.txt" | awk '{s += $2} END {print s}')
  sweeps=$(awk -F': ' '/^wall time sector sweeps/ {print $2}' "$d/data/summary.txt")
  wall=$(awk -F': ' '/^wall time \[s\]/ {print $2}' "$d/data/summary.txt")
  mem=$(awk -F': ' '/^peak memory/ {print $2}' "$d/data/summary.txt")
  # The step time without the set-up: wall time less the set-up's share,
  # told by the summary's set-up line when it has one.
  setup=$(awk -F': ' '/^wall time set-up/ {print $2}' "$d/data/summary.txt")
  per=$(awk -v w="$wall" -v s="${setup:-0}" -v b="$steps" 'BEGIN {print (w - s) / b}')
  # The efficiency against the 1-rank row of the same build.
  if [ "$r" = "$(set -- $ranks; echo "$1")" ]; then eval "first$label=$per"; fi
  local base
  eval "base=\${first$label:-$per}"
  eff=$(awk -v a="$base" -v b="$per" -v r="$r" -v w="$weak" 'BEGIN {print (w == 1 ? a / b : a / (b * r)) * 100}')
  # Rank 0's sweeps by part, per iteration (the summary tells them on several ranks).
  part() { awk -F': ' -v k="wall time sweeps $1" 'index($0, k) == 1 {print $2}' "$d/data/summary.txt"; }
  parts=$(for p in "own sectors" "waiting for other ranks" "exchange of dT" "dA rebuilds" "U and dJ of the whole grid"; do
            awk -v v="$(part "$p")" -v n="$its" 'BEGIN {printf "%.1f ", (v == "" ? 0 : v) * 1000 / n}'; done)
  printf '| %d%s | %d | %.3f | %.2f | %.2f | %.0f %% | %.0f | %.1f | %s |\n' "$r" "${label:+ $label}" "$its" "$(awk -v a="$sweeps" -v b="$steps" 'BEGIN {print a / b}')" "$wall" "$per" "$eff" "$mem" \
    "$(awk -v a="$sweeps" -v n="$its" 'BEGIN {print a * 1000 / n}')" "${parts% }" >> "$out.tmp"
}
for r in $ranks; do
  [ -n "$old" ] && row "$r" "$old" old
  row "$r" "$sc3d" ""
done
echo >> "$out.tmp"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$out.tmp"
mv "$out.tmp" "$out"
cat "$out"
