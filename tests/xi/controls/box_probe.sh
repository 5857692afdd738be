#!/bin/bash
# Starts Xvfb on a display of its own and runs the layout box probe there;
# clicks the check box, presses Alt+O and widens the window with xdotool.
# The check box must then be checked and show its check mark on the screen
# (set by the window's own select handler), the push button selected once, the
# fields' right edges must move right by what the window grew, and on the
# screen the line's two rows must differ from the background across the
# window while the rows just above and below it are background.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe ready XI-Box-Probe "$probe"
sleep 0.5
read -r _ cx cy <<<"$(grep '^check ' "$work/out")"
[ -n "$cy" ] || fail "no check box reported"
read -r _ _ _ r0 r1 width _ _ _ mark0 <<<"$(grep '^state ' "$work/out" | tail -n1)"
[ -n "$width" ] || fail "no state reported"
# Waits up to five seconds for a state line whose fields make the test
# (an arithmetic expression over checked, selects, nwidth) true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ checked selects n0 n1 nwidth unlike like linew mark <<<"$(grep '^state ' "$work/out" | tail -n1)"
        (($1)) && return 0
        sleep 0.1
    done
    return 1
}
xdotool mousemove "$cx" "$cy" click 1
wait_state "checked == 1" || fail "the check box is not checked"
wait_state "mark > mark0 + 8" || fail "the check box shows no check mark ($mark0 dark pixels before, $mark after)"
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" alt+o
wait_state "selects >= 1" || fail "the button was not selected"
xdotool windowsize "$window" $((width + 100)) 320
wait_state "nwidth > width" || fail "the window did not grow"
sleep 0.5 # a selection more, if one were to come, and the repaint
wait_state "nwidth > width"
[ "$checked" = 1 ] || fail "the check box is no longer checked"
[ "$selects" = 1 ] || fail "the button was selected $selects times"
grew=$((nwidth - width))
[ $((n0 - r0)) = "$grew" ] && [ $((n1 - r1)) = "$grew" ] ||
    fail "fields' right edges $r0 $r1 -> $n0 $n1 while the window grew by $grew"
[ "$linew" -ge "$nwidth" ] || fail "the line is $linew wide in a client area of $nwidth"
[ "$unlike" = $((2 * linew)) ] || fail "the line's rows show $unlike of $((2 * linew)) pixels"
[ "$like" = $((2 * linew)) ] || fail "the rows around the line hold $like of $((2 * linew)) background pixels"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
