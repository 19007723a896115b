#!/usr/bin/env bash
# Remakes data/screenshots/main.png: the program's window, frame included, on
# its links page, from build/quendal on a display of its own.
#
# The links page is the one page that shows the same offline as online: the
# two video pages need the sites, and nothing here may reach them.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
binary=${1:-$root/build/quendal}
out=$root/data/screenshots/main.png

tmp=$(mktemp -d /tmp/quendal-screenshot.XXXXXX)
# Marks what the program's session starts: the bus it runs under spawns helpers
# that outlive a killed runner.
tag=quendal-screenshot-$$-$RANDOM
pids=()
# shellcheck source=../../scripts/lib/processes.sh
. "$(dirname "$0")/../../scripts/lib/processes.sh"
tagged_pids() { pids_tagged "QUENDAL_SCREENSHOT_TAG=$tag"; }
cleanup() {
  trap - EXIT INT TERM
  local i pid
  for pid in $(tagged_pids); do end_pid "$pid"; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do end_pid "${pids[i]}"; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 </dev/null &
pids+=($!)
wait_for 15 grep -qs '[0-9]' "$tmp/display"
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >/dev/null 2>&1 </dev/null &
pids+=($!)
wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

mkdir -p "$tmp/home/run" && chmod 700 "$tmp/home/run"
env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/home/run" LANG=C.UTF-8 \
  DISPLAY="$DISPLAY" WEBKIT_DISABLE_DMABUF_RENDERER=1 \
  http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 no_proxy= \
  QUENDAL_SCREENSHOT_TAG="$tag" dbus-run-session -- "$binary" >"$tmp/quendal.log" 2>&1 </dev/null &
pids+=($!)

find_window() { xdotool search --name '^Quendal  0\.1$' 2>/dev/null | head -n1 | grep .; }
wait_for 60 find_window >/dev/null || { cat "$tmp/quendal.log" >&2; echo "no window" >&2; exit 1; }
wid=$(find_window)
timeout 10 xdotool windowactivate --sync "$wid"
# The third tab, "友情链接", sits at this spot of the client area.
xdotool mousemove --window "$wid" 237 11 click 1
xdotool mousemove 1360 760   # keep the pointer out of the picture
sleep 2
import -frame -window "$wid" "$out"
echo "$out"
# Esc lets the program and its bus end by themselves.
xdotool key Escape
runner=${pids[-1]}
ended() { ! kill -0 "$runner" 2>/dev/null; }
wait_for 15 ended || true
