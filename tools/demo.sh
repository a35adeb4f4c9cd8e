#!/bin/sh
# Builds everything and shows the plug-in at work: each build is loaded in the
# project's test host, which prints what a host sees and renders a short
# phrase (tools/demo/phrase.mid: chords over a bass line, a filter sweep, the
# modulation wheel and a pitch bend; tools/demo/make_phrase.py writes it) to
# a WAV file per build in build/demo/.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build"

"$ROOT/tools/build.sh"
export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$BUILD/demo"
PHRASE="$ROOT/tools/demo/phrase.mid"

run() {
    label=$1 host=$2 plugin=$3 out=$4
    shift 4
    echo "== $label: $plugin"
    "$@" "$host" info "$plugin" | head -n 14
    "$@" "$host" render "$plugin" --midi "$PHRASE" --pcm16 --out "$out"
    echo "   WAV: $out"
}

run native "$BUILD/native/vsthost" "$BUILD/native/Morva.so" "$BUILD/demo/native.wav"
wineserver -p </dev/null >/dev/null 2>&1 || true
run win64 "$BUILD/win64/vsthost.exe" "$BUILD/win64/Morva64.dll" "$BUILD/demo/win64.wav" wine
run win32 "$BUILD/win32/vsthost.exe" "$BUILD/win32/Morva32.dll" "$BUILD/demo/win32.wav" wine
wineserver -k >/dev/null 2>&1 || true
echo "The phrase as each build plays it: $BUILD/demo/native.wav, win64.wav and win32.wav"
