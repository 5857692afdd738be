#!/bin/bash
# Starts Xvfb on a display of its own and runs the list probe there: clicks
# the vertical scroll bar's track below the thumb twice with xdotool (two
# page downs). The list's first record must move down with each click.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../../xvfb_start.sh"
xvfb_start_probe bar XI-List-Main "$probe"
sleep 0.3
read -r _ x y <<<"$marker_line"
first() { grep '^first' "$work/out" | tail -n1 | awk '{print $2}'; }
xdotool mousemove "$x" "$y" click 1
for _ in $(seq 30); do
    [ -n "$(first)" ] && break
    sleep 0.1
done
paged=$(first)
if [ -z "$paged" ] || [ "$paged" -le 0 ]; then
    echo "a click on the track did not page down: ${paged:-no scroll event}"
    cat "$work/out" "$work/probe.err"
    exit 1
fi
xdotool click 1
for _ in $(seq 30); do
    [ "$(first)" -gt "$paged" ] && break
    sleep 0.1
done
again=$(first)
if [ "$again" -le "$paged" ]; then
    echo "the second click did not page down again: $paged, then $again"
    cat "$work/out"
    exit 1
fi
echo "ok: page down to $paged, then to $again"
