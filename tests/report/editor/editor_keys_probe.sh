#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the editor keys
# probe: xdotool clicks Report Start's focus box and presses Ctrl+End (the
# last rows come into view, the thumb at the bar's end), F4 (the Detail row above
# Report End becomes current, its field focused), the Insert key (the
# palette opens in the field), picks Functions -> Total from the palette by
# its keys (the field shows "{Total()}") and presses Ctrl+Home (row 0 on
# top, the thumb at 0). The screenshot taken with the palette's text in the
# field is kept as report_editor_keys.xwd in the build folder. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
shot="${2:-report_editor_keys.xwd}"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
state() {
    read -r _ top thumb size current focused text <<<"$(grep '^state ' "$work/out" | tail -n1)"
}
wait_state() {
    for _ in $(seq 50); do
        state
        [ -n "$text" ] && (($1)) && return 0
        sleep 0.1
    done
    return 1
}

xvfb_start_probe --wm ready RW-Keys "$probe" "$work/go"
read -r _ bx by <<<"$(grep '^places ' "$work/out")"
[ -n "$by" ] || fail "no places reported"
xdotool mousemove --sync "$bx" "$by" click 1
wait_state "current == 0" || fail "Report Start is not current after the click"
xdotool key ctrl+End
# The last rows fill the view: the thumb reaches the bar's end.
wait_state "top > 0 && thumb + size == 1000" || fail "Ctrl+End did not scroll to the end (top $top, thumb $thumb)"
last_top=$top
xdotool key F4
wait_state "current == 31 && focused == 1" || fail "F4 did not make the Detail row current (row $current, focus $focused)"
xdotool key Insert
sleep 1
# The palette: Browse Tables, Functions; in Functions Total is the sixth.
xdotool key Down Down Right
sleep 0.3
xdotool key Down Down Down Down Down Return
for _ in $(seq 50); do
    state
    [ "$text" = "{Total()}" ] && break
    sleep 0.1
done
[ "$text" = "{Total()}" ] || fail "the field does not show {Total()} (shows $text)"
xwd -root -silent >"$work/editor.xwd" || fail "no screenshot"
[ -s "$work/editor.xwd" ] && cp "$work/editor.xwd" "$shot"
xdotool key ctrl+Home
wait_state "top == 0 && thumb == 0" || fail "Ctrl+Home did not scroll to the start (top $top, thumb $thumb)"
touch "$work/go"
for _ in $(seq 50); do
    grep -q '^done' "$work/out" && break
    sleep 0.1
done
wait "$probe_pid" || fail "the probe ended with $?"
echo "ok: Ctrl+End top $last_top; F4 row 31; {Total()} typed; Ctrl+Home top 0"
