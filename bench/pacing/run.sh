#!/bin/sh
# Runs frame_pacing_bench on the demo song and the 1,000,000-note song in a real window: its
# own Xvfb display with Openbox.
#   bench/pacing/run.sh [BUILD_DIR] [DISPLAY_NUMBER] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
number=${2:-78}
seconds=${3:-4}
songs=${TMPDIR:-/tmp}/ruvo-blackmidi
[ -f "$songs/million.mid" ] || /usr/bin/python3 "$root/bench/blackmidi/make_files.py" "$songs"

Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
trap '[ -z "$wm" ] || kill "$wm" 2>/dev/null; kill "$xvfb" 2>/dev/null' EXIT
sleep 1
DISPLAY=":$number" openbox >/dev/null 2>&1 &
wm=$!
sleep 1
mkdir -p -m 700 "${XDG_RUNTIME_DIR:=/tmp/runtime-$(id -u)}"
export XDG_RUNTIME_DIR DISPLAY=":$number" QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
"$build/bin/frame_pacing_bench" --seconds "$seconds" "$build/bin/demo.mid" "$songs/million.mid"
