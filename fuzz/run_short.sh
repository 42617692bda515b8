#!/usr/bin/env bash
# Builds the fuzzers (RTF reader, document container, age reader) with clang (ASan, UBSan, libFuzzer) in
# build-fuzz and runs each for N seconds (default 60), the RTF one seeded with the fixtures.
# Exits non-zero when one finds a crash, a leak, a timeout or undefined behaviour; the input
# is left in build-fuzz/fuzz-artifacts.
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
ninja -C "${build}" -j2 fuzz_rtf_reader fuzz_doc_container fuzz_age_reader

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run TARGET EXTRA-ARGS...: new inputs go to the first folder; seed folders are only read.
run() {
    local target=$1
    shift
    local corpus="${build}/fuzz-corpus/${target}" artifacts="${build}/fuzz-artifacts/${target}"
    mkdir -p "${corpus}" "${artifacts}"
    "${build}/fuzz/fuzz_${target}" \
        -max_total_time="${seconds}" \
        -timeout=10 \
        -rss_limit_mb=2048 \
        -max_len=65536 \
        -artifact_prefix="${artifacts}/" \
        -print_final_stats=1 \
        "${corpus}" "$@"
}

run rtf_reader -dict="${root}/fuzz/rtf.dict" "${root}/tests/data/rtf" "${root}/fuzz/regressions/rtf_reader"
run doc_container
run age_reader "${root}/tests/data/age/testdata"
