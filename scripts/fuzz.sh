#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${OZM_FUZZ_SECONDS:-60}
out=build/fuzz
mkdir -p "$out"
targets=(host/fuzz/*_fuzz.cpp)
per_target=$(( seconds / ${#targets[@]} ))
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Ihost/src "$src" host/src/launch_paths.cpp host/src/utf8.cpp host/src/percent_decode.cpp host/src/result.cpp \
    -o "$out/$name"
  mkdir -p "$out/$name.corpus"
  echo "fuzzing $name for ${per_target}s"
  "$out/$name" -max_total_time="$per_target" -max_len=512 -print_final_stats=1 "$out/$name.corpus" host/fuzz/seeds 2>&1 | tail -n 12
done
