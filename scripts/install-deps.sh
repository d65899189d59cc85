#!/usr/bin/env bash
# Installs the Debian packages that building and running need, and only those missing; with `test`,
# also the test bench: the private displays, their window managers, the tools that drive and look at
# the program, Clang for clang-tidy and the fuzzer, and valgrind, which counts the benchmarks'
# instructions.
# With `web`, what the browser's build and its road need: Emscripten, the tools that unpack and make
# Debian's sources, and Chromium; with `windows`, what the Windows build and its tests need: MinGW-w64,
# wine, those tools, and the private display with the tools that look at it. Both also add Debian's
# source indexes to apt's sources when none are there.
# Usage: scripts/install-deps.sh [test|web|windows]
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-translations-l10n libgl-dev libsqlite3-dev libx11-dev
          libxcb1-dev fonts-liberation)
if [ "${1:-}" = test ]; then
    packages+=(sqlite3 xvfb xauth xdotool x11-utils imagemagick desktop-file-utils python3-gi x11-xkb-utils xclip
               clang-14 libclang-rt-14-dev clang-tidy-14 valgrind
               openbox icewm xfwm4 metacity dbus-x11 mutter xwayland dbus-daemon)
    # KDE's window manager with its own title bars, which it leaves off without their plugin.
    packages+=(kwin-x11 kwin-style-breeze)
    # xrandr, which lays out the monitors of the two-monitor test.
    packages+=(x11-xserver-utils)
fi
if [ "${1:-}" = web ]; then
    packages+=(emscripten dpkg-dev ninja-build tcl chromium nodejs)
fi
if [ "${1:-}" = windows ]; then
    packages+=(mingw-w64 wine wine64 dpkg-dev ninja-build tcl zip unzip xvfb xauth xdotool imagemagick icoutils)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
updated=
# apt-get source, which fetches the sources of the Windows and web builds' Qt and SQLite, needs the
# source indexes of the mirror and suites the binaries come from.
entry=/etc/apt/sources.list.d/kivo-deb-src.sources
if { [ "${1:-}" = web ] || [ "${1:-}" = windows ]; } &&
    ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding Debian's source indexes (deb-src) to apt's sources: $entry"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$entry" >/dev/null
    "${apt[@]}" update -qq
    updated=1
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
[ -n "$updated" ] || "${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
