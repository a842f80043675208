#!/usr/bin/env bash
# Usage: sound_server_test.sh TEST_BINARY SOURCE_DIR
# Runs the test on a PulseAudio server of its own, so that no other test's stream changes the
# latency it measures; exit 77 (skipped) when none can start, saying why.
set -uo pipefail
source "$2/tools/pulse-server.sh"
trap pulse_stop EXIT
pulse_start || { echo "SKIPPED: $PULSE_SERVER_ERROR"; exit 77; }
"$1"
