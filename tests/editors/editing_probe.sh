#!/bin/bash
# Starts Xvfb on a display of its own and runs the editing probe over an
# empty file in the scratch folder. xdotool clicks into the editor, types
# two lines and saves with Ctrl+S: the file must hold exactly those bytes.
# A drag from one word to another with Ctrl held must select both whole
# words. Ctrl+C of a selection over two lines puts them on the clipboard
# with a line feed only; a clipboard text with CR LF and a lone CR pasted
# with Ctrl+V and saved arrives in the file with line feeds.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails instead.
probe_binary="$1"
probe_title=XI-Edit-Probe
# The file lies in the scratch folder, which exists once the probe starts.
probe() {
    : >"$work/edit.txt"
    exec "$probe_binary" "$work/edit.txt"
}
probe=probe
. "$(dirname "$0")/../xi/controls/probe_start.sh"
file="$work/edit.txt"
read -r _ gx gy cw lh <<<"$(grep '^grid ' "$work/out")"
[ -n "$lh" ] || fail "the probe did not report its text grid"
# The screen point of a text cell: column, line.
cell() { echo "$((gx + $1 * cw + 1)) $((gy + $2 * lh + lh / 2))"; }
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ caret sel_start sel_end modified focus keys presses <<<"$(grep '^state ' "$work/out" | tail -n1)"
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
read -r x y <<<"$(cell 0 0)"
xdotool mousemove "$x" "$y" click 1
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool type --window "$window" --delay 30 "foo bar"
xdotool key --window "$window" Return
xdotool type --window "$window" --delay 30 "baz"
wait_state '[ "$caret" = 11 ]' || fail "the caret stands at $caret after typing (focus: control $focus, $keys keys and $presses presses arrived)"
xdotool key --window "$window" ctrl+s
wait_state '[ "$modified" = 0 ]' || true
printf 'foo bar\nbaz' | cmp - "$file" || fail "saved: $(od -c "$file")"
read -r x1 y1 <<<"$(cell 1 0)"
read -r x2 y2 <<<"$(cell 5 0)"
xdotool mousemove "$x1" "$y1" keydown ctrl mousedown 1
sleep 0.2
xdotool mousemove "$x2" "$y2"
sleep 0.2
xdotool mouseup 1 keyup ctrl
wait_state '[ "$sel_start" = 0 ] && [ "$sel_end" = 7 ]' ||
    fail "the control drag selected $sel_start-$sel_end, not both words 0-7"
# Copy: both lines selected from the start of the text, then Ctrl+C.
command -v xclip >/dev/null || fail "xclip missing"
xdotool key --window "$window" ctrl+Home shift+Down shift+End
wait_state '[ "$sel_start" = 0 ] && [ "$sel_end" = 11 ]' ||
    fail "Ctrl+Home, Shift+Down, Shift+End selected $sel_start-$sel_end, not both lines 0-11"
xdotool key --window "$window" ctrl+c
copied=""
for _ in $(seq 30); do
    copied=$(xclip -o -selection clipboard 2>/dev/null | od -c)
    [ "$copied" = "$(printf 'foo bar\nbaz' | od -c)" ] && break
    sleep 0.1
done
[ "$copied" = "$(printf 'foo bar\nbaz' | od -c)" ] || fail "copied: $copied"
# Paste: xclip holds the clipboard until another program takes it; it is
# stopped by its own id at the end.
printf 'a\r\nb\rc' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
xclip_pid=$!
trap 'kill $xclip_pid $xvfb $probe_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 30); do
    [ "$(xclip -o -selection clipboard 2>/dev/null | od -c)" = "$(printf 'a\r\nb\rc' | od -c)" ] && break
    sleep 0.1
done
xdotool key --window "$window" ctrl+End
wait_state '[ "$caret" = 11 ] && [ "$sel_start" = -1 ]' || fail "Ctrl+End left the caret at $caret"
xdotool key --window "$window" ctrl+v
wait_state '[ "$caret" = 16 ]' || fail "after the paste the caret stands at $caret"
xdotool key --window "$window" ctrl+s
wait_state '[ "$modified" = 0 ]' || true
printf 'foo bar\nbaza\nb\nc' | cmp - "$file" || fail "saved after the paste: $(od -c "$file")"
probe_done
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
