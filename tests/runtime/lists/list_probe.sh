#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the list probe:
# xdotool clicks a row, presses Page Down twice and turns the wheel one step
# down. The first shown record must have moved down by the two pages and
# then by the wheel's rows, and the rows' area must show text (rows of pixels
# darker than its background). The screen is grabbed into the scratch folder
# for the check. Exits 77 (skipped) when the X tools are missing or Xvfb does
# not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
# Waits for the first shown record to be the Id.
wait_first() {
    for _ in $(seq 50); do
        [ "$(grep '^first ' "$work/out" | tail -n1)" = "first $1" ] && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ cx cy <<<"$(grep '^cell ' "$work/out")"
read -r _ rl rt rr rb <<<"$(grep '^rows ' "$work/out")"
read -r _ page <<<"$(grep '^page ' "$work/out")"
read -r _ wheel <<<"$(grep '^wheel ' "$work/out")"
[ -n "$cy" ] && [ -n "$rb" ] && [ "${page:-0}" -gt 0 ] || fail "the probe did not report its places"
wait_first 1 || fail "the list does not start at its first record"

# The rows show text: grabbed, then the rows' area has bands of dark pixels.
$screen "$work/screen.xwd" || fail "no screen dump"
bands=$(/usr/bin/python3 "$pixels" textrows "$work/screen.xwd" "$rl" "$rt" "$rr" "$rb")
[ "${bands:-0}" -ge 3 ] || fail "the rows' area shows $bands bands of text, not the rows"

xdotool mousemove "$cx" "$cy" click 1
sleep 0.3
xdotool key Next
sleep 0.3
xdotool key Next
expected=$((1 + 2 * page))
wait_first "$expected" || fail "two Page Downs show $(grep '^first ' "$work/out" | tail -n1), not first $expected"
xdotool mousemove "$cx" "$cy" click 5
expected=$((expected + wheel))
wait_first "$expected" || fail "the wheel shows $(grep '^first ' "$work/out" | tail -n1), not first $expected"
echo "ok: $(tr '\n' ';' <"$work/out")"
