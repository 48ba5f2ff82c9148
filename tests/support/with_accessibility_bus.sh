#!/bin/sh
# Runs a test program as assistive technology meets it: on an X server of its own (Xvfb), with a
# session bus of its own on which the accessibility bus launcher runs, so Qt's AT-SPI bridge
# switches on and the accessibility events the program sends go out (on the offscreen platform Qt
# drops them unsent). Nothing touches the user's display or desktop session. The program finds the
# session bus in ORVANTA_TEST_ACCESSIBILITY_BUS (tests/support/accessibility_bus.h). Ends with 77,
# which ctest shows as skipped, when the machine lacks the X server, the bus or the launcher.
set -u
launcher=/usr/libexec/at-spi-bus-launcher
if ! command -v Xvfb > /dev/null 2>&1 || ! command -v xdpyinfo > /dev/null 2>&1 || ! command -v dbus-daemon > /dev/null 2>&1 \
  || [ ! -x "$launcher" ]; then
  echo "with_accessibility_bus: no Xvfb, xdpyinfo, dbus-daemon or $launcher: skipped" >&2
  exit 77
fi
dir=$(mktemp -d) || exit 77
chmod 700 "$dir"
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2> /dev/null; done
  for pid in $pids; do wait "$pid" 2> /dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
# Waits up to 20 s for the whole first line a server writes once it is ready.
ready() {
  for _ in $(seq 200); do
    [ "$(wc -l < "$1" 2> /dev/null || echo 0)" -ge 1 ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 20 s until the X server answers (it names its display a little before, at times).
answers() {
  for _ in $(seq 200); do
    xdpyinfo -display "$1" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
dbus-daemon --session --nofork --print-address=4 4> "$dir/bus" 2> "$dir/bus.log" &
pids="$pids $!"
# The server must not reset when its last client leaves (the readiness check below is one): a
# program connecting during a reset is refused. Two servers starting at the same moment may go
# for one display, and one of them ends: only a server still running once its display answers is
# taken.
display=""
for attempt in 1 2 3 4 5; do
  rm -f "$dir/display"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3> "$dir/display" 2>> "$dir/xvfb.log" &
  xvfb=$!
  if ready "$dir/display" && answers ":$(head -n 1 "$dir/display")" && kill -0 "$xvfb" 2> /dev/null; then
    display=":$(head -n 1 "$dir/display")"
    pids="$pids $xvfb"
    break
  fi
  kill "$xvfb" 2> /dev/null
  wait "$xvfb" 2> /dev/null
  sleep "0.$attempt"
done
if [ -z "$display" ] || ! ready "$dir/bus"; then
  echo "with_accessibility_bus: the X server or the session bus did not start: skipped" >&2
  cat "$dir/xvfb.log" "$dir/bus.log" >&2
  exit 77
fi
bus="$(head -n 1 "$dir/bus")"
mkdir -p "$dir/runtime" && chmod 700 "$dir/runtime"
DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="$display" \
  "$launcher" --launch-immediately 2> "$dir/launcher.log" &
pids="$pids $!"
DISPLAY="$display" ORVANTA_TEST_ACCESSIBILITY_BUS="$bus" QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  echo "with_accessibility_bus: the program ended with $status on $display; the servers said:" >&2
  cat "$dir/xvfb.log" "$dir/bus.log" "$dir/launcher.log" >&2
fi
exit "$status"
