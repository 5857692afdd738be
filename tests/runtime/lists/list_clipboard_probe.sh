#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the list
# clipboard probe over a file database in the scratch folder. The copy
# command on the A and B cells of three rows puts text on the X clipboard
# that xclip reads and Python's csv reader (tab delimiter) splits into those
# three rows; text with CR LF line ends put with xclip and the paste command
# fill the same cells (the database file, opened again after the probe
# ended, holds them). A click on B's heading sorts the rows by B and the
# heading's pixels turn from the unsorted bitmap's red to the ascending
# bitmap's green. Exits 77 (skipped) when the X tools are missing or Xvfb
# does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool xclip openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
mkdir "$work/db"
xvfb_run_probe RT-Main "$probe" "$work/db"
wait_line() { xvfb_wait_out -x "$1"; }
# How many pixels of the rectangle are mostly of the colour channel
# (0 red, 1 green, 2 blue).
count_colour() { /usr/bin/python3 "$pixels" channel "$1" "$2" $3; }
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ head <<<"$(grep '^head ' "$work/out")"
[ -n "$head" ] || fail "the probe did not report B's heading"
wait_line "order 1 2 3 4 5" || fail "the rows do not start in key order"

touch "$work/db/copy"
wait_line copied || fail "the copy command did not run"
xclip -o -selection clipboard >"$work/clip" 2>>"$work/probe.err" || fail "xclip read no clipboard text"
rows=$(/usr/bin/python3 -c '
import csv, sys
print(";".join(",".join(r) for r in csv.reader(open(sys.argv[1], newline=""), delimiter="\t")))' "$work/clip")
[ "$rows" = "10,50;20,40;30,30" ] || fail "the clipboard holds the rows $rows"

printf '7\t8\r\n9\t10\r\n11\t12\r\n' | xclip -i -selection clipboard
sleep 0.3
touch "$work/db/paste"
wait_line pasted || fail "the paste command did not run"

$screen "$work/before.xwd" || fail "no screen dump"
red=$(count_colour "$work/before.xwd" 0 "$head")
[ "$red" -gt 20 ] || fail "B's heading shows $red red pixels of the unsorted bitmap"
read -r left top right bottom <<<"$head"
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
wait_line "order 1 2 5 3 4" || fail "the click left $(grep '^order' "$work/out" | tail -n1), not sorted by B"
sleep 0.5
$screen "$work/after.xwd" || fail "no screen dump"
green=$(count_colour "$work/after.xwd" 1 "$head")
red_after=$(count_colour "$work/after.xwd" 0 "$head")
[ "$green" -gt 20 ] && [ "$red_after" -lt "$red" ] ||
    fail "after the click B's heading shows $green green and $red_after red pixels (red before: $red)"

touch "$work/db/quit"
wait $probe_pid || fail "the probe ended with an error"
probe_pid=""
"$probe" check "$work/db" >"$work/check" 2>>"$work/probe.err" || fail "the database did not open again"
expected="record 1 7 8;record 2 9 10;record 3 11 12;record 4 40 20;record 5 50 10;"
[ "$(tr '\n' ';' <"$work/check")" = "$expected" ] || fail "the database holds $(tr '\n' ';' <"$work/check")"
echo "ok: $(tr '\n' ';' <"$work/out") $(tr '\n' ';' <"$work/check")"
