#!/bin/sh
# Runs frame_pacing_bench on the demo song and the 1,000,000-note song in a real window.
#   bench/pacing/run.sh [BUILD_DIR] [DISPLAY_NUMBER] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
number=${2:-78}
seconds=${3:-4}
songs=${TMPDIR:-/tmp}/ruvo-blackmidi
[ -f "$songs/million.mid" ] || /usr/bin/python3 "$root/bench/blackmidi/make_files.py" "$songs"
"$root/bench/with-display.sh" "$number" \
  "$build/bin/frame_pacing_bench" --seconds "$seconds" "$build/bin/demo.mid" "$songs/million.mid"
