#!/usr/bin/env bash
# The oracle in the browser, built on Debian: Debian's Emscripten, Qt for WebAssembly built from
# Debian's own qt6-base source with the host's Qt as its tools, SQLite from Debian's amalgamation,
# then Kivo, into a static folder. Qt and SQLite are built once and kept in the same cache as the
# Windows build's, keyed by their version, options and compiler (scripts/lib.sh); Kivo's build is
# CMakePresets.json's `web`.
#   scripts/web.sh deps               the Debian packages and the deb-src entry, only what is missing
#   scripts/web.sh [BUILD_DIR]        everything, then BUILD_DIR/index.html and what it loads
#   scripts/web.sh test BUILD_DIR     that, then the decimal reader's test under node and the road in
#                                     headless Chromium
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Only what the program uses: Core, Gui and Widgets, with the OpenGL module that the browser's
# platform draws its windows through, PNG and Fusion built in; no threads, which the browser gives
# only to a page isolated from other origins.
qt_options=(-DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
            -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten -DFEATURE_thread=OFF
            -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
            -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF
            -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
            -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_sessionmanager=OFF
            -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
            -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF)
# SQLite without its locks, since no thread is to be had.
sqlite_web=(-Os "${sqlite_flags[@]}" -DSQLITE_THREADSAFE=0)

# emcc runs the acorn parser of Debian's node modules.
export NODE_PATH=/usr/share/nodejs
# Qt's configure asks an Emscripten SDK for the compiler's version: a folder whose .emscripten
# names its root, where emcc is, stands in for one.
emsdk() {
    export EMSDK="$cache/emsdk"
    if [ ! -x "$EMSDK/emcc" ]; then
        mkdir -p "$EMSDK"
        echo "EMSCRIPTEN_ROOT = '.'" >"$EMSDK/.emscripten"
        ln -sf /usr/bin/emcc "$EMSDK/emcc"
    fi
}

# build DIR: the page's folder, DIR/index.html with the program and what it loads; the build tree
# lies in DIR/.build, which the page does not need.
build() {
    local dir=$1 qt sqlite
    emsdk
    probe /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    qt=$(qt wasm "${qt_options[@]}")
    sqlite=$(sqlite wasm "${sqlite_web[@]}")
    configure_against "$dir/.build" "$qt $sqlite" --preset web -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DKIVO_WEB_PAGE="$(realpath -m "$dir")" -DSQLite3_INCLUDE_DIR="$sqlite/include" \
        -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a"
    cmake --build "$dir/.build" -j "$jobs"
}

"$root/scripts/install-deps.sh" web
case "${1:-}" in
deps) ;;
test)
    build "${2:-build-web}"
    node "${2:-build-web}/.build/test_decimal.js"
    timeout 600 node "$root/tests/web/road.mjs" "${2:-build-web}"
    ;;
*) build "${1:-build-web}" ;;
esac
