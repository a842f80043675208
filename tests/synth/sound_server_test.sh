#!/usr/bin/env bash
# Usage: sound_server_test.sh TEST_BINARY SOURCE_DIR
# Runs the test on a PulseAudio server of its own, so that no other test's stream changes the
# latency it measures; exit 77 (skipped) when none can start, saying why. SIGUSR1 from the
# test restarts the server on the same socket (a desktop's sound server restarted under it),
# then touches $RUVO_TEST_RESTARTED.
set -uo pipefail
source "$2/tools/pulse-server.sh"
trap pulse_stop EXIT
pulse_start || { echo "SKIPPED: $PULSE_SERVER_ERROR"; exit 77; }
# The file the test waits for: the new server answers.
export RUVO_TEST_RESTARTED=$PULSE_SOCKET_DIR/restarted
trap 'pulse_restart && touch "$RUVO_TEST_RESTARTED" || echo "the server did not start again: $PULSE_SERVER_ERROR"' USR1
# In the background, so that the trap runs while the test waits: bash defers it until a
# foreground command ends.
"$1" & TEST=$!
while :; do
  wait "$TEST"; RC=$?
  kill -0 "$TEST" 2>/dev/null || break
done
exit "$RC"
