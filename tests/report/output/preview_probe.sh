#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the preview
# probe twice. First run: while the report waits at its 100th line,
# xdotool clicks Scroll Lock off, pages up twice and down once in the
# vertical scroll bar, presses Page Up and Page Down and turns the wheel
# once; each must move the view (the view stops following the
# end); then the run finishes: "Report Finished.", the header strip shows
# the header's text, and the screen is grabbed. Second run: Cancel is
# clicked after the first 40 lines; the run ends there with "Report
# Cancelled.". Exits 77 (skipped) when the X tools are missing or Xvfb does
# not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
# The last state line's position and follow flag.
state() {
    read -r _ position following <<<"$(grep '^state ' "$work/out" | tail -n1)"
}
# Waits up to five seconds for the test over position and following.
wait_state() {
    for _ in $(seq 50); do
        state
        [ -n "$following" ] && (($1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_line() {
    for _ in $(seq 100); do
        grep -q "^$1" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}

# ---- First run: scroll while the report runs, then let it finish.
xvfb_start_probe --wm paused RW-Main "$probe" run "$work/go"
read -r _ lx ly cx cy bx by <<<"$(grep '^places ' "$work/out")"
[ -n "$by" ] || fail "no places reported"
wait_state "following == 1" || fail "the view does not follow the report at first"
xdotool mousemove --sync "$lx" "$ly" click 1
wait_state "following == 0" || fail "Scroll Lock did not turn off"
# Two pages up and one down through the scroll bar's trough, above and
# below its thumb.
read -r _ vx vtop vbottom <<<"$(grep '^bar ' "$work/out")"
for _ in 1 2; do
    sleep 0.6 # not a double click
    before=$position
    xdotool mousemove --sync "$vx" $((vtop + 25)) click 1
    wait_state "position < before" || fail "Page Up did not move (at $position)"
done
sleep 0.6
before=$position
xdotool mousemove --sync "$vx" $((vbottom - 25)) click 1
wait_state "position > before" || fail "Page Down did not move (at $position)"
# The page keys, with the focus on Scroll Lock since its click.
before=$position
xdotool key Prior
wait_state "position < before" || fail "the Page Up key did not move (at $position)"
before=$position
xdotool key Next
wait_state "position > before" || fail "the Page Down key did not move (at $position)"
second=$position
xdotool mousemove --sync "$bx" "$by" click 5
wait_state "position > second" || fail "the wheel did not move (at $position)"
touch "$work/go"
wait_line done || fail "the run did not finish"
grep -qx 'status Report Finished.' "$work/out" || fail "the status is not 'Report Finished.'"
grep -qx 'stored 200' "$work/out" || fail "not every line was spooled"
read -r _ text strip <<<"$(grep '^header ' "$work/out")"
[ -n "$strip" ] && [ "$strip" -gt 0 ] || fail "no header strip"
[ "$text" -gt 20 ] || fail "the header strip shows no text ($text of $strip pixels)"
xwd -root -silent >"$work/preview.xwd" || fail "no screenshot"
[ -s "$work/preview.xwd" ] || fail "an empty screenshot"
wait "$probe_pid" || fail "the first run ended with $?"
first_run=$(tr '\n' ';' <"$work/out" | grep -o 'header[^;]*;stored[^;]*;status[^;]*')

# ---- Second run: Cancel after the first 40 lines.
xvfb_start_probe paused RW-Main "$probe" cancel "$work/go"
read -r _ lx ly cx cy bx by <<<"$(grep '^places ' "$work/out")"
xdotool mousemove --sync "$cx" "$cy" click 1
wait_line done || fail "the cancelled run did not end"
grep -qx 'status Report Cancelled.' "$work/out" || fail "the status is not 'Report Cancelled.'"
grep -qx 'stored 40' "$work/out" || fail "the run did not stop at the 40th line"
wait "$probe_pid" || fail "the second run ended with $?"
echo "ok: $first_run; $(grep -E '^(stored|status)' "$work/out" | tr '\n' ';')"
