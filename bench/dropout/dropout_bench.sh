#!/usr/bin/env bash
# dropout_bench: Ruvo, paplay and FluidSynth's command-line player (its ALSA driver, through
# ALSA's PulseAudio plugin, and its PulseAudio driver), each through one PulseAudio server of
# our own, idle, beside four busy loops, beside stress-ng's CPU and disk load, and stopped for
# 100 ms every 2 s; the sink's monitor is recorded and compared with the offline render.
# Prints one row per run: dropouts (50 ms or more where the render sounds) per minute, the
# longest, and the envelope correlation; for ruvo-position (the sequencer without the window)
# also the stalls of the position the pictures follow.
#
#   bench/dropout/dropout_bench.sh BUILD_BIN_DIR [SECONDS] [PLAYERS...]   (needs a display)
# Players and load run on CPUs 0 and 1 (RUVO_BENCH_CPUS), as user RUVO_BENCH_USER if set (as
# root, programs may take real-time priority that a desktop user's cannot).
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
BIN=$(cd "$1" && pwd); SECS=${2:-20}; shift $(( $# >= 2 ? 2 : 1 ))
PLAYERS=${*:-ruvo ruvo-position paplay fluidsynth-alsa fluidsynth-pulse}
WORK=$(mktemp -d /tmp/ruvo-dropout-XXXX); chmod 755 "$WORK"
source "$SRC/tools/pulse-server.sh"
trap 'pulse_stop; rm -rf "$WORK"' EXIT
cp "$SRC/assets/demo.mid" "$WORK/demo.mid"
"$BIN/ruvo-wav" --no-normalise "$WORK/demo.mid" "$WORK/demo.wav" >/dev/null || exit 1
chmod -R a+rX "$WORK"
export RUVO_BIN=$BIN SONG=$WORK/demo.mid
printf '%-18s %-7s %8s %9s %8s %12s\n' player load seconds drop/min longest correlation
for PLAYER in $PLAYERS; do
  for LOAD in idle busy4 stress stalls; do
    # A server per run: a player killed at the end of a run must not touch the next.
    PULSE_WRAPPER="taskset -c ${RUVO_BENCH_CPUS:-0,1}" pulse_start || { echo "$PULSE_SERVER_ERROR"; exit 1; }
    "$HERE/measure-one.sh" "$PLAYER" "$LOAD" "$SECS" "$WORK/rec.wav"
    pulse_stop
    LINE=$("$BIN/recording_check" "$WORK/demo.wav" "$WORK/rec.wav")
    N=$(sed -n 's/.*: \([0-9]*\) dropouts.*/\1/p' <<<"$LINE")
    LONG=$(sed -n 's/.*longest \([0-9]*\) ms;.*/\1/p' <<<"$LINE")
    CORR=$(sed -n 's/.*correlation \([-0-9.]*\);.*/\1/p' <<<"$LINE")
    DUR=$(sed -n 's/^compared \([0-9.]*\) s.*/\1/p' <<<"$LINE")
    printf '%-18s %-7s %8s %9.1f %6s ms %12s  %s\n' "$PLAYER" "$LOAD" "$DUR" \
      "$(echo "${N:-0} * 60 / ${DUR:-1}" | bc -l)" "${LONG:-?}" "${CORR:-?}" \
      "$(cat "$WORK/rec.wav.txt" 2>/dev/null)"
    rm -f "$WORK/rec.wav.txt"
  done
done
