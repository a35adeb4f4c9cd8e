#!/bin/sh
# Builds everything and runs every test: native, sanitizers, and the Windows
# builds under Wine on a private Xvfb display. CTest's summary comes last.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build"

"$ROOT/tools/build.sh"

export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export MORVA_SETTINGS_DIR="$BUILD/test-settings"
# A real message box would wait for a person; tests script their answers.
export MORVA_MSGBOX=stderr

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"

cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# A persistent Wine server keeps each test run from waiting for Wine's services.
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may already run
wineboot -i </dev/null >/dev/null 2>&1 || true

status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" "$@" || status=$?
cleanup >/dev/null 2>&1
trap - EXIT INT TERM
exit "$status"
