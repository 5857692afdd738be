#!/bin/bash
# Starts Xvfb on a display of its own and runs the field probe there; clicks
# into the field, types "abc", BackSpace and Shift+Left with xdotool. The
# probe must end with the text "ab" and the selection 1..2, and the screen
# read back must show the selected character in exchanged colours.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe field XI-Field-Probe "$probe"
sleep 0.3
read -r _ x y <<<"$marker_line"
xdotool mousemove "$x" "$y" click 1
sleep 0.2
xdotool type --delay 50 abc
xdotool key --delay 50 BackSpace shift+Left
for _ in $(seq 50); do
    kill -0 $probe_pid 2>/dev/null || break
    sleep 0.1
done
wait $probe_pid
last=$(grep '^text' "$work/out" | tail -n1)
if [ "$last" != "text ab 1 2" ]; then
    echo "expected: text ab 1 2"
    echo "got:      $last"
    cat "$work/out" "$work/probe.err"
    exit 1
fi
read -r _ selected plain < <(grep '^grab' "$work/out")
if [ -z "$selected" ] || [ "$selected" -le "$plain" ] || [ "$selected" -lt 20 ]; then
    echo "expected the selected cell mostly in the text colour: selected $selected, plain $plain"
    cat "$work/out"
    exit 1
fi
echo "ok: $last; grab $selected $plain"
