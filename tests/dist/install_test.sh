#!/usr/bin/env bash
# Installs the build into a temporary prefix and tries it as a user would: the desktop files
# pass their validators, `ruvo --help` and a bad option behave, and the installed program
# starts with the demo song on its command line, plays it in Flare, finds its pictures and
# help file, and exits cleanly when its window is closed.
#   install_test.sh BUILD_DIR      (needs an X display with a window manager)
set -uo pipefail
BUILD=$1
APP_ID=org.example.Ruvo
WORK=$(mktemp -d)
PREFIX=$WORK/prefix
RUVO_PID=""
failures=0
cleanup() {
  [ -n "$RUVO_PID" ] && kill "$RUVO_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Prints the id of the first visible window titled exactly $1, waiting up to 20 s for it.
wait_for_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
}
check() { local what=$1; shift; "$@" >"$WORK/out" 2>&1 || { fail "$what"; cat "$WORK/out"; }; }

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || {
  cat "$WORK/install.log"; echo "FAIL: cmake --install"; exit 1; }

share=$PREFIX/share
for f in bin/ruvo bin/ruvo-render bin/ruvo-notes bin/ruvo-wav \
         share/ruvo/Rh.hlp share/ruvo/about.jpg share/ruvo/splash.jpg share/ruvo/demo.mid \
         share/applications/$APP_ID.desktop share/metainfo/$APP_ID.metainfo.xml \
         share/icons/hicolor/scalable/apps/$APP_ID.svg \
         share/man/man1/ruvo.1.gz share/man/man1/ruvo-render.1.gz \
         share/man/man1/ruvo-notes.1.gz share/man/man1/ruvo-wav.1.gz \
         share/doc/ruvo/copyright share/doc/ruvo/changelog.gz; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/$APP_ID.png
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x$size" ] || fail "icon $png"
done

check "desktop-file-validate" desktop-file-validate "$share/applications/$APP_ID.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$share/metainfo/$APP_ID.metainfo.xml"
grep -q '^Exec=ruvo %f$' "$share/applications/$APP_ID.desktop" || fail "Exec line"
if command -v groff >/dev/null; then
  for page in "$share"/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
  done
fi

# The command line, without any window.
"$PREFIX/bin/ruvo" --help >"$WORK/help" 2>&1 && grep -q -- '--mode <1-4>' "$WORK/help" ||
  fail "ruvo --help"
"$PREFIX/bin/ruvo" --no-such-option >"$WORK/stdout" 2>"$WORK/stderr"
status=$?
{ [ $status -eq 1 ] && grep -q "Unknown option 'no-such-option'" "$WORK/stderr" &&
  grep -q "Usage:" "$WORK/stderr" && [ ! -s "$WORK/stdout" ]; } || fail "bad option: status $status"

# The installed program with the demo song, in a settings folder of its own.
export XDG_CONFIG_HOME=$WORK/config RUVO_SILENT_AUDIO=1
"$PREFIX/bin/ruvo" --play --mode 4 "$share/ruvo/demo.mid" >"$WORK/ruvo.log" 2>&1 &
RUVO_PID=$!
window=$(wait_for_window Ruvo)
[ -n "$window" ] || { fail "no window titled Ruvo"; cat "$WORK/ruvo.log"; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
pixel() { convert "$WORK/shot.png" -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" \
  -crop "1x1+$1+$2" +repage info:; }

# The splash picture lies over the middle of the screen: found and shown.
import -window root "$WORK/shot.png"
read -r sw sh < <(identify -format '%w %h' "$WORK/shot.png")
coloured=0
for dx in -90 -60 -30 0 30 60 90; do
  read -r r g b < <(pixel $((sw / 2 + dx)) $((sh / 2 + 60)))
  [ $((r + g + b)) -gt 60 ] && coloured=$((coloured + 1))
done
[ $coloured -ge 3 ] || fail "splash picture not shown"

# Once the splash has gone (7 s), Flare's blue core glows in the middle of the view.
sleep 6
import -window root "$WORK/shot.png"
blue=0
for dx in -6 0 6; do
  for dy in 0 10 20; do
    read -r r g b < <(pixel $((X + WIDTH / 2 + dx)) $((Y + HEIGHT / 2 + dy)))
    [ "$b" -gt 150 ] && [ "$b" -gt $((r + 40)) ] && blue=$((blue + 1))
  done
done
[ $blue -ge 3 ] || fail "the view does not show Flare playing"

# F1 shows the installed user's guide.
xdotool windowactivate --sync "$window" key F1 2>/dev/null
[ -n "$(wait_for_window 'Ruvo Help')" ] || fail "help window did not open"

# Closed as the window manager closes windows: the program ends by itself, cleanly.
wmctrl -i -c "$window"
for _ in $(seq 100); do kill -0 "$RUVO_PID" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$RUVO_PID" 2>/dev/null; then
  fail "ruvo still runs 20 s after its window was closed"
else
  wait "$RUVO_PID"
  status=$?
  RUVO_PID=""
  [ $status -eq 0 ] || { fail "ruvo exited with $status"; cat "$WORK/ruvo.log"; }
fi

[ $failures -eq 0 ] && echo "install test passed"
exit $((failures > 0))
