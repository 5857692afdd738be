#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the browser
# probe over a file database in the scratch folder. xdotool clicks the
# Caller's button, which opens the browser window by its statement; the
# record list shows no record. Then it clicks the value cell of column A in
# the column list, types 20, presses Tab and clicks the search button: the
# record list shows exactly the records with A = 20 (2 and 4, as sqlite3
# answers over the same rows), and the first cell of its first row on the
# screen holds text (pixels that stand out) where the list was blank before. Exits 77 (skipped) when the X
# tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3 sqlite3"
. "$(dirname "$0")/../../../xvfb_start.sh"
mkdir "$work/db"
xvfb_run_probe RT-Main "$probe" "$work/db"
# The number of pixels of the rectangle that differ from its most common
# luminance by more than 60 (text on a plain or a highlighted row).
dark_pixels() { /usr/bin/python3 "$pixels" standout "$1" $2; }
wait_line() {
    for _ in $(seq 60); do
        grep -q "$1" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}
grep -q '^error' "$work/out" && fail "the caller reported errors"
read -r _ ox oy <<<"$(grep '^open ' "$work/out")"
[ -n "$oy" ] || fail "no button place"
xdotool mousemove "$ox" "$oy" click 1
wait_line '^opened' || fail "the browser window did not open"
wait_line '^rows' || fail "the record list reported no rows"
[ "$(grep '^rows' "$work/out" | tail -n1)" = "rows" ] || fail "the record list shows records before a search"
read -r _ vx vy <<<"$(grep '^value ' "$work/out")"
read -r _ sx sy <<<"$(grep '^search ' "$work/out")"
sleep 0.3
$screen "$work/before.xwd" || fail "no screen dump"
xdotool mousemove "$vx" "$vy" click 1
sleep 0.5
xdotool type --delay 50 20
sleep 0.3
xdotool key Tab
sleep 0.3
xdotool mousemove "$sx" "$sy" click 1
expected="rows $(sqlite3 :memory: 'CREATE TABLE t(id, a, b); INSERT INTO t VALUES (1,50,100),(2,20,500),(3,40,300),(4,20,200),(5,30,400); SELECT id FROM t WHERE a = 20 ORDER BY id;' | tr '\n' ' ' | sed 's/ $//')"
for _ in $(seq 50); do
    [ "$(grep '^rows' "$work/out" | tail -n1)" = "$expected" ] && break
    sleep 0.1
done
[ "$(grep '^rows' "$work/out" | tail -n1)" = "$expected" ] ||
    fail "after the search the list shows '$(grep '^rows' "$work/out" | tail -n1)', not '$expected'"
wait_line '^firstrow ' || fail "no place of the first row"
read -r _ rect <<<"$(grep '^firstrow ' "$work/out" | tail -n1)"
sleep 0.5
$screen "$work/after.xwd" || fail "no screen dump"
before=$(dark_pixels "$work/before.xwd" "$rect")
after=$(dark_pixels "$work/after.xwd" "$rect")
[ "$after" -gt $((before + 20)) ] || fail "the first row shows no text after the search ($before, then $after pixels stand out)"
touch "$work/db/quit"
wait $probe_pid || fail "the probe ended with an error"
probe_pid=""
echo "ok: $(tr '\n' ';' <"$work/out")"
