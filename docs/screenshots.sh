#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb + openbox from a built program folder
# (default build/release/Horalux, as scripts/run builds it; the pictures in docs/
# were taken from the installed package, docs/screenshots.sh /usr/lib/horalux, so
# that the paths in the settings dialog are those a user sees):
#   docs/clock-schemes.png  two clocks in two colour schemes, each with a world city
#   docs/settings.png       the settings dialog
#   docs/title-strip.png    the title strip over a window's title bar
# Every clock runs with its own settings file, runtime folder and a fixed HORALUX_TIME.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
program=$(cd "${1:-build/release/Horalux}" && pwd)
out=$HORALUX_ROOT/docs
work=$(mktemp -d /tmp/horalux-shots-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  stop_x
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
start_x
# A plain desktop behind the windows.
convert -size 1280x800 gradient:'#6f8fb3'-'#34506f' "$work/desktop.png"
display -window root "$work/desktop.png" || true  # sets the background, then reports failure

new_york='"zone1"="(UTC-05:00) ニューヨーク、デトロイト、インディアナ州ピーターズバーグ、インディアナ州ビンセンス@\\@Eastern Standard Time"
"tzi1"=hex:2c,01,00,00,00,00,00,00,c4,ff,ff,ff,00,00,0b,00,00,00,01,00,02,00,00,00,\
  00,00,00,00,00,00,03,00,00,00,02,00,02,00,00,00,00,00,00,00,01,00,00,00'
london='"zone2"="(UTC) ロンドン、カナリア、フェロー、マデイラ@\\@GMT Standard Time"
"tzi2"=hex:00,00,00,00,00,00,00,00,c4,ff,ff,ff,00,00,0a,00,00,00,05,00,02,00,00,00,\
  00,00,00,00,00,00,03,00,00,00,05,00,01,00,00,00,00,00,00,00,01,00,00,00'

# clock NAME LEFT TOP "REG VALUE LINES": starts a clock with these settings; its
# window id is left in $win.
clock() {
  local name=$1 left=$2 top=$3 values=$4 dir=$work/$1
  mkdir -p "$dir/config/Vennic" "$dir/data" "$dir/run"
  chmod 700 "$dir/run"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n"anaxy"=dword:%08x\r\n%s\r\n' \
    $(( (left << 16) | top )) "$values" > "$dir/config/Vennic/Horalux.reg"
  env XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run" \
    HORALUX_TIME=2026-04-10T10:08:36 HORALUX_AUDIO_SINK="fakesink sync=true" \
    "$program/Clock" >/dev/null 2>&1 &
  pids+=($!)
  local i
  for i in $(seq 1 100); do
    local w
    w=$(xdotool search --all --onlyvisible --pid "${pids[-1]}" --name '^Horalux$' 2>/dev/null | head -1 || true)
    if [ -n "$w" ]; then win=$w; return 0; fi
    sleep 0.1
  done
  echo "no window for $name" >&2
  return 1
}

# crop WINDOW MARGIN FILE: the window and a margin of the desktop around it.
crop() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "$((WIDTH + 2 * $2))x$((HEIGHT + 2 * $2))+$((X - $2))+$((Y - $2))" +repage "$3"
}

# --- two schemes with a world city ---------------------------------------------
clock navy 200 60 "\"anacolor-no\"=dword:00000001
$new_york"
a=$win
clock green 520 60 "\"anacolor-no\"=dword:00000003
\"lang\"=dword:00000001
$new_york
$london"
b=$win
sleep 2
crop "$a" 12 "$work/a.png"
crop "$b" 12 "$work/b.png"
convert "$work/a.png" "$work/b.png" +append -strip "$out/clock-schemes.png"
kill "${pids[@]}"; wait "${pids[@]}" 2>/dev/null || true; pids=()

# --- the settings dialog -----------------------------------------------------------
clock settings 200 60 "\"anacolor-no\"=dword:00000006
\"alarm sw\"=dword:00000001
\"hour\"=dword:00000007
\"min\"=dword:0000001e
\"scdmsg\"=\"朝の会議\"
\"almpath\"=\"$program/Sound/notify.wav\"
\"time signal\"=dword:00000001
\"jhotype\"=dword:00000004
\"titlebar\"=dword:000000e8
$new_york"
xdotool mousemove --window "$win" 60 20 click 3
sleep 0.5
xdotool key o
d=""
for i in $(seq 1 50); do
  d=$(xdotool search --onlyvisible --name '^設定$' 2>/dev/null | head -1 || true)
  [ -n "$d" ] && break
  sleep 0.1
done
if [ -n "$d" ]; then
  sleep 1
  # A palette keeps the dialog's picture small without visible loss.
  import -window "$d" "$work/settings.png"
  convert "$work/settings.png" -strip -colors 256 "PNG8:$out/settings.png"
else
  echo "The menu did not open the settings dialog: docs/settings.png not taken" >&2
fi
kill "${pids[@]}"; wait "${pids[@]}" 2>/dev/null || true; pids=()

# --- the title strip over the active window's title bar -----------------------------
xlogo -geometry 560x140+300+330 &
pids+=($!)
clock strip 1000 600 "\"anacolor-no\"=dword:00000002
\"alarm sw\"=dword:00000001
\"hour\"=dword:00000007
\"min\"=dword:0000001e
\"scdmsg\"=\"朝の会議\"
\"titlebar\"=dword:000000e8
$new_york"
logo=$(xdotool search --onlyvisible --class xlogo | head -1)
xdotool windowactivate --sync "$logo"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$logo")"
import -window root -crop "600x70+$((X - 20))+$((Y - 45))" +repage -strip "$out/title-strip.png"
ls -l "$out"/clock-schemes.png "$out"/settings.png "$out"/title-strip.png
