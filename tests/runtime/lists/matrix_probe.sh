#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the matrix
# probe over a file database in the scratch folder. xdotool clicks the empty
# cell of row 2 and column record 20, types 7 and presses Tab: the database
# file, opened again after the probe ended, holds exactly one new cell
# record, with both foreign keys (2, 20) and the filter's fields (kind 1,
# slot 0) set and the value 7, and the screen shows dark pixels (the 7) in
# that cell, which showed none before. Exits 77 (skipped) when the X tools
# are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
mkdir "$work/db"
xvfb_run_probe RT-Main "$probe" "$work/db"
# The number of pixels of the rectangle darker than its background by more
# than 60.
dark_pixels() { /usr/bin/python3 "$pixels" dark "$1" $2; }
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ cx cy <<<"$(grep '^cell ' "$work/out")"
read -r _ rect <<<"$(grep '^rect ' "$work/out")"
[ -n "$cy" ] && [ -n "$rect" ] || fail "the probe did not report its places"
$screen "$work/before.xwd" || fail "no screen dump"
before=$(dark_pixels "$work/before.xwd" "$rect")
[ "${before:--1}" -eq 0 ] || fail "the empty cell shows $before dark pixels"
xdotool mousemove "$cx" "$cy" click 1
sleep 0.5
xdotool type --delay 50 7
sleep 0.3
xdotool key Tab
sleep 0.8
$screen "$work/after.xwd" || fail "no screen dump"
after=$(dark_pixels "$work/after.xwd" "$rect")
[ "${after:-0}" -gt 0 ] || fail "the cell shows no 7 after the write"

touch "$work/db/quit"
wait $probe_pid || fail "the probe ended with an error"
probe_pid=""
"$probe" check "$work/db" >"$work/check" 2>>"$work/probe.err" || fail "the database did not open again"
[ "$(grep -c '^cell ' "$work/check")" -eq 2 ] || fail "the cells are $(tr '\n' ';' <"$work/check"), not two"
grep -qx 'cell 1 10 1 0 5' "$work/check" || fail "the stored cell changed: $(cat "$work/check")"
grep -qx 'cell 2 20 1 0 7' "$work/check" || fail "no new cell 2 20 1 0 7: $(cat "$work/check")"
echo "ok: $(tr '\n' ';' <"$work/out") $(tr '\n' ';' <"$work/check")"
