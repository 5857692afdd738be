#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the drop-down
# probe: a DropDownList statement run over a field of the window "Caller".
# The drop-down window must open just below the field, at its left edge,
# and cover the caller's background there (a pixel of the screen dump); the
# list's choice of the second record (made by the probe: the list does not
# show rows to click yet) runs the select action, which writes that
# record's age (20) into the caller's variable. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xwd openbox python3"
. "$(dirname "$0")/../../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
read -r _ fx fy fw fh <<<"$(grep '^field ' "$work/out")"
read -r _ dx dy dw dh <<<"$(grep '^dropdown ' "$work/out")"
[ -n "$fh" ] && [ -n "$dh" ] || fail "no rectangles reported"
# Below the field (its frame may add a few pixels), at the field's left edge.
[ "$dy" -ge $((fy + fh)) ] && [ "$dy" -le $((fy + fh + 40)) ] || fail "the drop-down top $dy is not just below the field's bottom $((fy + fh))"
[ "$dx" -ge $((fx - 10)) ] && [ "$dx" -le $((fx + 10)) ] || fail "the drop-down left $dx is not at the field's left $fx"
sleep 0.3
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
inside=$(/usr/bin/python3 "$(dirname "$0")/xwd_pixels.py" pixel "$work/screen.xwd" $((dx + 5)) $((dy + 5)))
[ "$inside" != "3366CC" ] || fail "the drop-down's place shows the caller's background"
for _ in $(seq 50); do
    grep -q '^chosen' "$work/out" && break
    sleep 0.1
done
chosen=$(grep -m1 '^chosen' "$work/out")
[ "$chosen" = "chosen 20" ] || fail "choice: '$chosen'"
echo "ok: $(tr '\n' ';' <"$work/out")"
