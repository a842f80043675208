#!/usr/bin/env bash
# Builds the MIDI fuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# it for a bounded time over the committed corpus. Exits non-zero on any finding.
#   tools/fuzz.sh [seconds]        default 120; e.g. tools/fuzz.sh 36000 for ten hours
# New inputs found while running go to build-fuzz/corpus (the committed corpus stays small).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-120}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DRUVO_FUZZ=ON -DRUVO_GUI=OFF -DRUVO_TESTS=OFF -DRUVO_BENCH=OFF \
  -DRUVO_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target ruvo_midi_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build-fuzz/bin/ruvo_midi_fuzzer -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
  build-fuzz/corpus fuzz/corpus
