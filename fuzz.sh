#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each in turn, one line of results per target.
# Usage: ./fuzz.sh [--seconds N] [--jobs N] [--only TARGET]... [SECONDS]
#   --seconds N    how long each target runs (default 60)
#   --jobs N       libFuzzer's parallel workers per target (default 1)
#   --only TARGET  run only this target (may be given more than once)
# Crashes are kept in fuzz/crashes/TARGET/; once fixed, commit them there: the replay test of
# every build runs them. Replay one with ASAN_OPTIONS=malloc_context_size=30 to see where its
# memory was allocated and freed (the targets keep two frames by default, see fuzz_main.cpp).
set -euo pipefail
cd "$(dirname "$0")"

# A target whose memory grows past 300 MB stops with an out-of-memory report, kept like a crash.
# Each target and the longest input it takes: long enough for the real inputs (a whole
# configuration file, a saved settings file of one instrument in its compact form, a listing
# page, a sign-in request past its size limit), short enough that the rate stays steady as the
# corpus grows.
declare -A max_len=(
    [fuzz_link_replies]=1024
    [fuzz_config_file]=8192
    [fuzz_instrument_settings]=4096
    [fuzz_dropbox_answer]=8192
    [fuzz_sign_in_request]=9216
    [fuzz_operator_log]=4096
    [fuzz_keypad_entry]=128
    [fuzz_instrument_address]=512
    [fuzz_sim_commands]=4096
)
all=(fuzz_link_replies fuzz_config_file fuzz_instrument_settings fuzz_dropbox_answer
    fuzz_sign_in_request fuzz_operator_log fuzz_keypad_entry fuzz_instrument_address
    fuzz_sim_commands)

seconds=60
jobs=1
only=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --only) only+=("$2"); shift 2 ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        [0-9]*) seconds=$1; shift ;;
        *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$jobs"; do
    [[ "$value" =~ ^[1-9][0-9]*$ ]] || { echo "not a positive number: $value" >&2; exit 2; }
done
targets=("${all[@]}")
if [ ${#only[@]} -gt 0 ]; then
    for target in "${only[@]}"; do
        [ -n "${max_len[$target]:-}" ] || { echo "no such target: $target" >&2; exit 2; }
    done
    targets=("${only[@]}")
fi

./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEXQ7_FUZZ=ON -DORVEXQ7_WERROR=ON -DORVEXQ7_BUILD_GUI=OFF -DORVEXQ7_BUILD_TESTS=OFF \
    -DORVEXQ7_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# Sums the final statistics of every worker's log: executions, rate and the largest peak.
summarize() {
    awk -v target="$1" -v workers="$2" '
        /stat::number_of_executed_units:/ { runs += $2 }
        /stat::average_exec_per_sec:/ { rate += $2 }
        /stat::peak_rss_mb:/ { if ($2 > peak) peak = $2 }
        END {
            printf "%-26s %11d executions %8d per second %6d MB peak (%d worker%s)\n",
                target, runs, rate, peak, workers, (workers > 1 ? "s" : "")
        }' "${@:3}"
}

export QT_QPA_PLATFORM=offscreen
root=$(pwd)
for target in "${targets[@]}"; do
    corpus="$root/build-fuzz/corpus-$target"
    crashes="$root/fuzz/crashes/$target"
    seeds="$root/fuzz/seeds/$target"
    logs="$root/build-fuzz/logs-$target"
    rm -rf "$logs"
    mkdir -p "$corpus" "$crashes" "$logs"
    flags=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -rss_limit_mb=300
        -print_final_stats=1 -artifact_prefix="$crashes/")
    [ "$jobs" -gt 1 ] && flags+=(-jobs="$jobs" -workers="$jobs")
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    status=0
    # With workers, libFuzzer writes each one's log as fuzz-N.log in the current folder.
    (cd "$logs" && "$root/build-fuzz/bin/$target" "${flags[@]}" "${dirs[@]}" >"$logs/main.log" 2>&1) ||
        status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$logs/main.log"
        echo "$target found a crash: see $crashes"
        exit 1
    fi
    # The main log repeats the workers' logs at the end.
    if [ "$jobs" -gt 1 ]; then
        summarize "$target" "$jobs" "$logs"/fuzz-*.log
    else
        summarize "$target" "$jobs" "$logs/main.log"
    fi
done
echo "fuzzing done"
