#!/usr/bin/env bash
# Closing the last window ends the program with status 0.
source "$(dirname "$0")/lib.sh" "$@"
start_program
win=$(wait_window "É só perguntar que eu adivinho")
"$XCLOSE" "$win"
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
