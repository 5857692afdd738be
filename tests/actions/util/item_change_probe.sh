#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the item-change
# probe: xdotool types "2" and Enter into the command field, and the focus
# must be in the field numbered 2; then ".2" and Enter, and the second tab
# must be selected, its tab row showing other pixels than before. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../../runtime/windows/actions/xwd_pixels.py"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
wait_line() { xvfb_wait_out -x "$1"; }
# The colours along the tab row.
tab_row() {
    xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
    local out=""
    for x in $(seq "$tx0" 6 "$tx1"); do
        out="$out $(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" "$x" "$ty")"
    done
    echo "$out"
}
sleep 0.5
read -r _ cx cy <<<"$(grep '^cmd ' "$work/out")"
read -r _ ty tx0 tx1 <<<"$(grep '^tabs ' "$work/out")"
wait_line "tab 31" || fail "the first tab is not selected at the start"
xdotool mousemove "$cx" "$cy" click 1
sleep 0.3
xdotool type --delay 50 "2"
xdotool key Return
wait_line "focus 12" || fail "the focus did not move to the field numbered 2"
before=$(tab_row)
xdotool mousemove "$cx" "$cy" click 1
sleep 0.3
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 50 ".2"
xdotool key Return
wait_line "tab 32" || fail "the second tab was not selected"
sleep 0.3
after=$(tab_row)
[ "$before" != "$after" ] || fail "the tab row looks the same after the second tab was selected"

echo "ok: $(tr '\n' ';' <"$work/out")"
