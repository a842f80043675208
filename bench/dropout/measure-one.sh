#!/usr/bin/env bash
# Usage: measure-one.sh PLAYER LOAD SECONDS OUT.wav   (with pulse-server.sh's server running)
# Records the null sink's monitor while PLAYER plays beside LOAD.
# PLAYER: ruvo | ruvo-position (the sequencer alone, its position's stalls into OUT.wav.txt) |
#   paplay | fluidsynth-alsa | fluidsynth-pulse
# LOAD: idle | busy4 (four busy loops) | stress (stress-ng's CPU and disk load) | stalls (the
# player stopped for 100 ms every 2 s: an underrun made on purpose, to see the recovery)
# Players and load run on two CPUs (RUVO_BENCH_CPUS), the desktop the dropouts were seen on: on a
# machine of many cores the load would find cores of its own.
set -uo pipefail
PLAYER=$1 LOAD=$2 SECS=$3 OUT=$4
: "${RUVO_BIN:?}" "${SONG:?}" "${SOUNDFONT:=/usr/share/sounds/sf2/default-GM.sf2}"
PIDS=()
CPUS=${RUVO_BENCH_CPUS:-0,1}
# RUVO_BENCH_USER runs the players and the load as that user: root may take real-time
# priority, which a desktop user's programs mostly cannot.
AS_USER=()
[ -n "${RUVO_BENCH_USER:-}" ] && AS_USER=(setpriv --reuid "$RUVO_BENCH_USER" --regid "$(id -g "$RUVO_BENCH_USER")" --clear-groups env HOME=/tmp)
# Always started in the background: exec, so that $! is the program itself.
on_cpus() { exec "${AS_USER[@]}" taskset -c "$CPUS" "$@"; }
stop_all() { for p in "${PIDS[@]}"; do kill -INT "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; PIDS=(); }
trap stop_all EXIT
parec -d out.monitor --format=s16le --rate=44100 --channels=2 --file-format=wav "$OUT" &
REC=$!
sleep 0.3
case $PLAYER in
  ruvo) on_cpus "$RUVO_BIN/ruvo" --play "$SONG" >/dev/null 2>&1 & P=$! ;;
  ruvo-position) on_cpus "$RUVO_BIN/position_stall_bench" "$((SECS + 3))" >"$OUT.txt" & P=$! ;;
  paplay) on_cpus paplay "${SONG%.mid}.wav" & P=$! ;;
  fluidsynth-alsa) on_cpus fluidsynth -ni -q -a alsa -g 0.5 "$SOUNDFONT" "$SONG" >/dev/null 2>&1 & P=$! ;;
  fluidsynth-pulse) on_cpus fluidsynth -ni -q -a pulseaudio -g 0.5 "$SOUNDFONT" "$SONG" >/dev/null 2>&1 & P=$! ;;
esac
# The load starts once the player is under way: a start-up slowed by the load is not a dropout.
sleep 3
case $LOAD in
  idle) ;;
  busy4) for _ in 1 2 3 4; do on_cpus bash -c "while :; do :; done" & PIDS+=($!); done ;;
  stress) on_cpus stress-ng --cpu 2 --hdd 1 --hdd-bytes 256M --temp-path /tmp -q --timeout "$((SECS + 2))s" & PIDS+=($!) ;;
esac
if [ "$LOAD" = stalls ]; then
  for _ in $(seq $((SECS / 2))); do
    sleep 1.9; kill -STOP "$P"; sleep 0.1; kill -CONT "$P"
  done
else
  sleep "$SECS"
fi
[ "$PLAYER" = ruvo-position ] || kill "$P" 2>/dev/null
wait "$P" 2>/dev/null
stop_all
kill "$REC"; wait "$REC" 2>/dev/null
