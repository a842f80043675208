#!/bin/sh
# Runs first_picture_bench on the demo song and the 1,000,000-note song in a real window.
#   bench/firstpicture/run.sh [BUILD_DIR] [DISPLAY_NUMBER] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
number=${2:-77}
rounds=${3:-5}
songs=${TMPDIR:-/tmp}/ruvo-blackmidi
[ -f "$songs/million.mid" ] || /usr/bin/python3 "$root/bench/blackmidi/make_files.py" "$songs"
"$root/bench/with-display.sh" "$number" \
  "$build/bin/first_picture_bench" --rounds "$rounds" "$build/bin/demo.mid" "$songs/million.mid"
