#!/bin/bash
# Starts Xvfb on a display of its own and runs the tree probe there.
# xdotool clicks node 3's expand box, presses Down twice and turns the wheel
# down once over the tree. Then node 3's five children must stand right
# below it (node 4 five row heights lower), the current node two rows below
# where the click left it, the offset one row further, and on the screen
# the current row framed in black, node 3's box showing only the minus bar
# and the collapsed node 4's box the plus.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails instead.
probe="$1"
probe_title=XI-Tree-Probe
. "$(dirname "$0")/../probe_start.sh"
read -r _ bx by <<<"$(grep '^box ' "$work/out")"
[ -n "$by" ] || fail "the probe did not report node 3's box"
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ expanded top4 row ctop cchild crow offset framed minus plus <<<"$(grep '^state ' "$work/out" | tail -n1)"
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
wait_state '[ -n "$row" ]' || fail "no state reported"
before=$top4
xdotool mousemove "$bx" "$by" click 1
wait_state '[ "$expanded" = 1 ]' || fail "node 3 did not expand"
[ $((top4 - before)) = $((5 * row)) ] || fail "node 4 moved from $before to $top4, rows of $row"
clicked=$crow
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Down Down
wait_state '[ -n "$clicked" ] && [ "$crow" -ge 0 ] && [ $((crow - clicked)) = $((2 * row)) ]' ||
    fail "the current row went from $clicked to $crow, rows of $row"
start=$offset
xdotool mousemove "$bx" "$((by + 40))" click 5
wait_state '[ $((offset - start)) = "$row" ]' || fail "the wheel moved the offset from $start to $offset"
sleep 0.3
wait_state '[ "$framed" = 1 ] && [ "$minus" = 1 ] && [ "$plus" = 1 ]' ||
    fail "on the screen: current row framed $framed, node 3 minus only $minus, node 4 plus $plus"
probe_done
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
