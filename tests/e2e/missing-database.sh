#!/usr/bin/env bash
# Without its database the program says so and ends with an error; the oracle never shows.
source "$(dirname "$0")/lib.sh" "$@"
rm -f "$WORK/app/Kivo.mdb"
start_program
box=$(wait_window "Kivo")
/usr/bin/import -window root "$ARTIFACTS/missing-database.png"
if xdotool search --onlyvisible --name "É só perguntar" >/dev/null 2>&1; then
    fail "the oracle window mapped"
fi
xdotool windowfocus --sync "$box"
xdotool key Return
wait_exit
[ "$EXIT_STATUS" -ne 0 ] || fail "the program ended with status 0"
[ ! -e "$WORK/app/Kivo.mdb" ] || fail "a database file was created"
grep -q "Kivo.mdb" "$WORK/kivo.log" && fail "the message went to the log, not to the user" || true
echo "1 passed, 0 failed"
