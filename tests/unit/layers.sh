#!/usr/bin/env bash
# Fails on an include that goes against the layers where the build cannot tell: a quoted include is
# found beside the including file before any include root, so "../windows/..." in the shell, or
# "editor/..." in src/main.cpp, would compile. Each include is resolved as the compiler finds it and
# judged by where it lands. Only the forms runtime and the phrase editor draw with Qt: nothing else
# includes a painter or a widget header, or paints itself.
# Usage: tests/unit/layers.sh SOURCE_ROOT QTWIDGETS_HEADERS, the folder of Qt Widgets' headers, which the
# build passes.
set -uo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
SRC=$ROOT/src
WIDGETS=${2:-}
faults=0

fault() {
    echo "$1: $2" >&2
    faults=$((faults + 1))
}

# The layer, or the window folder, that a file of src/ belongs to: store, shell, windows/oracle,
# windows (the registration and the names), editor, main (src/main.cpp)...
part_of() {
    local path=${1#"$SRC"/}
    case $path in
        windows/*/*) echo "${path%/*}" ;;
        */*) echo "${path%%/*}" ;;
        *) echo main ;;
    esac
}

# What each part may include besides itself. A window folder may include the window names; only
# the wizard reads the oracle's controls and opens the credits; the editor takes the desktop's seam
# from the forms runtime, and nothing else of it.
allowed() {
    case $1 in
        store | translations) echo "" ;;
        shell) echo "translations" ;;
        windows) echo "windows/oracle windows/wizard windows/credits shell store" ;;
        windows/oracle | windows/credits) echo "windows:FormNames.h shell store" ;;
        windows/wizard) echo "windows:FormNames.h windows/oracle windows/credits shell store" ;;
        editor) echo "store translations shell:WindowSystem.h" ;;
        main) echo "windows windows/oracle windows/wizard windows/credits shell" ;;
        *) echo "?" ;;
    esac
}

permits() {
    local from=$1 target=$2 to
    to=$(part_of "$target")
    [ "$to" = "$from" ] && return 0
    for entry in $(allowed "$from"); do
        [ "$entry" = "$to" ] && return 0
        [ "$entry" = "$to:${target##*/}" ] && return 0
    done
    return 1
}

while IFS= read -r -d '' file; do
    from=$(part_of "$file")
    dir=$(dirname "$file")
    while IFS= read -r line; do
        [[ $line =~ \"([^\"]*)\" ]] || continue
        included=${BASH_REMATCH[1]}
        case $included in
            */../* | ../* | */..) fault "${file#"$ROOT"/}" "includes \"$included\", which climbs out of its folder" ;;
        esac
        # Found beside the file first, then under an include root, which holds src/<layer>.
        if [ -f "$dir/$included" ]; then
            target=$(realpath -m "$dir/$included")
        elif [ -f "$SRC/$included" ]; then
            target=$(realpath -m "$SRC/$included")
        else
            continue # a generated file, such as a moc output
        fi
        case $target in
            "$SRC"/*) ;;
            *) fault "${file#"$ROOT"/}" "includes \"$included\", which lies outside src/" && continue ;;
        esac
        # Nothing outside the wizard includes it but the program's main and the registration.
        if [ "$(part_of "$target")" = windows/wizard ] && [ "$from" != windows/wizard ] &&
            [ "$file" != "$SRC/main.cpp" ] && [ "$file" != "$SRC/windows/Registration.cpp" ]; then
            fault "${file#"$ROOT"/}" "includes \"$included\": only main.cpp and windows/Registration.cpp include the wizard"
        elif ! permits "$from" "$target"; then
            fault "${file#"$ROOT"/}" "includes \"$included\": $from may not include $(part_of "$target")"
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

# The windows draw through the runtime alone, and the store and the catalogue not at all.
draws_with_qt() {
    case $1 in
        shell | editor) return 0 ;;
        *) return 1 ;;
    esac
}

if [ ! -f "$WIDGETS/QWidget" ]; then
    fault tests/unit/layers.sh "no widget header at \"$WIDGETS\": give Qt Widgets' include folder"
fi
while IFS= read -r -d '' file; do
    draws_with_qt "$(part_of "$file")" && continue
    while IFS= read -r line; do
        [[ $line =~ \<([^\>]*)\> ]] || continue
        included=${BASH_REMATCH[1]}
        if [[ ${included##*/} =~ ^[Qq][Pp]aint ]]; then
            fault "${file#"$ROOT"/}" "includes <$included>: only the runtime paints"
        elif [ -f "$WIDGETS/${included#QtWidgets/}" ]; then
            fault "${file#"$ROOT"/}" "includes <$included>, a widget header: the runtime's controls serve"
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file")
    while IFS= read -r hit; do
        fault "${file#"$ROOT"/}" "paints itself (line ${hit%%:*}): draw through the runtime's form"
    done < <(grep -nwE 'paintEvent|QPaintEvent' "$file")
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

# Includes of the other folders that resolve are judged above; these climb out wherever they are.
while IFS= read -r hit; do
    fault "${hit%%:*}" "includes a path that climbs out of its folder (${hit#*:})"
done < <(cd "$ROOT" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\./' \
    --include='*.cpp' --include='*.h' --include='*.c' tests bench fuzz tools)

# The shell knows no window, not even by its name.
while IFS= read -r hit; do
    fault "${hit%%:*}" "names a window of the program: ${hit#*:}"
done < <(cd "$ROOT" && grep -rnwE 'Form1|FrmConfig|Frmcarrega|frmAbout|formNames' src/shell)

if [ "$faults" -gt 0 ]; then
    echo "layers: $faults fault(s) against the layers" >&2
    exit 1
fi
echo "layers: every include goes the way of the layers, and only the runtime and the editor paint"
