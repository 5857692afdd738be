#!/bin/bash
# Starts Xvfb on a display of its own and runs the list probe there: clicks a
# cell of the list (it takes the focus), presses Page Down, then turns the
# wheel down over the list with xdotool. The list's first shown record must
# move down after each.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe cell XI-Itf-List-Main "$probe"
sleep 0.3
read -r _ x y <<<"$marker_line"
first() { grep '^first' "$work/out" | tail -n1 | awk '{print $2}'; }
# Waits until the first shown record is beyond $1; echoes it.
wait_beyond() {
    local now
    for _ in $(seq 30); do
        now=$(first)
        [ -n "$now" ] && [ "$now" -gt "$1" ] && break
        sleep 0.1
    done
    echo "${now:-0}"
}
xdotool mousemove "$x" "$y" click 1
for _ in $(seq 30); do
    grep -q '^focus' "$work/out" && break
    sleep 0.1
done
if ! grep -q '^focus 1 1' "$work/out"; then
    echo "the clicked cell did not take the focus"
    cat "$work/out" "$work/probe.err"
    exit 1
fi
xdotool key Page_Down
paged=$(wait_beyond 1)
if [ "$paged" -le 1 ]; then
    echo "Page Down did not scroll the list"
    cat "$work/out" "$work/probe.err"
    exit 1
fi
xdotool click 5
wheeled=$(wait_beyond "$paged")
if [ "$wheeled" -le "$paged" ]; then
    echo "the wheel did not scroll the list further: $paged, then $wheeled"
    cat "$work/out" "$work/probe.err"
    exit 1
fi
echo "ok: Page Down to record $paged, the wheel to $wheeled"
