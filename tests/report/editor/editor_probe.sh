#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the editor
# probe: the labels of the three nested rows stand 10 pixels apart in the
# grab;
# xdotool clicks the Detail row's focus box, clicks "New >>", types "Q" into
# the new field and drags the ruler's first marker 50 pixels right; the line
# then has four columns, column 1 holds "Q" and the first column is wider.
# The screenshot is kept as report_editor.xwd in the build folder. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
shot="${2:-report_editor.xwd}"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
state() {
    read -r _ columns width mx my text <<<"$(grep '^state ' "$work/out" | tail -n1)"
}
wait_state() {
    for _ in $(seq 50); do
        state
        [ -n "$text" ] && (($1)) && return 0
        sleep 0.1
    done
    return 1
}

xvfb_start_probe --wm ready RW-Main "$probe" "$work/go"
read -r _ f1 f2 f3 <<<"$(grep '^frames ' "$work/out")"
[ -n "$f3" ] || fail "no frames reported"
# Glyphs differ by a pixel in where their ink starts.
near10() { (($1 >= 9 && $1 <= 11)); }
near10 $((f2 - f1)) && near10 $((f3 - f2)) || fail "the rows are not indented 10 pixels apart: $f1 $f2 $f3"
read -r _ fx fy nx ny <<<"$(grep '^places ' "$work/out")"
xdotool mousemove --sync "$fx" "$fy" click 1
sleep 0.6
xdotool mousemove --sync "$nx" "$ny" click 1
wait_state "columns == 4" || fail "New >> made no column"
xdotool type --delay 50 Q
wait_state '1' && for _ in $(seq 50); do
    state
    [ "$text" = Q ] && break
    sleep 0.1
done
[ "$text" = Q ] || fail "the new field does not show Q (shows $text)"
narrow=$width
xdotool mousemove --sync "$mx" "$my" mousedown 1
for step in 10 20 30 40 50; do
    xdotool mousemove --sync $((mx + step)) "$my"
done
xdotool mouseup 1
wait_state "width > narrow" || fail "the first column did not widen (at $width)"
xwd -root -silent >"$work/editor.xwd" || fail "no screenshot"
[ -s "$work/editor.xwd" ] && cp "$work/editor.xwd" "$shot"
touch "$work/go"
for _ in $(seq 50); do
    grep -q '^done' "$work/out" && break
    sleep 0.1
done
grep -qx 'line Q' "$work/out" || fail "column 1 of the line does not hold Q"
wait "$probe_pid" || fail "the probe ended with $?"
echo "ok: frames $f1 $f2 $f3; first column $narrow -> $width; $(grep '^timing' "$work/out")"
