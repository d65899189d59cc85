#!/usr/bin/env bash
# The portable Windows zip, built on Debian: MinGW-w64, Qt cross-built from Debian's own qt6-base
# source with the host's Qt as its tools, SQLite from Debian's amalgamation, then Kivo and CPack.
# Qt and SQLite are built once and kept in a cache outside the tree, keyed by their version, options
# and compiler (scripts/lib.sh), so a second run reuses them. The compilers are the toolchain file's,
# cmake/mingw-w64.cmake, and Kivo's build is CMakePresets.json's `windows`.
#   scripts/windows.sh deps           the Debian packages and the deb-src entry, only what is missing
#   scripts/windows.sh [BUILD_DIR]    everything, then BUILD_DIR/Kivo-<version>-win64.zip
#   scripts/windows.sh test BUILD_DIR LINUX_TESTS   that, then its tests under wine
set -euo pipefail
source "$(dirname "$0")/lib.sh"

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
# SQLite with its locks, as Debian builds it: the oracle checks the phrase file in the background.
sqlite_windows=(-O2 "${sqlite_flags[@]}" -DSQLITE_THREADSAFE=1)

# The drive Z: of wine holds the host's files.
windows_path() { echo "Z:${1//\//\\}"; }

# wine_prefix QT_DLLS: a wine prefix of its own in a temporary folder, for the phrase file's builder
# and the tests; the programs find Qt's DLLs and MinGW's runtime, where the toolchain's compiler
# has it, through WINEPATH.
wine_prefix() {
    local compiler path dll file
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER=\([^ ]*\).*/\1/p' <<<"$fingerprint")
    path=$(windows_path "$1")
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        file=$(realpath -m "$("$compiler" -print-file-name="$dll")")
        [ -f "$file" ] || { echo "windows.sh: $compiler has no $dll" >&2 && exit 1; }
        path+=";$(windows_path "$(dirname "$file")")"
    done
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEPATH=$path WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
    env -u DISPLAY wineboot -i
}

# build DIR [HOST_TESTS]: Kivo.exe, kivo-frases.exe, the tests and DIR/Kivo-<version>-win64.zip.
# HOST_TESTS, the Linux build's tests folder, lends its X tools to the road under wine.
build() {
    local dir=$1 host=${2:-} qt sqlite
    probe "$root/cmake/mingw-w64.cmake"
    qt=$(qt mingw "${qt_options[@]}")
    sqlite=$(sqlite mingw "${sqlite_windows[@]}")
    configure_against "$dir" "$qt $sqlite" --preset windows -DCMAKE_PREFIX_PATH="$qt;$sqlite" \
        ${host:+-DKIVO_HOST_TOOLS="$host"}
    wine_prefix "$qt/bin"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && cpack -G ZIP)
}

"$root/scripts/install-deps.sh" windows
case "${1:-}" in
deps) ;;
test)
    # The unit and ui suites under wine, headless, and the road on a private X display.
    build "${2:-build-windows}" "${3:?the tests folder of the Linux build}"
    cd "${2:-build-windows}" && ctest --output-on-failure -j "$jobs" -L 'unit|ui|e2e'
    ;;
*) build "${1:-build-windows}" ;;
esac
