#!/usr/bin/env bash
# Resident memory after an hour of music against the clock's own idle figure
# (target: back within 8 MB of it). The Release clock runs under Xvfb +
# openbox with a private session bus; its sound goes to "fakesink sync=false",
# so music is decoded as fast as the machine goes. Music is started as a
# media key would, over MPRIS (playerctl play), and runs through its list,
# track after track, until the clock stops at the list's end. First one track
# (5 min), then the hour (MP3, LAME 128 kbit/s, 44.1 kHz stereo, 5-minute
# tracks made once into build/music-bench): the first shows what any first
# sound costs once (GStreamer set up), the second what an hour adds to that.
#   bench/music_memory.sh [minutes] [settle] [after]   (defaults 60, 65 and 15)
# Idle is read settle seconds after start (as bench/idle_load.sh does), each
# figure after music "after" seconds after its list ended.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
minutes=${1:-60}
settle=${2:-65}
after=${3:-15}
install_packages >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHORALUX_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null

# The hour of music: five-minute tracks of a sine at a different pitch each.
music="$HORALUX_ROOT/build/music-bench"
mkdir -p "$music"
track_minutes=5
tracks=$(( (minutes + track_minutes - 1) / track_minutes ))
rate=44100 per_buffer=1152
buffers=$(( rate * 60 * track_minutes / per_buffer ))
playlist=()
for ((i = 1; i <= tracks; i++)); do
  f="$music/track$(printf '%02d' "$i")-${track_minutes}min.mp3"
  if [ ! -s "$f" ]; then
    gst-launch-1.0 -q audiotestsrc num-buffers="$buffers" samplesperbuffer="$per_buffer" freq=$((220 + 20 * i)) volume=0.3 \
      ! "audio/x-raw,rate=$rate,channels=2" ! audioconvert ! lamemp3enc target=bitrate cbr=true bitrate=128 \
      ! filesink location="$f.part" >/dev/null
    mv "$f.part" "$f"
  fi
  playlist+=("$f")
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
start_x

dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" >/dev/null 2>&1 &
pids+=("$!")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
for _ in $(seq 1 50); do [ -S "$work/bus" ] && break; sleep 0.1; done

home="$work/clock"
mkdir -p "$home/config/Vennic" "$home/data" "$home/run"
chmod 700 "$home/run"
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n"statup"=dword:00000000\r\n"anaxy"=dword:%08x\r\n"playpath"="%s"\r\n' \
  $(( (20 << 16) | 20 )) "$work/list.ply" >"$home/config/Vennic/Horalux.reg"
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  HORALUX_AUDIO_SINK='fakesink sync=false' build/release/Horalux/Clock >/dev/null 2>"$home/log" &
clock=$!
pids+=("$clock")

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
cpu_s() { awk '{ printf "%.1f", ($14 + $15) / 100 }' "/proc/$1/stat"; }
player() { playerctl -p horalux "$@" 2>/dev/null || true; }

xdotool mousemove 1000 700 >/dev/null 2>&1 || true
sleep "$settle"
idle=$(rss_kb "$clock")

# Plays the list in $work/list.ply to its end; sets played (s), cpu (CPU s) and seen (titles).
play_list() {
  local started status title seen_playing=0 titles=() c0
  c0=$(cpu_s "$clock")
  started=$(date +%s)
  player play
  while :; do
    status=$(player status)
    [ "$status" = Playing ] && seen_playing=1
    title=$(player metadata title)
    if [ -n "$title" ] && { [ ${#titles[@]} = 0 ] || [ "${titles[-1]}" != "$title" ]; }; then titles+=("$title"); fi
    if [ "$seen_playing" = 1 ] && [ "$status" != Playing ]; then break; fi
    if (( $(date +%s) - started > 1800 )); then echo "the music did not end within 30 minutes" >&2; exit 1; fi
    kill -0 "$clock" 2>/dev/null || { echo "the clock ended" >&2; exit 1; }
    sleep 0.2
  done
  played=$(( $(date +%s) - started ))
  cpu=$(awk -v a="$c0" -v b="$(cpu_s "$clock")" 'BEGIN { printf "%.1f", b - a }')
  seen=${#titles[@]}
  sleep "$after"
}

printf '%s\r\n' "${playlist[0]}" >"$work/list.ply"
play_list
one=$(rss_kb "$clock")
one_note="${played} s, ${cpu} CPU s, ${seen} title"
printf '%s\r\n' "${playlist[@]}" >"$work/list.ply"
play_list
hour=$(rss_kb "$clock")
hour_note="${played} s, ${cpu} CPU s, ${seen} titles"
peak=$(hwm_kb "$clock")

mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1000 }'; }
against() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f MB", (a - b) / 1000 }'; }
echo "resident memory of the clock around music (MP3 into fakesink sync=false, measured ${after} s after each list ended):"
echo "  idle, ${settle} s after start, no sound yet:   $(mb "$idle")"
echo "  after one ${track_minutes}-min track (${one_note}):   $(mb "$one"), $(against "$one" "$idle") against idle: GStreamer set up, as by any first sound"
echo "  after ${minutes} min in ${tracks} tracks (${hour_note}): $(mb "$hour"), $(against "$hour" "$idle") against idle (target: within +8.0 MB), $(against "$hour" "$one") against after one track"
echo "  peak while playing:                     $(mb "$peak")"
