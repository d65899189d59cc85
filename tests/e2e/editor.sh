#!/usr/bin/env bash
# The phrase editor as a performer uses it before a show: a new question added, moved to the top
# and saved; the last question, far below the screen, removed; another phrase file opened from the
# command line; then the oracle, started afresh, spells the new question when the trick begins.
# Usage: editor.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
build=$1
source "$(dirname "$0")/lib.sh" "$build/kivo" "$build/Kivo.mdb" "$2" "$3"
cp "$build/kivo-frases" "$WORK/app/kivo-frases"
question="Quem vai ganhar o jogo de hoje"
# More questions than a page the editor reads at a time, so the last lies far off screen.
sqlite3 "$WORK/app/Kivo.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
    INSERT INTO Pergs(Perg) SELECT 'Pergunta a mais ' || i FROM n"

(cd "$WORK/app" && exec ./kivo-frases) >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
win=$(wait_window "Frases do Kivo")
wait_focus "$win"
xdotool key Insert
xdotool type --delay 30 "$question"
xdotool key Return ctrl+Up
sleep 0.3
[ "$(xdotool getwindowname "$win")" = "Kivo.mdb — Frases do Kivo*" ] || fail "the title does not show the unsaved change"
/usr/bin/import -window "$win" "$ARTIFACTS/editor-unsaved.png"
xdotool key ctrl+s
sleep 0.3
[ "$(xdotool getwindowname "$win")" = "Kivo.mdb — Frases do Kivo" ] || fail "the title still shows an unsaved change"
first=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1")
[ "$first" = "$question" ] || fail "the first question in the file is '$first'"
# Each key that changes tab, then Delete: a key that fails leaves Delete on the questions.
counts() { sqlite3 "$WORK/app/Kivo.mdb" "SELECT (SELECT count(*) FROM Pergs) || ' ' || (SELECT count(*) FROM Resps)"; }
read -r questions answers < <(counts)
xdotool key ctrl+shift+Tab Delete ctrl+Prior ctrl+Next Delete ctrl+Tab ctrl+s
sleep 0.3
[ "$(counts)" = "$questions $((answers - 2))" ] || fail "the tab keys: questions and answers are now $(counts)"
# Delete acts on the row the cursor shows after Ctrl+End: the last of the file, not the one left.
last_two() { sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid DESC LIMIT 2" | tac | paste -sd '|'; }
before=$(last_two)
xdotool key Down ctrl+End Delete ctrl+s
sleep 0.5
[ "$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT count(*) FROM Pergs")" = "$((questions - 1))" ] || fail "Ctrl+End, Delete: $(counts)"
[ "$(last_two | cut -d '|' -f 2)" = "${before%%|*}" ] || fail "Ctrl+End, Delete left the last questions as '$(last_two)', were '$before'"
shot_window "$win" editor-end
xdotool key ctrl+q
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the editor ended with status $EXIT_STATUS"

# kivo-frases FILE opens that file, from wherever it is started, and saves into it.
mkdir -p "$WORK/Outra pasta"
cp "$KIVO_DB" "$WORK/Outra pasta/Ensaio.mdb"
beside=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT count(*) FROM Pergs")
given=$(sqlite3 "$WORK/Outra pasta/Ensaio.mdb" "SELECT count(*) FROM Pergs")
(cd / && exec "$WORK/app/kivo-frases" "$WORK/Outra pasta/Ensaio.mdb") >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
# xdotool finds a window by its WM_NAME, Latin-1, where the dash is a hyphen.
win=$(wait_window "Ensaio.mdb - Frases do Kivo")
wait_focus "$win"
xdotool key Delete ctrl+s
sleep 0.5
[ "$(sqlite3 "$WORK/Outra pasta/Ensaio.mdb" "SELECT count(*) FROM Pergs")" = "$((given - 1))" ] || fail "the file given was not saved"
[ "$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT count(*) FROM Pergs")" = "$beside" ] || fail "the file beside the program changed"
xdotool key ctrl+q
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the editor on a given file ended with status $EXIT_STATUS"

# Under LANG=C the older WM_NAME, which X types STRING, holds the title in Latin-1: "ç" and "õ" in a
# byte each, and "—", which Latin-1 lacks, as "-"; _NET_WM_NAME keeps the title in UTF-8.
cp "$KIVO_DB" "$WORK/Canções.mdb"
(cd / && exec env LANG=C LC_ALL=C "$WORK/app/kivo-frases" "$WORK/Canções.mdb") >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
win=$(wait_window "Canções.mdb - Frases do Kivo")
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
bytes() { xprop -id "$win" -notype -f "$1" 8x ' $0+' "$1" | cut -d ' ' -f 2- | tr -d ' ,' | sed 's/0x//g'; }
latin=$(printf 'Can\347\365es.mdb - Frases do Kivo')
[ "$(bytes WM_NAME)" = "$(hex "$latin")" ] || fail "WM_NAME under LANG=C holds the bytes $(bytes WM_NAME), not Latin-1's $(hex "$latin")"
[ "$(bytes _NET_WM_NAME)" = "$(hex "Canções.mdb — Frases do Kivo")" ] || fail "_NET_WM_NAME under LANG=C is not the title in UTF-8"
xprop -id "$win" WM_NAME | grep -q '^WM_NAME(STRING) = ' || fail "WM_NAME is not typed STRING: $(xprop -id "$win" WM_NAME)"
wait_focus "$win"
xdotool key ctrl+q
wait_exit

# The oracle on a file, with ";" and eight secret keys typed: the box spelled, as NAME.png.
spell() {
    local name=$1
    start_program
    local oracle
    oracle=$(wait_window "É só perguntar que eu adivinho")
    xdotool windowfocus --sync "$oracle"
    click_at "$oracle" 3000 5580
    xdotool type --delay 40 ";abcdefgh"
    sleep 0.3
    shot "$oracle" "$name" 120 5400 6135 375
    "$XCLOSE" "$oracle"
    wait_exit
}

spell box-edited
# The same file made the expert's way, with the sqlite3 tool, and the file as shipped.
cp "$KIVO_DB" "$WORK/app/Kivo.mdb"
sqlite3 "$WORK/app/Kivo.mdb" "UPDATE Pergs SET Perg = '$question' WHERE rowid = (SELECT min(rowid) FROM Pergs)"
spell box-expected
cp "$KIVO_DB" "$WORK/app/Kivo.mdb"
spell box-shipped
[ "$(pixels_differ box-edited box-expected)" -lt 20 ] || fail "the box did not spell the new question"
[ "$(pixels_differ box-edited box-shipped)" -gt 50 ] || fail "the box spells the shipped question"
echo "1 passed, 0 failed"
