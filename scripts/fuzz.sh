#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/, warnings as errors as in every test
# build, replays each target's seed corpus and regression cases, then fuzzes each for the
# given seconds (10 unless told).
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#     targets: packet game linelist intconv settings ircline session hosttext bridge
# New inputs go to build-fuzz/corpus/TARGET, findings to build-fuzz/findings/TARGET; a finding
# makes the script fail. Mend it and keep the input in fuzz/regressions/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(packet game linelist intconv settings ircline session hosttext bridge)
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DBUKVOMES_SANITIZE=ON -DBUKVOMES_FUZZ=ON -DBUKVOMES_WERROR=ON \
    -DBUKVOMES_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
    program=build-fuzz/fuzz/fuzz_$target
    seeds=fuzz/corpus/$target
    work=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    mkdir -p "$work" "$findings"
    replay=("$seeds")
    if [ -d "fuzz/regressions/$target" ]; then
        replay+=("fuzz/regressions/$target")
    fi
    echo "== fuzz_$target: replaying ${replay[*]}"
    "$program" -runs=0 "${replay[@]}"
    echo "== fuzz_$target: fuzzing for ${seconds} s"
    "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "$seeds"
done
