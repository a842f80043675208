#!/usr/bin/env bash
# Usage: sound_window_test.sh BIN_DIR SOURCE_DIR   (with a display)
# The window plays the demo song through a PulseAudio server of the test's own, whose null
# sink's monitor is recorded and compared with the offline render:
#  - beside stress-ng's CPU and disk load: no dropout of 50 ms or more where the render has
#    sound, the loudness follows the render (envelope correlation >= 0.9), nothing clips;
#  - with the player stopped for 100 ms every 2 s (an underrun made on purpose): the sound is
#    back within a period of the stall's end, never seconds later.
# Exit 77 (skipped) when no PulseAudio server can start, saying why.
set -uo pipefail
BIN=$1 SRC=$2
WORK=$(mktemp -d /tmp/ruvo-sound-window-XXXX)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done; pulse_stop; rm -rf "$WORK"; }
source "$SRC/tools/pulse-server.sh"
trap cleanup EXIT
pulse_start || { echo "SKIPPED: $PULSE_SERVER_ERROR"; exit 77; }
command -v stress-ng >/dev/null || { echo "SKIPPED: stress-ng is not installed"; exit 77; }
"$BIN/ruvo-wav" --no-normalise "$SRC/assets/demo.mid" "$WORK/render.wav" >/dev/null || exit 1

# One window plays the song; the monitor is recorded beside each load in turn. (A second
# window started right after the first, on the same display, stayed silent here.)
record() { parec -d out.monitor --format=s16le --rate=44100 --channels=2 --file-format=wav "$1" & REC=$!; PIDS+=($REC); }
record "$WORK/stress.wav"
"$BIN/ruvo" --play "$SRC/assets/demo.mid" >"$WORK/ruvo.log" 2>&1 &
P=$!; PIDS+=($P)
sleep 3  # the load starts once the song plays: a start-up it slows is no dropout
stress-ng --cpu 2 --hdd 1 --hdd-bytes 256M --temp-path "$WORK" -q --timeout 12s & PIDS+=($!)
sleep 12
kill "$REC"; wait "$REC" 2>/dev/null
record "$WORK/stalls.wav"
for _ in 1 2 3 4 5; do sleep 1.9; kill -STOP "$P"; sleep 0.1; kill -CONT "$P"; done
sleep 0.5
kill "$REC"; wait "$REC" 2>/dev/null
kill "$P"; wait "$P" 2>/dev/null

status=0
echo -n "beside stress-ng: "
"$BIN/recording_check" "$WORK/render.wav" "$WORK/stress.wav" || status=1
# A 100 ms stall empties the 40 ms buffer: 60 ms of silence, and one 10 ms period to resume.
echo -n "stopped 100 ms every 2 s: "
"$BIN/recording_check" --dropouts-up-to 100 "$WORK/render.wav" "$WORK/stalls.wav" || status=1
[ $status = 0 ] || { echo "the player said:"; tail -5 "$WORK/ruvo.log"; }
exit $status
