#!/usr/bin/env bash
# Idle load of the clock against xclock (-analog -update 1) under the same
# Xvfb + openbox: CPU seconds per minute, their ratio, resident memory, and the
# clock's time from process start to its first painted frame.
#   bench/idle_load.sh [seconds]     (default 60 each)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
seconds=${1:-60}
install_packages >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHORALUX_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
trap stop_x EXIT
start_x
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{ s = $0; sub(/^.*\) /, "", s); split(s, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

measure() { # name command...
  local name=$1; shift
  local log; log=$(mktemp)
  HORALUX_REPORT_FIRST_FRAME=1 "$@" 2>"$log" &
  local pid=$!
  sleep 8 # settle: start-up is not idle load
  local t0; t0=$(cpu_ticks "$pid")
  sleep "$seconds"
  local t1; t1=$(cpu_ticks "$pid")
  local rss; rss=$(rss_kb "$pid")
  echo "$name user+sys ticks: $(awk '{ s = $0; sub(/^.*\) /, "", s); split(s, f, " "); print f[12] "+" f[13] }' "/proc/$pid/stat")" >&2
  kill "$pid"; wait "$pid" 2>/dev/null || true
  local cpu_per_min; cpu_per_min=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.4f", d / hz * 60 / s }')
  local frame; frame=$(grep -o 'first frame: [0-9]* ms' "$log" | grep -o '[0-9]*' || true)
  rm -f "$log"
  echo "$name $cpu_per_min $rss ${frame:-}"
}

clock=$(measure Horalux build/release/Horalux/Clock)
xclock=$(measure xclock xclock -analog -update 1)
read -r _ c_cpu c_rss c_frame <<<"$clock"
read -r _ x_cpu x_rss _ <<<"$xclock"
echo "idle load over ${seconds} s (CPU seconds per minute, resident memory):"
printf '  %-8s %8s s/min  %6d KiB  (%.3f %% of one core)\n' Horalux "$c_cpu" "$c_rss" "$(awk -v c="$c_cpu" 'BEGIN { print c / 60 * 100 }')"
printf '  %-8s %8s s/min  %6d KiB  (%.3f %% of one core)\n' xclock "$x_cpu" "$x_rss" "$(awk -v c="$x_cpu" 'BEGIN { print c / 60 * 100 }')"
awk -v c="$c_cpu" -v x="$x_cpu" 'BEGIN { if (x > 0) printf "  ratio Horalux/xclock CPU: %.2f\n", c / x; else print "  ratio: xclock used no measurable CPU" }'
echo "  Horalux first painted frame: ${c_frame:-?} ms after process start (target < 300 ms)"
