#!/usr/bin/env bash
# Idle load of the clock against two peers under the same Xvfb + openbox, all
# running side by side over the same seconds (so that a busy moment of the
# machine weighs on each alike): xclock (-analog -update 1) and a minimal Qt
# widget clock (bench/minimal_clock: the least a Qt clock costs on this
# machine). CPU seconds per minute, share of one core, ratio to xclock,
# resident memory against both peers, and the clock's time from process start
# to its first painted frame. The clock is measured twice: alone, and with its
# title strip over an active xterm.
#   bench/idle_load.sh [seconds] [settle]     (defaults 60 and 65)
# The count starts settle seconds after start: start-up is not idle load, and
# in its first minute the clock also makes, once, the box's character stamps
# and the dials with each quarter emphasised.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
seconds=${1:-60}
settle=${2:-65}
install_packages >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHORALUX_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
# The Qt peer is a project of its own: Qt Widgets and nothing of the clock.
cmake -S bench/minimal_clock -B build/minimal-clock -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/minimal-clock -j"$(nproc)" >/dev/null
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
start_x

# CPU time of every thread in nanoseconds (clock ticks are too coarse here:
# 0.1 % of a core is 6 ticks a minute).
cpu_ns() { local t=0 a; for f in /proc/"$1"/task/*/schedstat; do read -r a _ <"$f" && t=$((t + a)); done; echo "$t"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
# Times the main thread went to sleep (waits for the server count too).
wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }

# A clock of its own: its own settings, data and instance lock; its pid in $started.
start_clock() { # name titlebar position
  local home="$work/$1"
  mkdir -p "$home/config/Vennic" "$home/data" "$home/run"
  chmod 700 "$home/run"
  # Placed apart, so that neither clock sits under the other's pointer path.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n"statup"=dword:00000000\r\n"titlebar"=dword:%08x\r\n"anaxy"=dword:%08x\r\n' \
    "$2" "$3" >"$home/config/Vennic/Horalux.reg"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    HORALUX_REPORT_FIRST_FRAME=1 build/release/Horalux/Clock >/dev/null 2>"$home/log" &
  started=$!
  pids+=("$started")
}

xterm -T "idle benchmark" -geometry 80x12+200+300 -e sleep 100000 >/dev/null 2>&1 &
xterm_pid=$!
pids+=("$xterm_pid")
target=""
for _ in $(seq 1 50); do
  target=$(xdotool search --name '^idle benchmark$' 2>/dev/null | head -1 || true)
  [ -n "$target" ] && break
  sleep 0.1
done
[ -n "$target" ] || { echo "xterm did not appear" >&2; exit 1; }

# The Qt peer is up before the clocks start, so that its start does not weigh
# on their first frame (xclock starts beside them, as it always has).
build/minimal-clock/minimal_qt_clock -geometry 120x120+900+170 >/dev/null 2>&1 &
qtclock=$!; pids+=("$qtclock")
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --pid "$qtclock" >/dev/null 2>&1 && break
  sleep 0.1
done
start_clock plain 0 $(( (20 << 16) | 20 )); plain=$started
start_clock strip 8 $(( (1100 << 16) | 20 )); strip=$started
xclock -analog -update 1 -geometry 120x120+900+20 2>/dev/null &
xclock_pid=$!; pids+=("$xclock_pid")
# The xterm is made active once both clocks have mapped their windows: a
# window mapped later would take the focus, and there is no strip over a clock.
for _ in $(seq 1 100); do
  mapped=0
  for p in "$plain" "$strip"; do
    xdotool search --onlyvisible --pid "$p" >/dev/null 2>&1 && mapped=$((mapped + 1))
  done
  [ "$mapped" = 2 ] && break
  sleep 0.1
done
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $NF }'; }
sleep 1
xdotool windowactivate --sync "$target" >/dev/null 2>&1 || true
# The pointer where nothing is, then hands off: this is idle load.
xdotool mousemove 1000 700 >/dev/null 2>&1 || true
sleep "$(( settle > 5 ? settle - 5 : 0 ))"
if [ "$(active)" != "$(printf '0x%x' "$target")" ]; then
  echo "  (the xterm had lost the focus to $(active): made active again)"
  xdotool windowactivate --sync "$target" >/dev/null 2>&1 || true
  xdotool mousemove 1000 700 >/dev/null 2>&1 || true
fi
sleep "$(( settle > 5 ? 5 : settle ))"
strips=$(xwininfo -root -children | grep -c '"TWndTitleDlg' || true)

declare -A t0 w0 windows
measured=("$plain" "$strip" "$qtclock" "$xclock_pid")
for p in "${measured[@]}"; do t0[$p]=$(cpu_ns "$p"); w0[$p]=$(wakes "$p"); done
# Also second by second: this machine's CPU time comes in bursts (every few
# seconds the host slows the guest for a moment, and every program running
# then pays many times its usual cost), so the median 10-second window and
# the median second show the load without them.
window=10
declare -A last windows each
for p in "${measured[@]}"; do last[$p]=${t0[$p]}; done
declare -A inwindow
for p in "${measured[@]}"; do inwindow[$p]=0; done
for ((s = 1; s <= seconds; s++)); do
  sleep 1
  for p in "${measured[@]}"; do
    now=$(cpu_ns "$p")
    d=$(( now - last[$p] ))
    last[$p]=$now
    each[$p]+="$(awk -v ns=$d 'BEGIN { printf "%.4f", ns / 1e9 * 100 }') "
    inwindow[$p]=$(( inwindow[$p] + d ))
    if (( s % window == 0 || s == seconds )); then
      n=$(( s % window == 0 ? window : s % window ))
      windows[$p]+="$(awk -v ns=${inwindow[$p]} -v n=$n 'BEGIN { printf "%.4f", ns / 1e9 / n * 100 }') "
      inwindow[$p]=0
    fi
  done
done
declare -A used rss woke
for p in "${measured[@]}"; do
  used[$p]=$(( $(cpu_ns "$p") - t0[$p] ))
  woke[$p]=$(awk -v w=$(( $(wakes "$p") - w0[$p] )) -v s="$seconds" 'BEGIN { printf "%.1f", w / s }')
  rss[$p]=$(rss_kb "$p")
done

per_min() { awk -v ns="$1" -v s="$seconds" 'BEGIN { printf "%.4f", ns / 1e9 * 60 / s }'; }
share() { awk -v ns="$1" -v s="$seconds" 'BEGIN { printf "%.3f", ns / 1e9 / s * 100 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
x=${used[$xclock_pid]}
echo "idle load over ${seconds} s from ${settle} s after start, side by side (CPU seconds per minute, share of one core, resident memory):"
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.4f", v[(NR + 1) / 2]; else printf "%.4f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
xm=$(median "${windows[$xclock_pid]}")
xs=$(median "${each[$xclock_pid]}")
line() { # label pid [target]
  local u=${used[$2]} m e
  m=$(median "${windows[$2]}")
  e=$(median "${each[$2]}")
  printf '  %-30s %7s s/min %6.3f %% (median %ss window %6.3f %%, median second %6.4f %%) %6d KiB %5s sleeps/s' "$1" "$(per_min "$u")" "$(share "$u")" \
    "$window" "$m" "$e" "${rss[$2]}" "${woke[$2]}"
  if [ -n "${3:-}" ]; then
    printf '  ratio to xclock %s (median windows %s, median seconds %s)' "$(ratio "$u" "$x")" "$(ratio "$m" "$xm")" "$(ratio "$e" "$xs")"
    [ "$3" != - ] && printf '  (target < %s %%)' "$3"
  fi
  echo
}
line "Horalux" "$plain" 0.1
line "Horalux, title strip on xterm" "$strip" 0.2
line "minimal Qt clock" "$qtclock" -
line "xclock -analog -update 1" "$xclock_pid"
# VmRSS counts in kB; 36 MB is 36000 of them.
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1000 }'; }
echo "  resident memory: Horalux $(mb "${rss[$plain]}") (target <= 36 MB), $(ratio "${rss[$plain]}" "${rss[$qtclock]}") x the minimal Qt clock's $(mb "${rss[$qtclock]}"), $(ratio "${rss[$plain]}" "${rss[$xclock_pid]}") x xclock's $(mb "${rss[$xclock_pid]}"); with the title strip $(mb "${rss[$strip]}")"
echo "  title strip windows shown: $strips"
if [ "$strips" = 0 ]; then
  # Then the second figure is not the strip's load: say what had the focus.
  a=$(active)
  kill -0 "$xterm_pid" 2>/dev/null && alive="still runs" || alive="has ended"
  echo "  (no strip: the active window is $a $(xprop -id "$a" WM_NAME 2>/dev/null | cut -d= -f2-); the xterm $alive)"
fi
frame=$(grep -o 'first frame: [0-9]* ms' "$work/plain/log" | grep -o '[0-9]*' || true)
echo "  Horalux first painted frame: ${frame:-?} ms after process start (target < 300 ms)"
