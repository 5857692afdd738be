#!/bin/bash
# Starts Xvfb on a display of its own and runs the customise probe there,
# driving its sheet with xdotool: a click on the Commands tab, a drag of the
# list's check button (command 201) onto the end of Format, a drag of Edit's
# first button off every toolbar into the frame's client area, a click on
# OK. Edit must then show 201 to 203, Format its own four and 201 after
# them, drawn on the screen in the face colour; the sheet must be gone.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" points Customize
fail() {
    echo "$1"
    cat "$work/out" "$work/probe.err"
    exit 1
}
read -r _ tabx taby rowx rowy editx edity endx endy offx offy okx oky <<<"$marker_line"
[ -n "$oky" ] || fail "the probe reported no points"
drag() {
    xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) sleep 0.2 mousemove "$3" "$4" sleep 0.2 mouseup 1
    sleep 0.3
}
sleep 0.3
xdotool mousemove "$tabx" "$taby" sleep 0.2 click 1
sleep 0.3
drag "$rowx" "$rowy" "$endx" "$endy"
drag "$editx" "$edity" "$offx" "$offy"
xdotool mousemove "$okx" "$oky" sleep 0.2 click 1
for _ in $(seq 50); do
    read -r _ open edit format face <<<"$(grep '^state ' "$work/out" | tail -n1)"
    [ "$open" = 0 ] && break
    sleep 0.1
done
[ "$open" = 0 ] || fail "the sheet is still open after a click on OK"
sleep 0.5 # the repaint of the toolbars
read -r _ open edit format face <<<"$(grep '^state ' "$work/out" | tail -n1)"
[ "$edit" = "201,202,203" ] || fail "Edit shows $edit, not 201,202,203"
[ "$format" = "210,211,212,213,201" ] || fail "Format shows $format, not 210,211,212,213,201"
[ "$face" -ge 5 ] || fail "only $face of 9 screen pixels of the new button show the face colour"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
