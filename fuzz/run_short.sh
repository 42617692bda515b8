#!/usr/bin/env bash
# Builds the RTF reader fuzzer with clang (ASan, UBSan, libFuzzer) in build-fuzz and runs it
# for N seconds (default 60), seeded with the RTF fixtures. Exits non-zero when it finds a
# crash, a leak, a timeout or undefined behaviour; the input is left in build-fuzz/fuzz-artifacts.
#   fuzz/run_short.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${root}/build-fuzz"

CC=clang CXX=clang++ cmake -S "${root}" -B "${build}" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON \
    -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_SANITIZE=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja -C "${build}" -j2 fuzz_rtf_reader

# New inputs go to the first folder; the fixtures and past findings are only read.
corpus="${build}/fuzz-corpus/rtf_reader"
artifacts="${build}/fuzz-artifacts/rtf_reader"
mkdir -p "${corpus}" "${artifacts}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"${build}/fuzz/fuzz_rtf_reader" \
    -max_total_time="${seconds}" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -max_len=65536 \
    -dict="${root}/fuzz/rtf.dict" \
    -artifact_prefix="${artifacts}/" \
    -print_final_stats=1 \
    "${corpus}" "${root}/tests/data/rtf" "${root}/fuzz/regressions/rtf_reader"
