#!/usr/bin/env bash
# The result files of a run over several MPI ranks are those of one rank, to
# the byte: every example (a bulk in a field, the same with the multipole
# sums, a film with mirror symmetry, a tape carrying a transport current, a
# film under a moving magnet) and a stack of two tapes with a gap between
# (made from the bulk's input), and a bulk tall enough (24 cell layers) that
# each rank's slab, trial cache and the dA and dJ it remakes inside a sweep
# are a part of the grid, cut to a few steps, once without mpirun and
# under `mpirun -np R` for each R given. The summary's wall times, peak
# memory and rank count are left out; console.log holds wall times too and
# is not compared. Then the block under each accelerated level iteration,
# and a run stopped on 2 ranks and resumed on 3.
# Usage: same_files.sh SC3D EXAMPLES_DIR STEPS R...
set -u
sc3d=$1 examples=$2 steps=$3
shift 3
export OMPI_MCA_mpi_yield_when_idle=1
export OMP_WAIT_POLICY=PASSIVE OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# Open MPI's shared-memory transport wants /dev/shm; its files go to the scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

steady() {  # a summary without the lines that differ from run to run
  grep -Ev '^ *"?(wall time|peak memory|ranks)' "$1"
}

# The input of a case: an example's, or the stack made from the bulk's.
input_of() {
  case $1 in
    stack) sed -e "s/^shape = .*/shape = 4/" -e "s/^ntapes = .*/ntapes = 2/" -e "s/^ncz = .*/ncz = 3/" \
               -e "s/^nczt = .*/nczt = 1/" -e "s/^dtape = .*/dtape = 1e-4/" -e "s/^dgap = .*/dgap = 1e-4/" \
               -e "s/^Lz = .*/Lz = 3e-4/" -e "s/^nscz = .*/nscz = 3/" -e "s/^Jol = .*/Jol = 1e4/" \
               "$examples/default/input.toml" ;;
    tall) sed -e "s/^ncxs = .*/ncxs = 8/" -e "s/^ncy = .*/ncy = 8/" -e "s/^ncz = .*/ncz = 24/" \
              -e "s/^Lz = .*/Lz = 0.006/" "$examples/default/input.toml" ;;
    *) cat "$examples/$1/input.toml" ;;
  esac
}

failed=0 passed=0
for ex in default multipole strip-field tape-transport flux-pump stack tall; do
  base=$scratch/$ex/one
  mkdir -p "$base"
  input_of "$ex" | sed "s/^step = .*/step = $steps/" > "$base/input.toml"
  (cd "$base" && "$sc3d" --quiet input.toml > out.txt 2> err.txt) || {
    echo "FAIL $ex: the one-rank run failed"; cat "$base/err.txt"; failed=$((failed + 1)); continue; }
  for r in "$@"; do
    dir=$scratch/$ex/np$r
    mkdir -p "$dir"
    cp "$base/input.toml" "$dir/"
    if ! (cd "$dir" && mpirun --oversubscribe --bind-to none -np "$r" "$sc3d" --quiet input.toml > out.txt 2> err.txt); then
      echo "FAIL $ex -np $r: the run failed"; cat "$dir/err.txt"; failed=$((failed + 1)); continue
    fi
    bad=""
    for f in "$base"/data/*; do
      n=$(basename "$f")
      case $n in
        console.log) continue ;;
        summary.txt|summary.json) cmp -s <(steady "$f") <(steady "$dir/data/$n") || bad="$bad $n" ;;
        *) cmp -s "$f" "$dir/data/$n" || bad="$bad $n" ;;
      esac
    done
    extra=$(cd "$dir/data" && ls | while read -r n; do [ -e "$base/data/$n" ] || echo "$n"; done)
    grep -q '^ *"\?ranks"\?: '"$r" "$dir/data/summary.txt" || bad="$bad summary.txt(ranks)"
    if [ -n "$bad$extra" ]; then
      echo "FAIL $ex -np $r: differ:$bad${extra:+; only there: $extra}"; failed=$((failed + 1))
    else
      echo "ok   $ex -np $r: $(ls "$base/data" | wc -l) files identical"; passed=$((passed + 1))
    fi
  done
done
# The accelerated level iterations move dT between sweeps on every rank
# alike: the block under each of them on the last rank count given.
if [ $# -gt 0 ]; then
  r=${!#}
  for m in extrapolate anderson multilevel conjugate; do
    d=$scratch/method-$m
    mkdir -p "$d/one" "$d/np$r"
    cp "$scratch/default/one/input.toml" "$d/one/" && cp "$scratch/default/one/input.toml" "$d/np$r/"
    (cd "$d/one" && "$sc3d" --quiet --level-iteration $m input.toml > out.txt 2> err.txt)
    (cd "$d/np$r" && mpirun --oversubscribe --bind-to none -np "$r" "$sc3d" --quiet --level-iteration $m input.toml \
       > out.txt 2> err.txt)
    bad=""
    for f in "$d/one/data"/*; do
      n=$(basename "$f")
      case $n in
        console.log) ;;
        summary.txt|summary.json) cmp -s <(steady "$f") <(steady "$d/np$r/data/$n") || bad="$bad $n" ;;
        *) cmp -s "$f" "$d/np$r/data/$n" || bad="$bad $n" ;;
      esac
    done
    if [ -n "$bad" ]; then
      echo "FAIL default --level-iteration $m -np $r: differ:$bad"; failed=$((failed + 1))
    else
      echo "ok   default --level-iteration $m -np $r: the files of one rank"; passed=$((passed + 1))
    fi
  done
fi

# A run stopped by a signal after step 2 on 2 ranks and resumed on 3 ends
# with the files of the uninterrupted run on one rank.
if [ $# -gt 0 ] && [ "$steps" -gt 2 ]; then
  dir=$scratch/resume
  mkdir -p "$dir" && cp "$scratch/default/one/input.toml" "$dir/"
  (cd "$dir" && SC3D_TEST_SIGNAL_AFTER_STEP=2 mpirun --oversubscribe --bind-to none -np 2 "$sc3d" --quiet input.toml \
     > out1.txt 2> err1.txt)
  (cd "$dir" && mpirun --oversubscribe --bind-to none -np 3 "$sc3d" --quiet --resume input.toml > out2.txt 2> err2.txt)
  bad=""
  for f in "$scratch/default/one/data"/*; do
    n=$(basename "$f")
    case $n in
      console.log) ;;
      summary.txt|summary.json) cmp -s <(steady "$f" | grep -v 'whole run') <(steady "$dir/data/$n" | grep -v 'whole run') || bad="$bad $n" ;;
      *) cmp -s "$f" "$dir/data/$n" || bad="$bad $n" ;;
    esac
  done
  if [ -n "$bad" ]; then
    echo "FAIL default stopped on 2 ranks, resumed on 3: differ:$bad"; failed=$((failed + 1))
  else
    echo "ok   default stopped on 2 ranks, resumed on 3: the files of one rank"; passed=$((passed + 1))
  fi
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
