#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the drag probe:
# xdotool presses the first window's drag area, moves to the second
# window's button and releases there. The button's drop actions must see
# the two dragged rows (the first named Ann). Then the same drag goes onto
# the button of a second program (the probe started as "peer"), through the
# X server's drag protocol. Exits 77 (skipped) when the X tools are missing
# or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $xvfb $probe_pid $peer_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
export QN_PROBE_DONE="$work/done"
sleep 0.5
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Main
wait_line() {
    for _ in $(seq 100); do
        grep -q "$1" "$2" && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
read -r _ sx sy <<<"$(grep '^source ' "$work/out")"
read -r _ tx ty <<<"$(grep '^target ' "$work/out")"
[ -n "$sy" ] && [ -n "$ty" ] || fail "the probe did not report its points"
# Drags from the drag area to the point: in steps, as a hand does, resting
# over the target before the release.
drag_to() {
    xdotool mousemove "$sx" "$sy" mousedown 1
    sleep 0.3
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((sx + ($1 - sx) * i / 8)) $((sy + ($2 - sy) * i / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mouseup 1
}
drag_to "$tx" "$ty"
wait_line '^drag ended' "$work/out" || fail "the drag did not end"
grep -qx 'dropped 2 Ann' "$work/out" || fail "the button's drop actions did not get the two rows"

# The same drag onto the button of a second program.
"$probe" peer >"$work/peer" 2>"$work/peer.err" &
peer_pid=$!
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"RT-Peer"' && grep -q '^ready' "$work/peer" && break
    sleep 0.1
done
grep -q '^ready' "$work/peer" || fail "the second program did not come up: $(cat "$work/peer" "$work/peer.err")"
sleep 0.5
read -r _ px py <<<"$(grep '^target ' "$work/peer")"
drag_to "$px" "$py"
wait_line '^dropped' "$work/peer" || fail "the second program's button got no drop: $(cat "$work/peer")"
grep -qx 'dropped 2 Ann' "$work/peer" || fail "the second program got $(grep '^dropped' "$work/peer")"
touch "$QN_PROBE_DONE"
wait "$peer_pid"
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe ended with $status"
echo "ok: $(tr '\n' ';' <"$work/out") peer: $(tr '\n' ';' <"$work/peer")"
