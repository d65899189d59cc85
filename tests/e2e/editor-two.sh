#!/usr/bin/env bash
# Two phrase editors on one file, as a performer may leave one open while another copy edits it:
# the second adds a question after the second one and saves first. The first, which removed the
# first question, is told so: "Salvar como..." writes nothing, and "Mesclar e salvar" puts both
# edits into the file. Then the sqlite3 tool removes questions and compacts the file (VACUUM) while
# the first editor has rows it never read: Ctrl+End reads none of them by their old places, and the
# merge keeps the edit made meanwhile with every question the tool left.
# Usage: editor-two.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
build=$1
source "$(dirname "$0")/lib.sh" "$build/kivo" "$build/Kivo.mdb" "$2" "$3"
cp "$build/kivo-frases" "$WORK/app/kivo-frases"
db=$WORK/app/Kivo.mdb
# More questions than a page the editor reads at a time, so that most are never read.
sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
    INSERT INTO Pergs(Perg) SELECT 'Pergunta a mais ' || i FROM n"
questions() { sqlite3 "$db" "SELECT Perg FROM Pergs ORDER BY rowid"; }
first_before=$(questions | sed -n 1p)
second_before=$(questions | sed -n 2p)
count_before=$(questions | wc -l)
title="Kivo.mdb — Frases do Kivo"
# xdotool searches WM_NAME, where the title is Latin-1 and the dash a plain one.
found="Kivo.mdb - Frases do Kivo"

# Answers the editor's question about another program's change with KEY, taking a screenshot
# NAME first if given; then gives the keyboard back to the first editor.
answer() {
    local key=$1 name=${2:-} box
    box=$(wait_window "^Frases do Kivo$")
    sleep 0.3
    [ -n "$name" ] && shot_window "$box" "$name"
    xdotool key "$key"
    wait_gone "^Frases do Kivo$"
    xdotool windowfocus --sync "$first"
}

SECOND_PID=
trap '[ -n "$SECOND_PID" ] && kill "$SECOND_PID" 2>/dev/null; cleanup' EXIT
(cd "$WORK/app" && exec ./kivo-frases Kivo.mdb) >"$WORK/first.log" 2>&1 &
APP_PID=$!
first=$(wait_window "$found")
wait_focus "$first"
(cd "$WORK/app" && exec ./kivo-frases Kivo.mdb) >"$WORK/second.log" 2>&1 &
SECOND_PID=$!
second=
for _ in $(seq 100); do
    second=$(xdotool search --onlyvisible --name "$found" 2>/dev/null | grep -vx "$first" | head -n 1 || true)
    [ -n "$second" ] && break
    sleep 0.05
done
[ -n "$second" ] || fail "the second editor has no window"
wait_focus "$second"

# The second editor: a question after the second one, saved.
xdotool key Down Insert
xdotool type --delay 30 "Pergunta do segundo editor"
xdotool key Return ctrl+s
for _ in $(seq 40); do
    [ "$(questions | sed -n 3p)" = "Pergunta do segundo editor" ] && break
    sleep 0.05
done
[ "$(questions | sed -n 3p)" = "Pergunta do segundo editor" ] || fail "the second editor did not save: $(questions | sed -n 1,3p | paste -sd '|')"

# The first editor removes the first question, then tries "Salvar como..." into a new file.
xdotool windowfocus --sync "$first"
wait_focus "$first"
xdotool key Delete ctrl+shift+s
dialog=$(wait_window "Salvar frases como")
wait_focus "$dialog"
xdotool type --delay 20 "$WORK/Cópia.mdb"
xdotool key Return
# Escape keeps the edits; nothing is written anywhere.
answer Escape editor-two-changed
[ ! -e "$WORK/Cópia.mdb" ] || fail "\"Salvar como...\" wrote a file from a file another editor had changed"
[ "$(questions | sed -n 1p)" = "$first_before" ] || fail "the file lost its first question before any merge"

# Ctrl+S: told again; Enter takes the button it offers first, "Mesclar e salvar".
xdotool key ctrl+s
answer Return
merged() { [ "$(questions | sed -n 1,2p | paste -sd '|')" = "$second_before|Pergunta do segundo editor" ]; }
for _ in $(seq 40); do
    merged && break
    sleep 0.05
done
merged || fail "the merge left the questions as: $(questions | sed -n 1,3p | paste -sd '|')"
[ "$(questions | wc -l)" = "$count_before" ] || fail "the merge left $(questions | wc -l) questions, not $count_before"
[ "$(xdotool getwindowname "$first")" = "$title" ] || fail "the first editor still shows unsaved changes"
xdotool windowfocus --sync "$second"
xdotool key ctrl+q
for _ in $(seq 100); do
    kill -0 "$SECOND_PID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$SECOND_PID" 2>/dev/null && fail "the second editor did not end"
SECOND_PID=
sleep 0.3
shot_window "$first" editor-two-merged

# The first editor, on the file just merged, edits its first question; the sqlite3 tool then
# removes questions far below and compacts the file, which moves the rows the editor never read.
xdotool windowfocus --sync "$first"
wait_focus "$first"
xdotool key Home
xdotool type --delay 30 "Editada no primeiro"
xdotool key Return
sqlite3 "$db" "DELETE FROM Pergs WHERE Perg LIKE 'Pergunta a mais %0'; VACUUM"
left=$(questions | wc -l)
last=$(questions | tail -n 1)
xdotool key ctrl+End
answer Return editor-two-vacuum
for _ in $(seq 40); do
    [ "$(questions | sed -n 1p)" = "Editada no primeiro" ] && break
    sleep 0.05
done
[ "$(questions | sed -n 1p)" = "Editada no primeiro" ] || fail "the edit made before the VACUUM was not merged"
[ "$(questions | wc -l)" = "$left" ] || fail "the merge after the VACUUM left $(questions | wc -l) questions, not $left"
[ "$(questions | tail -n 1)" = "$last" ] || fail "the last question is now '$(questions | tail -n 1)', not '$last'"
xdotool key ctrl+q
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the first editor ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
