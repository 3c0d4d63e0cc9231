#!/usr/bin/env bash
# Memory per rank of a cube on 1, 2 and 4 MPI ranks against the model of
# --check and the goal "at most 1.25/R of the one-rank run plus the halo":
# the cube case of bench_steps (a 10 mm cube, n^3 cells, sectors of 3 cells
# shifted by 1 and 2, 10 mT at 50 Hz) run for its set-up and a first step
# at tolJ 0.9 (the peak is reached in the first step), 1 thread per rank,
# every rank's peak resident memory from /usr/bin/time -v. The one-rank row
# is a plain start (no launcher); the rows of R ranks give the fullest rank.
# The bound column is 1.25/R of the one-rank peak plus the halo: the layers
# of the trial cache a rank holds beyond its slab (the model's share of it
# less 1/R of the whole).
# Needs about 3 GiB per rank count at 96^3 (4 x 1.8 GiB on 4 ranks): check
# `free -g` first.
# Usage: bench/memory_ranks.sh SC3D [cells per side, 96] [ranks, "1 2 4"] [cores, taskset list]
set -euo pipefail
sc3d=$(realpath "$1")
n=${2:-96} ranks=${3:-1 2 4} cores=${4:-0}
here=$(cd "$(dirname "$0")" && pwd)
export OMPI_MCA_mpi_yield_when_idle=1
export OMP_WAIT_POLICY=PASSIVE OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -e "s/^Lx = .*/Lx = 0.01/" -e "s/^Ly = .*/Ly = 0.01/" -e "s/^Lz = .*/Lz = 0.01/" \
    -e "s/^ncxs = .*/ncxs = $n/" -e "s/^ncy = .*/ncy = $n/" -e "s/^ncz = .*/ncz = $n/" \
    -e "s/^Bamax = .*/Bamax = 0.01/" -e "s/^Jc = .*/Jc = 2.5e6/" -e "s/^Jcpa = .*/Jcpa = 2.5e6/" \
    -e "s/^Jcpe = .*/Jcpe = 2.5e6/" -e "s/^N = .*/N = 25.0/" -e "s/^ns = .*/ns = 40/" \
    -e "s/^step = .*/step = 1/" -e "s/^tolJ = .*/tolJ = 0.9/" -e "s/^nsc\([xyz]\) = .*/nsc\1 = 3/" \
    -e "s/^shift\([xyz]\)1 = .*/shift\11 = 1/" -e "s/^shift\([xyz]\)2 = .*/shift\12 = 2/" \
    "$here/../examples/default/input.toml" > "$work/input.toml"
# Each rank's peak into time.<rank>.txt.
cat > "$work/wrap.sh" <<'EOF'
#!/bin/bash
exec /usr/bin/time -v -o "time.${OMPI_COMM_WORLD_RANK:-0}.txt" "$@"
EOF
chmod +x "$work/wrap.sh"

mib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$@" | sort -n | tail -1 | awk '{printf "%.0f", $1 / 1024}'; }
model() { sed -n 's/^  about \([0-9.]*\) MiB at the peak.*/\1/p' | awk '{printf "%.0f", $1}'; }
share() { sed -n 's/.*trial cache \([0-9.]*\) MiB.*/\1/p' | awk '{printf "%.1f", $1}'; }

out=$here/results/memory_ranks_${n}cube.md
{
  echo "# Memory per rank, ${n}^3 cube, set-up and one step at tolJ 0.9, 1 thread per rank"
  echo
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| ranks | peak of the fullest rank [MiB] | model of --check [MiB] | model / peak | of one rank | bound 1.25/R + halo [MiB] |"
  echo "| ---: | ---: | ---: | ---: | ---: | ---: |"
} > "$out.tmp"
one="" cache_one=""
for r in $ranks; do
  d=$work/np$r
  mkdir -p "$d" && cp "$work/input.toml" "$d/"
  cd "$d"
  est=$("$sc3d" --check --ranks "$r" input.toml 2>/dev/null | model)
  cache=$("$sc3d" --check --ranks "$r" input.toml 2>/dev/null | share)
  if [ "$r" = 1 ]; then
    taskset -c "$cores" "$work/wrap.sh" "$sc3d" --quiet --threads 1 input.toml > out.txt 2> err.txt
  else
    taskset -c "$cores" mpirun --oversubscribe --bind-to none -np "$r" "$work/wrap.sh" "$sc3d" --quiet --threads 1 input.toml > out.txt 2> err.txt
  fi
  peak=$(mib time.*.txt)
  [ -z "$one" ] && one=$peak cache_one=$cache
  bound=$(awk -v o="$one" -v r="$r" -v c="$cache" -v c1="$cache_one" 'BEGIN {printf "%.0f", 1.25 * o / r + (c - c1 / r)}')
  awk -v r="$r" -v p="$peak" -v e="$est" -v o="$one" -v b="$bound" \
    'BEGIN {printf "| %d | %d | %d | %.3f | %.0f %% | %d |\n", r, p, e, e / p, 100 * p / o, b}' >> "$out.tmp"
  cd "$work"
done
echo >> "$out.tmp"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$out.tmp"
mv "$out.tmp" "$out"
cat "$out"
