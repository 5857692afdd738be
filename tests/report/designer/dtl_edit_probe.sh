#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the column
# editor probe: xdotool right-clicks the first of two columns and chooses
# "&Insert Column" by its mnemonic, types into the new column (which must
# have the focus) and double-clicks it. The probe must then show the new
# column between the two, holding the typed text, as the one with the
# focus, and the column dialog open. A grab of the window goes to the path
# of the second argument. Exits 77 (skipped) when the X tools are missing
# or Xvfb does not start.
probe="$1"
shot="$2"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe --wm places "Column Editor Probe" "$probe" "$shot"
read -r _ x y <<<"$marker_line"
[ -n "$y" ] || fail "no place reported"
# A first click makes the window active.
xdotool mousemove --sync "$x" "$y" click 1
sleep 0.3
xdotool click 3
sleep 0.5
xdotool key i
for _ in $(seq 50); do
    grep -q '^inserted' "$work/out" && break
    sleep 0.1
done
read -r _ nx ny <<<"$(grep -m1 '^inserted' "$work/out")"
[ -n "$ny" ] || fail "no column inserted"
sleep 0.3
xdotool type --delay 50 "abc"
sleep 0.3
xdotool mousemove --sync "$nx" "$ny" click --repeat 2 --delay 80 1
for _ in $(seq 150); do
    grep -q '^result' "$work/out" && break
    sleep 0.1
done
line=$(grep -m1 '^result' "$work/out") || fail "no result"
wait $probe_pid || fail "no dialog opened: $line"
[ "$line" = "result columns first|abc|second focus 1 dialog Column Editor" ] || fail "after the steps: $line"
[ -s "$shot" ] || fail "no screenshot"
echo "ok: ${line#result }, screenshot $shot"
