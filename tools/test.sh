#!/usr/bin/env bash
# Installs what is missing, builds Ruvo and runs the whole test suite: the normal build,
# the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, and the thread tests
# under ThreadSanitizer. Starts Xvfb itself when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash tools/install-deps.sh

JOBS=$(nproc)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# Temporary files of this run in a folder of its own: tests name theirs, and two runs at once
# (two clones on one machine) would otherwise overwrite each other's.
export TMPDIR=$(mktemp -d /tmp/ruvo-test-XXXXXX)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
# Without a session bus, Qt's D-Bus thread forks dbus-launch at the first window. Under ASan
# a fork while another thread allocates (the SoundFont loading) can leave the child stuck on the
# allocator's lock, and the test waiting for it forever. The tests need no bus: point them at
# one that is not there, which fails at once, without forking.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
fi

XVFB_PID=""
WM_PID=""
JACK_PID=""
source tools/pulse-server.sh
cleanup() {
  pulse_stop
  rm -rf "$TMPDIR"
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "$JACK_PID" ] && kill "$JACK_PID" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=:$n
      for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
      # A window manager, as on a desktop: focus, keys and its shortcuts (it takes Alt+Space)
      # behave as users meet them only with one.
      openbox >/dev/null 2>&1 &
      WM_PID=$!
      for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
      break
    fi
  done
fi

step() { echo; echo "==== $*"; }

step "Build (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"

step "Build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=address,undefined \
  -DRUVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$JOBS"

step "Build with ThreadSanitizer (plain C++ thread code)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=thread -DRUVO_GUI=OFF \
  -DRUVO_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$JOBS"

# intercept_tls_get_addr=0: the leak checker otherwise crashes now and then scanning the GL
# driver's dynamic thread-local storage (a fault in the sanitizer runtime, not in our code).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The MIDI device tests play through a JACK server of our own on its dummy driver (no sound
# card needed), named so that it never meets a user's server; no client may start another.
# With realtime scheduling where the machine permits it (elsewhere it runs without), as on a
# desktop: without, a loaded machine wakes it late and its clock slips by tens of milliseconds.
# Synchronous, waiting up to 2 s for a client (one under a sanitizer on a busy machine is
# slow): a period ends once every client has run it, so that none loses its messages.
export JACK_DEFAULT_SERVER="ruvo-test-$$" JACK_NO_START_SERVER=1
jackd --realtime --sync --timeout 2000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 \
  >/dev/null 2>&1 &
JACK_PID=$!
jack_wait -w -t 10 >/dev/null 2>&1 || echo "JACK did not start: the MIDI device tests skip"
# The sound plays through a PulseAudio server of our own with a null sink, as on a desktop.
# Without it the players keep off the MIDI tests' JACK server (jack_sound_test asks for it).
pulse_start || { echo "$PULSE_SERVER_ERROR: the sound server tests skip"; export RUVO_AUDIO_OUTPUT=alsa; }

status=0
step "Fuzzing the MIDI reader, note table and schedule (bounded)"
bash tools/fuzz.sh "${RUVO_FUZZ_SECONDS:-100}" >build-fuzz.log 2>&1 || { tail -60 build-fuzz.log; status=1; }
grep -E '^(Done|stat::number_of_executed_units)' build-fuzz.log || true

step "Tests under ThreadSanitizer"
ctest --test-dir build-tsan -L tsan --output-on-failure -j"$JOBS" || status=1
step "Tests under AddressSanitizer + UndefinedBehaviorSanitizer"
ctest --test-dir build-asan --output-on-failure -j"$JOBS" || status=1
step "Tests"
ctest --test-dir build --output-on-failure -j"$JOBS" || status=1
exit $status
