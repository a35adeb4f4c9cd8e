#!/bin/sh
# Installs what is missing, then configures and builds the build trees:
# native, native with address and undefined-behaviour sanitizers, native with
# the thread sanitizer (only the threaded tests and what they load), win64,
# win32 and the fuzz targets. Incremental on later runs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build"

# A first run fills about 7 GB (every tree and the Wine prefix); a full disk
# shows up later only as compiler errors, so say so up front.
if [ ! -f "$BUILD/win32/build.ninja" ]; then
    mkdir -p "$BUILD"
    free_mb=$(df -Pk "$BUILD" | awk 'NR == 2 { print int($4 / 1024) }')
    if [ "$free_mb" -lt 8192 ]; then
        echo "[build] warning: $free_mb MB free under $BUILD; a first build needs about 8 GB" >&2
    fi
fi

"$ROOT/tools/setup.sh"

configure() {
    name=$1
    shift
    if [ ! -f "$BUILD/$name/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD/$name" -G Ninja "$@" >/dev/null
    fi
}

configure native
configure asan -DMORVA_SANITIZE=ON
configure tsan -DMORVA_SANITIZE=thread
configure win64 -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-x86_64-w64-mingw32.cmake"
configure win32 -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-w64-mingw32.cmake"
configure fuzz -DMORVA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

for tree in native asan tsan win64 win32 fuzz; do
    echo "[build] $tree"
    target=all
    [ "$tree" = tsan ] && target=morva_tsan_checks
    cmake --build "$BUILD/$tree" --target "$target" -- -k 0 | grep -Ev '^\[[0-9]+/[0-9]+\] ' || true
    # grep swallows ninja's exit code; check that the tree is complete.
    cmake --build "$BUILD/$tree" --target "$target" >/dev/null
done

# One CTest run over every tree.
cat >"$BUILD/CTestTestfile.cmake" <<CTEST
subdirs("native" "asan" "tsan" "win64" "win32" "fuzz")
CTEST
