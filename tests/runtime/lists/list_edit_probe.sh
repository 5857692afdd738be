#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the list editing
# probe over a file database in the scratch folder. xdotool Ctrl-clicks the
# Id cells (a column that selects rows) of records 2 and 5: exactly those two
# are marked. Then it clicks the Name cell of record 3, selects its text
# (Home, Shift+End), types "abc", presses Tab and Down: the screen shows
# the new text in that cell (its dark pixels end further left than those of
# "Row 3" did), and the database file, opened again after the probe ended,
# holds "abc" in record 3. Then it clicks the Name cell of record 5, clicks
# into the form field below the list (which shows that record's Name),
# types "Year 2018" there and clicks the Name cell of record 3: the typed
# name is stored on record 5 before the list moves, and the other names
# stay as they were. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
mkdir "$work/db"
xvfb_run_probe RT-Main "$probe" "$work/db"
# Waits for the last line that begins with the first word to be the text.
wait_last() {
    for _ in $(seq 50); do
        [ "$(grep "^$1" "$work/out" | tail -n1)" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_marked() { wait_last marked "$1"; }
wait_current() { wait_last current "$1"; }
# The rightmost column of the rectangle that holds a pixel darker than the
# rectangle's background by more than 60; -1 when none does.
last_dark() { /usr/bin/python3 "$pixels" lastdark "$1" $2; }
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ nx ny <<<"$(grep '^name3 ' "$work/out")"
read -r _ rect <<<"$(grep '^rect3 ' "$work/out")"
read -r _ x2 y2 <<<"$(grep '^id2 ' "$work/out")"
read -r _ x5 y5 <<<"$(grep '^id5 ' "$work/out")"
read -r _ fx fy <<<"$(grep '^field ' "$work/out")"
[ -n "$ny" ] && [ -n "$rect" ] && [ -n "$y2" ] && [ -n "$y5" ] && [ -n "$fy" ] ||
    fail "the probe did not report its places"
wait_marked "marked" || fail "records are marked before any click"

xdotool mousemove "$x2" "$y2" keydown ctrl click 1 keyup ctrl
sleep 0.3
xdotool mousemove "$x5" "$y5" keydown ctrl click 1 keyup ctrl
wait_marked "marked 2 5" || fail "two Ctrl-clicks leave $(grep '^marked' "$work/out" | tail -n1), not marked 2 5"

$screen "$work/before.xwd" || fail "no screen dump"
before=$(last_dark "$work/before.xwd" "$rect")
[ "${before:--1}" -ge 0 ] || fail "the Name cell of record 3 shows no text"
xdotool mousemove "$nx" "$ny" click 1
sleep 0.5
xdotool key Home shift+End
xdotool type --delay 50 abc
sleep 0.3
xdotool key Tab
sleep 0.3
xdotool key Down
sleep 0.8
$screen "$work/after.xwd" || fail "no screen dump"
after=$(last_dark "$work/after.xwd" "$rect")
[ "${after:--1}" -ge 0 ] && [ "$after" -lt "$before" ] ||
    fail "the cell's text ends at x $after, \"Row 3\" ended at $before: the new text is not drawn"

xdotool mousemove "$nx" "$y5" click 1
wait_current "current 4" || fail "a click on record 5 leaves $(grep '^current' "$work/out" | tail -n1)"
sleep 0.3
xdotool mousemove "$fx" "$fy" click 1
sleep 0.5
xdotool key Home shift+End
xdotool type --delay 50 "Year 2018"
sleep 0.3
xdotool mousemove "$nx" "$ny" click 1
wait_current "current 2" || fail "a click on record 3 leaves $(grep '^current' "$work/out" | tail -n1)"
sleep 0.3

touch "$work/db/quit"
wait $probe_pid || fail "the probe ended with an error"
probe_pid=""
"$probe" check "$work/db" >"$work/check" 2>>"$work/probe.err" || fail "the database did not open again"
grep -qx 'record 3 abc 0' "$work/check" || grep -qx 'record 3 abc 1' "$work/check" ||
    fail "record 3 holds $(grep '^record 3 ' "$work/check"), not abc"
grep -q '^record 5 Year 2018 ' "$work/check" ||
    fail "record 5 holds $(grep '^record 5 ' "$work/check"), not the name typed into the form"
for id in 1 2 4 6; do
    grep -q "^record $id Row $id " "$work/check" || fail "record $id changed: $(cat "$work/check")"
done
echo "ok: $(tr '\n' ';' <"$work/out") $(tr '\n' ';' <"$work/check")"
