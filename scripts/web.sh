#!/usr/bin/env bash
# The oracle in the browser, built on Debian: Debian's Emscripten, Qt for WebAssembly built from
# Debian's own qt6-base source with the host's Qt as its tools, SQLite from Debian's amalgamation,
# then Kivo, into a static folder. Qt and SQLite are built once and kept in the same cache as the
# Windows build's, keyed by their version, options and compiler.
#   scripts/web.sh deps               the Debian packages and the deb-src entry, only what is missing
#   scripts/web.sh [BUILD_DIR]        everything, then BUILD_DIR/index.html and what it loads
#   scripts/web.sh test BUILD_DIR     that, then the decimal reader's test under node and the road in
#                                     headless Chromium
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kivo
emscripten=/usr/share/emscripten
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

deps() {
    "$root/scripts/install-deps.sh" web
    # apt-get source needs the source indexes of the mirror and suites the binaries come from.
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/kivo-deb-src.sources >/dev/null
        "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    fi
}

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
# Debian's own build options of the library, less extension loading, which the program never
# does, and less its locks, since no thread is to be had.
sqlite_flags=(-Os -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
              -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
              -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
              -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1
              -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=0 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
              -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
              -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_OMIT_LOAD_EXTENSION)

# The cache key: the version, the options, and the compiler with its CMake platform.
key() {
    { printf '%s\n' "$@"; cat "$emscripten/cmake/Modules/Platform/Emscripten.cmake"; emcc --version; } |
        sha256sum | cut -c1-12
}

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

# sources NAME VERSION: Debian's source package NAME at VERSION, unpacked once under the cache;
# prints its folder.
sources() {
    local dir="$cache/src/$1-$2"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get source -qq "$1=$2" >&2)
        touch "$dir/.done"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

# cached NAME VERSION PACKAGE PACKAGE_VERSION MAKER OPTION...: the cache's folder of NAME at VERSION
# with those options, made once from Debian's source PACKAGE by MAKER PREFIX SOURCE OPTION..., which
# installs into PREFIX and may work in PREFIX.build; prints the folder.
cached() {
    local name=$1 version=$2 package=$3 package_version=$4 maker=$5 prefix
    shift 5
    prefix="$cache/$name-$version-wasm-$(key "$version" "$@")"
    if [ ! -f "$prefix/.done" ]; then
        echo "Building $name $version for WebAssembly into $prefix (once)" >&2
        # An interrupted build of the same options goes on where it stopped.
        rm -rf "$prefix"
        mkdir -p "$prefix.build"
        "$maker" "$prefix" "$(sources "$package" "$package_version")" "$@" >&2
        rm -rf "$prefix.build"
        touch "$prefix/.done"
    fi
    echo "$prefix"
}

make_qt() {
    local prefix=$1 src=$2
    shift 2
    cmake -S "$src" -B "$prefix.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$emscripten/cmake/Modules/Platform/Emscripten.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    cmake --build "$prefix.build" -j "$jobs"
    cmake --install "$prefix.build"
}

# SQLite's amalgamation, made from Debian's source by its own makefile, as a static library.
make_sqlite() {
    local prefix=$1 src=$2
    shift 2
    mkdir -p "$prefix/include" "$prefix/lib"
    # Full-text search version 5 joins the amalgamation only when configured in, as Debian does.
    (cd "$prefix.build" && "$src/configure" --quiet --enable-fts5 && make -s sqlite3.c)
    emcc "$@" -c "$prefix.build/sqlite3.c" -o "$prefix.build/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$prefix.build/sqlite3.o"
    cp "$prefix.build/sqlite3.h" "$prefix/include/"
}

# build DIR: the page's folder, DIR/index.html with the program and what it loads; the build tree
# lies in DIR/.build, which the page does not need.
build() {
    local dir=$1 qt sqlite
    emsdk
    local package sqlite_version
    # Qt's source at the version of the host's Qt, whose tools build it.
    package=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    qt=$(cached qt "${package%%+*}" qt6-base "$package" make_qt "${qt_options[@]}")
    sqlite_version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
    sqlite=$(cached sqlite "$sqlite_version" sqlite3 "$sqlite_version" make_sqlite "${sqlite_flags[@]}")
    # A build tree made against another Qt or SQLite forgets where it found them.
    if [ "$(cat "$dir/.build/web-prefixes" 2>/dev/null)" != "$qt $sqlite" ]; then
        rm -f "$dir/.build/CMakeCache.txt"
        mkdir -p "$dir/.build" && echo "$qt $sqlite" >"$dir/.build/web-prefixes"
    fi
    cmake -S "$root" -B "$dir/.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$emscripten/cmake/Modules/Platform/Emscripten.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DKIVO_BUILD_TESTS=OFF -DKIVO_WEB_PAGE="$(realpath -m "$dir")" \
        -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" \
        -DKIVO_QT_TRANSLATIONS=/usr/share/qt6/translations
    cmake --build "$dir/.build" -j "$jobs"
}

deps
case "${1:-}" in
deps) ;;
test)
    build "${2:-build-web}"
    node "${2:-build-web}/.build/test_decimal.js"
    timeout 600 node "$root/tests/web/road.mjs" "${2:-build-web}"
    ;;
*) build "${1:-build-web}" ;;
esac
