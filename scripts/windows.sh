#!/usr/bin/env bash
# The portable Windows zip, built on Debian: MinGW-w64, Qt cross-built from Debian's own qt6-base
# source with the host's Qt as its tools, SQLite from Debian's amalgamation, then Kivo and CPack.
# Qt and SQLite are built once and kept in a cache outside the tree, keyed by their version and
# options, so a second run reuses them.
#   scripts/windows.sh deps           the Debian packages and the deb-src entry, only what is missing
#   scripts/windows.sh [BUILD_DIR]    everything, then BUILD_DIR/Kivo-<version>-win64.zip
#   scripts/windows.sh test BUILD_DIR LINUX_TESTS   that, then its tests under wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kivo
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

deps() {
    local packages=(mingw-w64 wine wine64 dpkg-dev ninja-build tcl zip unzip xvfb xauth xdotool imagemagick icoutils)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    local updated=
    # apt-get source needs the source indexes of the mirror and suites the binaries come from.
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/kivo-deb-src.sources >/dev/null
        "${apt[@]}" update -qq
        updated=1
    fi
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    [ -n "$updated" ] || "${apt[@]}" update -qq
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# Only what the program uses: Core, Gui, Widgets and Test, the windows platform and the offscreen
# one of the tests (which draws with FreeType), PNG and Fusion built in; the bundled zlib, libpng,
# freetype, harfbuzz and pcre2 of Qt's own source.
# Debian's source leaves out the non-free tablet header, so tablet events are off. Qt does not
# infer two switches: without OpenGL its dynamic loading is off, and without Direct2D the
# DirectWrite font database (GDI's, the default, serves).
qt_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
            -DQT_QMAKE_TARGET_MKSPEC=win32-g++
            -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
            -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
            -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_direct2d=OFF
            -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_style_windowsvista=OFF
            -DFEATURE_dynamicgl=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF
            -DFEATURE_androiddeployqt=OFF
            -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
            -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF)
# Debian's own build options of the library, less extension loading, which the program never does.
sqlite_flags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
              -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
              -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
              -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1
              -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
              -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
              -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_OMIT_LOAD_EXTENSION)

# The cache key: the version, the options, the toolchain file and the compiler.
key() {
    { printf '%s\n' "$@"; cat "$root/cmake/mingw-w64.cmake"; x86_64-w64-mingw32-g++-posix --version; } |
        sha256sum | cut -c1-12
}

# sources NAME VERSION: Debian's source package NAME at the VERSION installed here (so Qt's source
# matches the host's Qt tools), unpacked once under the cache; prints its folder.
sources() {
    local dir="$cache/src/$1-$2"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get source -qq "$1=$2" >&2)
        touch "$dir/.done"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

qt() {
    local package version src prefix
    package=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    version=${package%%+*}
    prefix="$cache/qt-$version-mingw-$(key "$version" "${qt_options[@]}")"
    if [ ! -f "$prefix/.done" ]; then
        src=$(sources qt6-base "$package")
        echo "Building Qt $version for Windows into $prefix (once)" >&2
        # An interrupted build of the same options goes on where it stopped.
        rm -rf "$prefix"
        cmake -S "$src" -B "$prefix.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >&2
        cmake --build "$prefix.build" -j "$jobs" >&2
        cmake --install "$prefix.build" >&2
        rm -rf "$prefix.build"
        touch "$prefix/.done"
    fi
    echo "$prefix"
}

# SQLite's amalgamation, made from Debian's source by its own makefile, as a static library.
sqlite() {
    local version src prefix
    version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
    prefix="$cache/sqlite-$version-mingw-$(key "$version" "${sqlite_flags[@]}")"
    if [ ! -f "$prefix/.done" ]; then
        src=$(sources sqlite3 "$version")
        echo "Building SQLite $version for Windows into $prefix (once)" >&2
        rm -rf "$prefix" "$prefix.build" && mkdir -p "$prefix.build" "$prefix/include" "$prefix/lib"
        # Full-text search version 5 joins the amalgamation only when configured in, as Debian does.
        (cd "$prefix.build" && "$src/configure" --quiet --enable-fts5 >&2 && make -s sqlite3.c >&2)
        x86_64-w64-mingw32-gcc-posix "${sqlite_flags[@]}" -c "$prefix.build/sqlite3.c" -o "$prefix.build/sqlite3.o"
        x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$prefix.build/sqlite3.o"
        cp "$prefix.build/sqlite3.h" "$prefix/include/"
        rm -rf "$prefix.build"
        touch "$prefix/.done"
    fi
    echo "$prefix"
}

# The drive Z: of wine holds the host's files.
windows_path() { echo "Z:${1//\//\\}"; }

# A wine prefix of its own in a temporary folder, for the phrase file's builder and the tests; the
# programs find Qt's and MinGW's DLLs through WINEPATH.
wine_prefix() {
    local qt=$1 runtime
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
    env -u DISPLAY wineboot -i
    runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    export WINEPATH="$(windows_path "$qt");$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"
}

# build DIR [HOST_TESTS]: Kivo.exe, kivo-frases.exe, the tests and DIR/Kivo-<version>-win64.zip.
# HOST_TESTS, the Linux build's tests folder, lends its X tools to the road under wine.
build() {
    local dir=$1 host=${2:-} qt sqlite
    qt=$(qt)
    sqlite=$(sqlite)
    wine_prefix "$qt/bin"
    # A build folder made against another Qt or SQLite forgets where it found them.
    if [ "$(cat "$dir/windows-prefixes" 2>/dev/null)" != "$qt $sqlite" ]; then
        rm -f "$dir/CMakeCache.txt"
        mkdir -p "$dir" && echo "$qt $sqlite" >"$dir/windows-prefixes"
    fi
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt;$sqlite" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DKIVO_QT_TRANSLATIONS=/usr/share/qt6/translations \
        ${host:+-DKIVO_HOST_TOOLS="$host"}
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && cpack -G ZIP)
}

deps
case "${1:-}" in
deps) ;;
test)
    # The unit and ui suites under wine, headless, and the road on a private X display.
    build "${2:-build-windows}" "${3:?the tests folder of the Linux build}"
    cd "${2:-build-windows}" && ctest --output-on-failure -j "$jobs" -L 'unit|ui|e2e'
    ;;
*) build "${1:-build-windows}" ;;
esac
