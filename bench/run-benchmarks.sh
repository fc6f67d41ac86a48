#!/usr/bin/env bash
# Builds a Release tree and runs Pellidor's benchmarks. It prints figures and judges nothing.
#
#   1. Start-up: the real pellidor against bench_baseline (a bare 445 x 640 window with one label,
#      same Qt, Fusion style), from exec until the window is mapped on an Xvfb server, runs
#      alternating, with the peak resident set of each.
#   2. Instructions from exec until the program sits idle after its first frame (callgrind on
#      the offscreen platform, stopped once its count stops growing): a figure that load does
#      not move.
#   3. Interaction: each user operation with its repaint, beside the floors of the same run.
#
# BUILD_DIR picks the build folder (default build-bench); further arguments go to cmake.
# STARTUP_RUNS (default 15) sets the runs of part 1; CALLGRIND_SECONDS (default 60) bounds
# each program's run in part 2.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
build_dir=${BUILD_DIR:-build-bench}
startup_runs=${STARTUP_RUNS:-15}
callgrind_seconds=${CALLGRIND_SECONDS:-60}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" \
    --target pellidor bench_baseline bench_interaction bench_startup >/dev/null

pellidor="$build_dir/src/pellidor"
baseline="$build_dir/bench/bench_baseline"

# Settings and runtime files of this run only: the programs never see the user's own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

with_commas() { sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' <<<"$1"; }

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}, $(uname -sr)"
echo "Qt $(qtpaths6 --qt-version 2>/dev/null || echo '(version unknown)'), Release build in $build_dir"

echo
echo "== 1. Start-up (targets: time ratio <= 1.2, peak RSS ratio <= 1.2)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$build_dir/bench/bench_startup" --runs "$startup_runs" --warmup 2 "$baseline" "$pellidor"

echo
echo "== 2. Instructions from exec until idle after the first frame (target: ratio <= 1.5)"
# callgrind's running count, read through its gdbserver; empty when it cannot be read.
running_count() {
    callgrind_control -e "$1" 2>/dev/null | awk '/Th 1/ { gsub(",", "", $3); print $3 }'
}
# Runs the program under callgrind on the offscreen platform until its count stops moving
# (less than 0.05 % more in 2 s: the event loop sleeps after the first frame), or for at most
# CALLGRIND_SECONDS; SIGTERM then ends it and callgrind writes its totals. (Not SIGINT:
# a background job of a script starts with SIGINT ignored.)
count_instructions() {
    local program=$1 name
    name=$(basename "$program")
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind \
        --callgrind-out-file="$work/$name.callgrind" "$program" >"$work/$name.log" 2>&1 &
    local pid=$! waited=4 previous=0 now
    sleep 4
    while [ "$waited" -lt "$callgrind_seconds" ]; do
        sleep 2
        waited=$((waited + 2))
        now=$(running_count "$pid")
        if [ -n "$now" ] && [ "$previous" -gt 0 ] && [ $((now - previous)) -lt $((now / 2000)) ]; then
            break
        fi
        previous=${now:-0}
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    echo "$waited" >"$work/$name.waited"
}
# Both at once: an instruction count does not depend on the load.
count_instructions "$baseline" &
count_instructions "$pellidor" &
wait
declare -A instructions
for program in "$baseline" "$pellidor"; do
    name=$(basename "$program")
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/$name.callgrind" 2>/dev/null || true)
    if [ -z "$total" ]; then
        echo "callgrind wrote no counts for $name:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    instructions[$name]=$total
    printf '  %-16s %16s instructions (stopped after %s s)\n' "$name" "$(with_commas "$total")" \
        "$(cat "$work/$name.waited")"
done
awk -v p="${instructions[pellidor]}" -v b="${instructions[bench_baseline]}" \
    'BEGIN { printf "  ratio pellidor/bench_baseline: %.2f\n", p / b }'

echo
echo "== 3. Interaction (targets: digit press <= 1.2 x the bare label; Dark Mode toggle <= 16.7 ms)"
if ! QT_QPA_PLATFORM=offscreen "$build_dir/bench/bench_interaction" 2>"$work/interaction.log"; then
    cat "$work/interaction.log" >&2
    exit 1
fi
