#!/usr/bin/env bash
# Sourced: starts a PulseAudio server of our own with one null sink "out" in a private runtime
# folder, so that nothing meets a user's server. Sets PULSE_PID (empty when it cannot start)
# and PULSE_SERVER_ERROR; pulse_stop stops it.
PULSE_PID=""
PULSE_SERVER_ERROR=""
pulse_start() {
  if ! command -v pulseaudio >/dev/null 2>&1; then
    PULSE_SERVER_ERROR="pulseaudio is not installed"; return 1
  fi
  PULSE_RUNTIME_PATH=$(mktemp -d /tmp/ruvo-pulse-XXXX)
  # The socket in a folder of its own, open to clients of other users (the bench's): the
  # server keeps its runtime folder to itself.
  PULSE_SOCKET_DIR=$(mktemp -d /tmp/ruvo-pulse-socket-XXXX)
  chmod 755 "$PULSE_SOCKET_DIR"
  export PULSE_RUNTIME_PATH PULSE_SERVER="unix:$PULSE_SOCKET_DIR/native"
  # No user configuration, no autospawn of another server by a client.
  export PULSE_CLIENTCONFIG=$PULSE_SOCKET_DIR/client.conf
  echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
  pulse_launch
}
# Starts the server in the folders pulse_start made.
pulse_launch() {
  HOME=$PULSE_RUNTIME_PATH ${PULSE_WRAPPER:-} pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --disable-shm=no --log-target=stderr \
    --load="module-null-sink sink_name=out rate=44100" \
    --load="module-native-protocol-unix socket=$PULSE_SOCKET_DIR/native auth-anonymous=1" \
    >"$PULSE_RUNTIME_PATH/log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && { pactl set-default-sink out >/dev/null 2>&1; return 0; }
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  PULSE_SERVER_ERROR="pulseaudio did not start: $(tail -2 "$PULSE_RUNTIME_PATH/log" | tr '\n' ' ')"
  pulse_stop
  return 1
}
# Stops the server and starts another on the same socket, as when a desktop's sound server is
# restarted under its clients.
pulse_restart() {
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  rm -f "$PULSE_SOCKET_DIR/native"
  pulse_launch
}
pulse_stop() {
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=""
  [ -n "${PULSE_RUNTIME_PATH:-}" ] && rm -rf "$PULSE_RUNTIME_PATH" "$PULSE_SOCKET_DIR"
  unset PULSE_SERVER
  return 0
}
