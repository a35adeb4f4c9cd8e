#!/bin/sh
# Installs everything the builds and tests need, idempotently.
# Debian 12, run as root. Third-party sources are fetched into build/deps and
# never committed.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/build/deps"
export DEBIAN_FRONTEND=noninteractive

log() { echo "[setup] $*"; }

PACKAGES="build-essential cmake ninja-build pkg-config dpkg-dev
 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
 wine wine64 wine32:i386 xvfb xauth fonts-liberation
 libpng-dev zlib1g-dev googletest libgtest-dev libz-mingw-w64-dev
 clang libclang-rt-14-dev clang-format valgrind"

missing_packages() {
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    if [ -z "$(missing_packages)" ]; then
        log "packages present"
        return
    fi
    if ! dpkg --print-foreign-architectures | grep -q i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    # shellcheck disable=SC2046
    apt-get install -y -qq --no-install-recommends $(missing_packages) >/dev/null
    log "packages installed"
}

add_source_entry() {
    f=/etc/apt/sources.list.d/morva-deb-src.sources
    if [ -f "$f" ]; then return; fi
    cat >"$f" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
}

# $1 = mingw triplet, $2 = install folder
build_libpng() {
    triplet=$1 prefix=$2
    if [ -f "$prefix/lib/libpng16.a" ] || [ -f "$prefix/lib/libpng.a" ]; then return; fi
    src=$(find "$DEPS/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    bdir="$DEPS/build/libpng-$triplet"
    rm -rf "$bdir"
    cmake -S "$src" -B "$bdir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$triplet.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="/usr/$triplet" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
    cmake --build "$bdir" >/dev/null
    cmake --install "$bdir" >/dev/null
    log "libpng built for $triplet"
}

build_gtest() {
    triplet=$1 prefix=$2
    if [ -f "$prefix/lib/libgtest.a" ]; then return; fi
    bdir="$DEPS/build/gtest-$triplet"
    rm -rf "$bdir"
    cmake -S /usr/src/googletest -B "$bdir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$triplet.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=ON >/dev/null
    cmake --build "$bdir" >/dev/null
    cmake --install "$bdir" >/dev/null
    log "googletest built for $triplet"
}

fetch_libpng_source() {
    if find "$DEPS/src" -maxdepth 1 -type d -name 'libpng1.6-*' 2>/dev/null | grep -q .; then return; fi
    mkdir -p "$DEPS/src"
    (cd "$DEPS/src" && apt-get source -qq libpng1.6 >/dev/null 2>&1)
    log "libpng source fetched"
}

make_wine_prefix() {
    prefix="$ROOT/build/wine"
    if [ -f "$prefix/.morva-ready" ]; then return; fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i </dev/null >/dev/null 2>&1 || true
    for font in "Arial" "Microsoft Sans Serif"; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "Liberation Sans" /f \
            </dev/null >/dev/null 2>&1
    done
    wineserver -w || true
    touch "$prefix/.morva-ready"
    log "wine prefix ready"
}

install_packages
add_source_entry
fetch_libpng_source
for t in x86_64-w64-mingw32 i686-w64-mingw32; do
    build_libpng "$t" "$DEPS/$t"
    build_gtest "$t" "$DEPS/$t"
done
make_wine_prefix
log "done"
