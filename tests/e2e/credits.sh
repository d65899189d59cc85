#!/usr/bin/env bash
# The credits under a compositing manager (KIVO_DESKTOP), opened three times from the wizard: once
# the opening sequence has played, the screen shows the window's whole picture, read from the root
# window, where the manager composes what is seen, against the window's own; OK ends them at the
# first click.
source "$(dirname "$0")/lib.sh" "$@"
start_program
oracle=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$oracle"
for run in 1 2 3; do
    wizard=$(open_wizard "$oracle")
    tick_bold_to_last_page "$wizard"
    save_wizard "$wizard"
    credits=$(wait_window "CRÉDITOS")
    wait_gone "Bem Vindo ao Config do Velmora KIVO"
    sleep 3 # the opening sequence plays, and the manager has long had time to show its end
    read -r x y w h < <("$XWIN" client "$credits")
    timeout 10 /usr/bin/import -window root -crop "${w}x$h+$x+$y" +repage "$ARTIFACTS/screen-$run.png"
    shot_window "$credits" own-$run
    differ=$(pixels_differ screen-$run own-$run)
    [ "$differ" -le 50 ] || fail "opening $run: the screen shows another picture than the credits' own ($differ pixels differ)"
    click_at "$credits" $((5160 + 457)) $((5280 + 202)) # "OK", once
    wait_gone "CRÉDITOS"
done
"$XCLOSE" "$oracle"
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
