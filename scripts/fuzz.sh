#!/usr/bin/env bash
# Builds the libFuzzer targets of the input readers with clang (ASan
# and UBSan on) in build-fuzz/ and runs each for FUZZ_SECONDS seconds
# (default 60). The seeds are tests/fuzz/<target>/; inputs libFuzzer finds
# interesting go to build-fuzz/corpus/<target>/, and a crashing input is
# written into tests/fuzz/<target>/, where `make test` replays it.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(positional toml jc_table command_line magnet)

# clang, its sanitizer and libFuzzer runtimes, and the OpenMP runtime of clang.
bash scripts/setup.sh clang libclang-rt-dev libomp-dev
build=build-fuzz
if [ ! -f $build/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSC3D_FUZZ=ON -DSC3D_TESTS=OFF
fi
cmake --build $build -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  mkdir -p $build/corpus/$t
  log=$build/fuzz_$t.log
  echo "fuzz: $t for $seconds s (log $log)"
  # -rss_limit_mb, -timeout: an input that makes a reader allocate beyond
  # 1 GiB or take 10 s is a finding too; the readers size nothing from the
  # input but a Jc table of at most 64 x 64 records here.
  dict=()
  [ -f tests/fuzz/$t.dict ] && dict=(-dict=tests/fuzz/$t.dict)
  if ! $build/tests/fuzz/fuzz_$t "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
      -print_final_stats=1 -artifact_prefix=tests/fuzz/$t/ \
      $build/corpus/$t tests/fuzz/$t >"$log" 2>&1; then
    status=1
    echo "fuzz: $t found a failing input:"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|  what\(\)|artifact_prefix)" "$log" || tail -5 "$log"
  fi
  grep -E "^stat::number_of_executed_units" "$log" | sed "s/^/fuzz: $t: /" || true
done
exit $status
