#!/bin/sh
# Runs a command on its own Xvfb display with Openbox, which gives keys and sizes to windows
# as a desktop does; the display and the window manager end with it.
#   bench/with-display.sh DISPLAY_NUMBER COMMAND...
set -eu
number=$1
shift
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
"$@"
