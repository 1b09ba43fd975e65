#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
# Usage: ./fuzz.sh [SECONDS]   (default 60). Crashes are kept in fuzz/crashes/TARGET/;
# once fixed, commit them there: the replay test of every build runs them.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}

./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEXQ7_FUZZ=ON -DORVEXQ7_WERROR=ON -DORVEXQ7_BUILD_GUI=OFF -DORVEXQ7_BUILD_TESTS=OFF \
    -DORVEXQ7_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_link_replies fuzz_config_file fuzz_instrument_settings

export QT_QPA_PLATFORM=offscreen
for target in fuzz_link_replies fuzz_config_file fuzz_instrument_settings; do
    corpus="build-fuzz/corpus-$target"
    crashes="fuzz/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    seeds="fuzz/seeds/$target"
    echo "== fuzzing $target for ${seconds}s"
    log="build-fuzz/$target.log"
    if ! ./build-fuzz/bin/$target -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$target found a crash: see $crashes"
        exit 1
    fi
    tail -n 2 "$log"
done
echo "fuzzing done"
