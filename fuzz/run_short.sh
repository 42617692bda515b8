#!/usr/bin/env bash
# Builds the fuzzers with clang (ASan, UBSan, libFuzzer) and runs each for a short time: by
# default each its own CI budget (about two and a half minutes in all), or SECONDS each when
# given. Targets named after the seconds run alone. Each target's seeds are the fixtures, the
# kept regression inputs under fuzz/regressions and seeds it writes from its own writers into
# the build folder. Exits non-zero when one finds a crash, a leak, a timeout or undefined
# behaviour; the input is left in BUILD/fuzz-artifacts.
#   fuzz/run_short.sh [seconds [target...]]
# QUORVEL_FUZZ_BUILD chooses the build folder (default build-fuzz).
set -euo pipefail

seconds="${1:-}"
shift || true
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD:-${root}/build-fuzz}"

# target and CI budget in seconds
declare -A budget=(
    [rtf_reader]=40
    [doc_container]=25
    [file_container]=25
    [text_list]=25
    [style_block]=20
    [settings_record]=15
    [age_reader]=20
)
order=(rtf_reader doc_container file_container text_list style_block settings_record age_reader)
targets=("$@")
((${#targets[@]})) || targets=("${order[@]}")
for t in "${targets[@]}"; do
    [[ -n "${budget[$t]:-}" ]] || { echo "unknown fuzz target: $t" >&2; exit 2; }
done

CC=clang CXX=clang++ cmake -S "${root}" -B "${build}" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON \
    -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_SANITIZE=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja -C "${build}" -j2 "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run TARGET: new inputs go to the first folder; seed folders are only read.
run() {
    local target=$1
    local binary="${build}/fuzz/fuzz_${target}"
    local corpus="${build}/fuzz-corpus/${target}" artifacts="${build}/fuzz-artifacts/${target}"
    local generated="${build}/fuzz-seeds/${target}"
    mkdir -p "${corpus}" "${artifacts}"
    rm -rf "${generated}"
    # A target that writes seeds from its own writers does so and exits; for one that does not,
    # -runs=0 makes the call run nothing instead of fuzzing without end.
    QUORVEL_FUZZ_WRITE_SEEDS="${generated}" "${binary}" -runs=0 >/dev/null 2>&1
    local args=()
    [[ -f "${root}/fuzz/${target}.dict" ]] && args+=(-dict="${root}/fuzz/${target}.dict")
    [[ "${target}" == rtf_reader ]] && args+=(-dict="${root}/fuzz/rtf.dict" "${root}/tests/data/rtf")
    [[ "${target}" == age_reader ]] && args+=("${root}/tests/data/age/testdata")
    [[ -d "${generated}" ]] && args+=("${generated}")
    [[ -d "${root}/fuzz/regressions/${target}" ]] && args+=("${root}/fuzz/regressions/${target}")
    echo "== fuzz ${target} (${seconds:-${budget[$target]}} s) =="
    "${binary}" \
        -max_total_time="${seconds:-${budget[$target]}}" \
        -timeout=10 \
        -rss_limit_mb=2048 \
        -max_len=65536 \
        -artifact_prefix="${artifacts}/" \
        -print_final_stats=1 \
        "${corpus}" "${args[@]}"
}

for t in "${targets[@]}"; do
    run "$t"
done
