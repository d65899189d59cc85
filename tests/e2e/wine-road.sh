#!/usr/bin/env bash
# The Windows program under wine on a private X display, from its zip unpacked into a folder whose
# name has accents and a space: the trick with real keys and the answer it uncovers; the hidden
# entry, "Negrito" ticked by a click and "Sim"; the credits and their OK; keys typed into the
# oracle afterwards; the program's end; then the phrase editor on the same file, a question added,
# moved to the top, text files of Windows' programs imported, and saved; and the loading window's
# gauge. Before all that, what the zip holds: the guide and the programs' dressing.
# Usage: wine-road.sh ZIP ARTIFACTS_DIR XCLOSE TEST_WIZARD OBJDUMP NM
zip=$1
test_wizard=$4
objdump=$5
nm=$6
source "$(dirname "$0")/lib.sh" /dev/null "" "$2" "$3"

# A wine prefix of its own, booted on this display: wine's desktop process serves every program of
# a prefix with the display it was started on, and the headless tests have none.
export WINEPREFIX="$WORK/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT
wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wine did not boot: $(cat "$WORK/wineboot.log")"

ORACLE="É só perguntar que eu adivinho"
question="Quem vai ganhar o jogo de hoje"
app="$WORK/João/Área de Trabalho/Kivo"
mkdir -p "$(dirname "$app")"
unzip -q "$zip" -d "$(dirname "$app")"
mv "$(dirname "$app")/$(basename "$zip" .zip)" "$app"
for f in Kivo.exe kivo-frases.exe Kivo.mdb LEIA-ME.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [ -f "$app/$f" ] || fail "$f is not in the zip"
done
# The guide, as Notepad shows it right: UTF-8 with its mark, and Windows' line ends only.
guide="$app/LEIA-ME.txt"
cmp -s "$guide" "$(dirname "$0")/../../packaging/LEIA-ME.txt" || fail "the zip's LEIA-ME.txt is not packaging/LEIA-ME.txt"
[ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "LEIA-ME.txt does not start with the UTF-8 mark"
[ "$(grep -c $'\r$' "$guide")" -eq "$(wc -l <"$guide")" ] || fail "LEIA-ME.txt has lines without Windows' line end"
for exe in Kivo.exe kivo-frases.exe; do
    [[ $("$objdump" -p "$app/$exe") == *"(Windows GUI)"* ]] || fail "$exe is not a GUI program"
    [[ $(strings -e l "$app/$exe") == *Velmora* ]] || fail "$exe carries no version information"
    [[ $("$nm" "$app/$exe" 2>&1) == *"no symbols"* ]] || fail "$exe is not stripped"
    [[ $(strings "$app/$exe") == *"<dpiAwareness"*PerMonitorV2* ]] || fail "$exe carries no manifest"
    wrestool -x --type=14 "$app/$exe" -o "$WORK/icon.ico"
    sizes=$(icotool -l "$WORK/icon.ico" | sed 's/.*--width=\([0-9]*\).*/\1/' | sort -n | xargs)
    [ "$sizes" = "16 24 32 48 256" ] || fail "$exe has icons of $sizes px"
done

start_program() {
    (cd "$app" && exec env "$@" wine Kivo.exe) >"$WORK/kivo.log" 2>&1 &
    APP_PID=$!
}

# 1. The trick, and the oracle kept off the task bar by its hidden owner.
start_program
oracle=$(wait_window "$ORACLE")
[[ $(xprop -id "$oracle" _NET_WM_STATE) == *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
    fail "the oracle is on the task bar: $(xprop -id "$oracle" _NET_WM_STATE)"
xdotool windowfocus --sync "$oracle"
click_at "$oracle" 3000 5580
perform_trick "$oracle"

# 2. The hidden entry, "Negrito" ticked by a click, the pages walked, "Sim".
wizard=$(open_wizard "$oracle")
[[ $(xprop -id "$wizard" _NET_WM_STATE) != *SKIP_TASKBAR* ]] || fail "the wizard is kept off the task bar"
sleep 0.3
shot_window "$wizard" wizard-page1
tick_bold_to_last_page "$wizard"
shot_window "$wizard" wizard-page4
save_wizard "$wizard"

# 3. The credits and their OK; the look saved into the file in the accented folder.
credits=$(wait_window "CRÉDITOS")
[ "$(sqlite3 "$app/Kivo.mdb" "SELECT lbl1bold FROM Config")" = "-1" ] || fail "the wizard did not save into $app"
sleep 2 # the opening sequence plays
shot_window "$credits" credits
# "OK" shows once the opening sequence has played, later on a loaded machine: clicked again, as
# a person would, until the window goes.
for _ in $(seq 20); do
    click_at "$credits" $((5160 + 457)) $((5280 + 202))
    sleep 0.5
    xdotool search --onlyvisible --name "CRÉDITOS" >/dev/null 2>&1 || break
done
wait_gone "CRÉDITOS"
# The oracle has the keyboard again, as its owner is never shown to take it.
xdotool type --delay 40 "abc"
sleep 0.3
shot "$oracle" box-typed 120 5400 6135 375
[ "$(pixels_differ box-empty box-typed)" -gt 50 ] || fail "the keys typed after the credits did not reach the oracle"
shot_window "$oracle" oracle-after
"$XCLOSE" "$oracle"
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "Kivo.exe ended with status $EXIT_STATUS"

# 4. The phrase editor on the same file.
(cd "$app" && exec wine kivo-frases.exe) >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
editor=$(wait_window "Frases do Kivo")
xdotool windowfocus --sync "$editor"
xdotool key Insert
xdotool type --delay 30 "$question"
xdotool key Return ctrl+Up
sleep 0.3
/usr/bin/import -window "$editor" "$ARTIFACTS/editor.png"
# Notepad's "Unicode" and its older "ANSI", each chosen in Windows' own file dialog.
printf '\xff\xfe' >"$app/perguntas-unicode.txt"
printf 'Você já viu um cometa?\r\nQual é a cor do coração?\r\n' | iconv -f UTF-8 -t UTF-16LE >>"$app/perguntas-unicode.txt"
printf 'Será que chove amanhã?\r\n' | iconv -f UTF-8 -t WINDOWS-1252 >"$app/perguntas-ansi.txt"
for file in perguntas-unicode.txt perguntas-ansi.txt; do
    xdotool windowfocus --sync "$editor"
    xdotool key --delay 300 alt+a i
    dialog=$(wait_window "Importar frases")
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 "$file"
    xdotool key Return
    wait_gone "Importar frases"
done
sleep 0.3
/usr/bin/import -window "$editor" "$ARTIFACTS/editor-imported.png"
xdotool windowfocus --sync "$editor"
xdotool key ctrl+s
sleep 0.5
first=$(sqlite3 "$app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1")
[ "$first" = "$question" ] || fail "the editor did not save the question: the first one is '$first'"
for imported in "Você já viu um cometa?" "Qual é a cor do coração?" "Será que chove amanhã?"; do
    [ "$(sqlite3 "$app/Kivo.mdb" "SELECT count(*) FROM Pergs WHERE Perg = '$imported'")" = 1 ] ||
        fail "'$imported' was not imported as written: $(sqlite3 "$app/Kivo.mdb" "SELECT Perg FROM Pergs LIMIT 4")"
done
# The recent files, where the README says the editor keeps them.
[[ $(wine reg query 'HKCU\Software\Kivo\Frases do Kivo' /v arquivosRecentes 2>&1) == *Kivo.mdb* ]] ||
    fail "the recent files are not under HKEY_CURRENT_USER\\Software\\Kivo\\Frases do Kivo"
# Windows has no quit key of its own: the window closes with Alt+F4.
xdotool key alt+F4
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "kivo-frases.exe ended with status $EXIT_STATUS"

# 5. The loading window's gauge in the highlight while the wizard is active. Under wine that
# window leaves the display before anything it draws reaches it, so the gauge's own test reads what
# it draws, on Windows' platform with its palette.
(cd "$(dirname "$test_wizard")" && exec env WINEQT_FORCE_STDERR_LOGGING=1 wine "$(basename "$test_wizard")" \
    theGaugeCountsInTheHighlightWhileTheWizardIsActive) >"$WORK/gauge.log" 2>&1 ||
    fail "the loading window's gauge is not drawn in the highlight: $(grep -A1 FAIL "$WORK/gauge.log")"
echo "1 passed, 0 failed"
