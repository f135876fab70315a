# Shared helpers of scripts/run, scripts/test and scripts/bench (sourced, not run).
HORALUX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages of scripts/packages.txt that are missing.
install_packages() {
  local missing=() pkg
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    case "$pkg" in \#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$HORALUX_ROOT/scripts/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || return 1
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Starts Xvfb with openbox on a free display; sets DISPLAY and XVFB_PIDS.
start_x() {
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PIDS="$!"
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >/dev/null 2>&1 &
  XVFB_PIDS="$XVFB_PIDS $!"
  # Ready when openbox has announced itself and published the work area.
  for i in $(seq 1 100); do
    props=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null)
    if echo "$props" | grep -q 'window id' && echo "$props" | grep -q '_NET_WORKAREA(CARDINAL)'; then
      break
    fi
    sleep 0.1
  done
}

stop_x() {
  [ -n "${XVFB_PIDS:-}" ] && kill $XVFB_PIDS 2>/dev/null
  wait 2>/dev/null
  XVFB_PIDS=""
}
