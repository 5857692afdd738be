#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the designer
# probe: xdotool double-clicks the detail item, clicks into its second
# column and types "X", then clicks the Query Open item. The detail line's
# column 1 must end in "X" (the edit was written back when the current line
# changed) and the current item's background must show yellow. A grab of the
# window goes to the path of the second argument. Exits 77 (skipped) when
# the X tools are missing or Xvfb does not start.
probe="$1"
shot="$2"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
wait_line() {
    for _ in $(seq 100); do
        grep -q "^$1" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}
xvfb_start_probe --wm places "Report Writer" "$probe" "$shot"
read -r _ dx dy qx qy <<<"$marker_line"
[ -n "$qy" ] || fail "no places reported"
xdotool mousemove --sync "$dx" "$dy" click --repeat 2 --delay 100 1
wait_line column || fail "the detail line's editor did not open"
read -r _ cx cy <<<"$(grep -m1 '^column' "$work/out")"
sleep 0.3
xdotool mousemove --sync "$cx" "$cy" click 1
sleep 0.3
xdotool type --delay 60 X
sleep 0.3
xdotool mousemove --sync "$qx" "$qy" click 1
wait_line result || fail "no result"
read -r _ yellow text <<<"$(grep -m1 '^result' "$work/out")"
[[ "$text" == *X ]] || fail "column 1 reads '$text', not ending in X"
[ "$yellow" -gt 20 ] || fail "the current item shows $yellow yellow pixels"
wait $probe_pid || fail "the probe failed"
[ -s "$shot" ] || fail "no screenshot"
echo "ok: column 1 '$text', $yellow yellow pixels, screenshot $shot"
