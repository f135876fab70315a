#!/usr/bin/env bash
# What the title strip costs at idle: the clock with the strip over an active
# xmessage window ("titlebar" bit 3) against the same clock with the strip off,
# under the same Xvfb + openbox. CPU seconds per minute, share of one core,
# their difference and ratio.
#   bench/title_strip_load.sh [seconds]     (default 60 each)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
seconds=${1:-60}
install_packages >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHORALUX_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target Clock >/dev/null
work=$(mktemp -d)
cleanup() {
  [ -n "${target_pid:-}" ] && kill "$target_pid" 2>/dev/null
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
start_x
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{ s = $0; sub(/^.*\) /, "", s); split(s, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }

xmessage -name stripBench -geometry 500x120+150+200 "title strip benchmark" 2>/dev/null &
target_pid=$!
target=""
for _ in $(seq 1 50); do
  target=$(xdotool search --classname '^stripBench$' 2>/dev/null | head -1 || true)
  [ -n "$target" ] && break
  sleep 0.1
done
[ -n "$target" ] || { echo "xmessage did not appear" >&2; exit 1; }

measure() { # name titlebar
  local name=$1 titlebar=$2
  local home="$work/$name"
  mkdir -p "$home/config/Vennic" "$home/data" "$home/run"
  chmod 700 "$home/run"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n"statup"=dword:00000000\r\n"titlebar"=dword:%08x\r\n' \
    "$titlebar" >"$home/config/Vennic/Horalux.reg"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    build/release/Horalux/Clock 2>/dev/null &
  local pid=$!
  sleep 3
  xdotool windowactivate --sync "$target" >/dev/null 2>&1 || true
  sleep 5 # settle: start-up is not idle load
  local shown
  shown=$(xwininfo -root -children | grep -c '"TWndTitleDlg' || true)
  local t0; t0=$(cpu_ticks "$pid")
  sleep "$seconds"
  local t1; t1=$(cpu_ticks "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v n="$name" -v w="$shown" \
    'BEGIN { printf "%s %.4f %s\n", n, d / hz * 60 / s, w }'
}

read -r _ on_cpu on_strip <<<"$(measure strip-on 8)"
read -r _ off_cpu _ <<<"$(measure strip-off 0)"
echo "title strip idle load over ${seconds} s, xmessage in the foreground (CPU seconds per minute):"
printf '  %-22s %8s s/min  (%.3f %% of one core; strip windows: %s)\n' "clock, strip on" "$on_cpu" \
  "$(awk -v c="$on_cpu" 'BEGIN { print c / 60 * 100 }')" "$on_strip"
printf '  %-22s %8s s/min  (%.3f %% of one core)\n' "clock, strip off" "$off_cpu" \
  "$(awk -v c="$off_cpu" 'BEGIN { print c / 60 * 100 }')"
awk -v a="$on_cpu" -v b="$off_cpu" 'BEGIN {
  printf "  the strip adds %.3f %% of one core", (a - b) / 60 * 100
  if (b > 0) printf "; ratio on/off %.2f", a / b
  print "" }'
