#!/bin/sh
# Builds everything and shows the plug-in at work: each build is loaded in the
# project's test host, which prints what a host sees and renders to WAV.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build"

"$ROOT/tools/build.sh"
export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$BUILD/demo"
NOTES="0:60:100:0.5,0.5:64:100:0.5,1:67:100:1"

run() {
    label=$1 host=$2 plugin=$3 out=$4
    shift 4
    echo "== $label: $plugin"
    "$@" "$host" info "$plugin" | head -n 14
    "$@" "$host" render "$plugin" --notes "$NOTES" --out "$out"
    echo "   WAV: $out"
}

run native "$BUILD/native/vsthost" "$BUILD/native/Morva.so" "$BUILD/demo/native.wav"
wineserver -p </dev/null >/dev/null 2>&1 || true
run win64 "$BUILD/win64/vsthost.exe" "$BUILD/win64/Morva64.dll" "$BUILD/demo/win64.wav" wine
run win32 "$BUILD/win32/vsthost.exe" "$BUILD/win32/Morva32.dll" "$BUILD/demo/win32.wav" wine
wineserver -k >/dev/null 2>&1 || true
