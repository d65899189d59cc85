# What the Windows and web builds share, sourced by scripts/windows.sh and scripts/web.sh: Qt and
# SQLite built once from Debian's own sources on a toolchain file and kept in a cache outside the
# tree, keyed by what makes their binaries: the source's version, the options and the toolchain's
# fingerprint (cmake/fingerprint: the compilers' versions and the flags it starts with), never the
# toolchain file's text, so that editing a comment there rebuilds nothing.
shopt -s inherit_errexit
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kivo

# The host's Qt, whose tools (moc, rcc, uic) a cross-built Qt runs.
qt_host=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
# Debian's own build options of SQLite, less extension loading, which the program never does; each
# build adds its optimisation and its locks.
sqlite_flags=(-fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
              -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
              -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
              -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1
              -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
              -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
              -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_OMIT_LOAD_EXTENSION)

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

# probe TOOLCHAIN: sets `fingerprint` to what CMake makes of the toolchain file, found in a fresh
# folder, so that an updated compiler is seen, and in one language, so that the user's does not
# count; `toolchain` is then the one of the cache's folders made after it.
probe() {
    local dir
    dir=$(mktemp -d)
    LC_ALL=C cmake -S "$root/cmake/fingerprint" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$1" >/dev/null
    toolchain=$1
    fingerprint=$(cat "$dir/fingerprint.txt")
    rm -rf "$dir"
}

# cached NAME VERSION PLATFORM SOURCE SOURCE_VERSION MAKER OPTION...: the cache's folder of NAME at
# VERSION for PLATFORM on the probed toolchain, made once from Debian's source package SOURCE by
# MAKER PREFIX SOURCE_DIR OPTION..., which installs into PREFIX and may work in PREFIX.build; prints
# the folder. PREFIX/key.txt keeps what the key was made of.
cached() {
    local name=$1 version=$2 platform=$3 source=$4 source_version=$5 maker=$6 key prefix
    shift 6
    key=$(printf '%s\n' "$source=$source_version" "$@" "${fingerprint:?no toolchain probed}")
    prefix="$cache/$name-$version-$platform-$(sha256sum <<<"$key" | cut -c1-12)"
    if [ ! -f "$prefix/.done" ]; then
        echo "Building $name $version for $platform into $prefix (once)" >&2
        # An interrupted build of the same options goes on where it stopped.
        rm -rf "$prefix"
        mkdir -p "$prefix.build"
        "$maker" "$prefix" "$(sources "$source" "$source_version")" "$@" >&2
        rm -rf "$prefix.build"
        echo "$key" >"$prefix/key.txt"
        touch "$prefix/.done"
    fi
    echo "$prefix"
}

# make_qt PREFIX SOURCE_DIR OPTION...: Qt's configure, build and install.
make_qt() {
    local prefix=$1 src=$2
    shift 2
    cmake -S "$src" -B "$prefix.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    cmake --build "$prefix.build" -j "$jobs"
    cmake --install "$prefix.build"
}

# make_sqlite PREFIX SOURCE_DIR FLAG...: SQLite's amalgamation, made once from Debian's source by its
# own makefile, compiled with FLAG... by the small project cmake/sqlite.
make_sqlite() {
    local prefix=$1 src=$2 amalgamation
    amalgamation=$(dirname "$src")/amalgamation
    shift 2
    if [ ! -f "$amalgamation/.done" ]; then
        rm -rf "$amalgamation" && mkdir -p "$amalgamation"
        # Full-text search version 5 joins the amalgamation only when configured in, as Debian does.
        (cd "$amalgamation" && "$src/configure" --quiet --enable-fts5 && make -s sqlite3.c)
        touch "$amalgamation/.done"
    fi
    cmake -S "$root/cmake/sqlite" -B "$prefix.build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DKIVO_SQLITE_AMALGAMATION="$amalgamation" -DKIVO_SQLITE_FLAGS="$(IFS=';' && echo "$*")"
    cmake --build "$prefix.build" -j "$jobs"
    cmake --install "$prefix.build"
}

# qt PLATFORM OPTION... and sqlite PLATFORM FLAG...: the cache's folders on the probed toolchain.
# Qt's source is at the version of the host's Qt, whose tools build it.
qt() {
    local platform=$1 package
    shift
    package=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    cached qt "${package%%+*}" "$platform" qt6-base "$package" make_qt "${qt_host[@]}" "$@"
}
sqlite() {
    local platform=$1 package
    shift
    package=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
    cached sqlite "$package" "$platform" sqlite3 "$package" make_sqlite "$@"
}

# configure_against BUILD_DIR PREFIXES CMAKE_ARGUMENT...: configures BUILD_DIR against the cache's
# folders PREFIXES; a build folder made against other ones forgets where it found them.
configure_against() {
    local dir=$1 prefixes=$2
    shift 2
    if [ "$(cat "$dir/cached-prefixes" 2>/dev/null)" != "$prefixes" ]; then
        rm -f "$dir/CMakeCache.txt"
        mkdir -p "$dir" && echo "$prefixes" >"$dir/cached-prefixes"
    fi
    cmake -S "$root" "$@" -B "$dir"
}
