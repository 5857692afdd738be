#!/bin/bash
# Starts Xvfb on a display of its own and runs the text editor probe over a
# file of 200 numbered lines in the scratch folder. xdotool clicks into the
# editor, presses Ctrl+End, Page Up twice, Up and Shift+Right three times:
# the caret must stand in column 3 of the line two pages and one line above
# the empty last line, with the three characters before it selected, and
# the status text must say so. On the grabbed screen the selected cells are
# black with white text in them, and the cell after them is not black; after
# Ctrl+End the window has painted the pane again, whose last line, below
# the end of the text, is empty.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails instead.
probe_binary="$1"
probe_title=XI-Text-Probe
screen="/usr/bin/python3 $(dirname "$0")/../xvfb_screen.py"
# The file lies in the scratch folder, which exists once the probe starts.
probe() {
    for i in $(seq 200); do
        printf '%03d the quick brown fox jumps over\n' "$i"
    done >"$work/text.txt"
    exec "$probe_binary" "$work/text.txt"
}
probe=probe
. "$(dirname "$0")/../xi/controls/probe_start.sh"
read -r _ gx gy cw lh rows <<<"$(grep '^grid ' "$work/out")"
[ -n "$rows" ] && [ "$rows" -gt 2 ] || fail "the probe did not report its text grid"
line_bytes=$(($(head -n1 "$work/text.txt" | wc -c)))
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ caret line column sel_start sel_end first_col pane_line status <<<"$(grep '^state ' "$work/out" | tail -n1)"
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
# The pixels of a screen region (x y width height) in the latest dump: the
# colour one pixel inside its top left corner, its black, white (every
# channel 0xE0 or more) and dark (luminance below 128) pixels, its pixel
# count, and the colour one pixel right of its top right corner.
region() {
    /usr/bin/python3 - "$work/screen.xwd" "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
offset, bpl = f[0] + f[19] * 12, f[12]
x0, y0, w, h = (int(a) for a in sys.argv[2:6])
def colour(x, y):
    start = offset + y * bpl + x * 4
    return int.from_bytes(data[start:start + 4], "little") & 0xFFFFFF
def luminance(c):
    return (299 * (c >> 16) + 587 * ((c >> 8) & 255) + 114 * (c & 255)) // 1000
inside = [colour(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]
black = sum(1 for c in inside if c == 0)
white = sum(1 for c in inside if all((c >> s) & 255 >= 0xE0 for s in (0, 8, 16)))
dark = sum(1 for c in inside if luminance(c) < 128)
print("%06X %d %d %d %d %06X" % (colour(x0 + 1, y0 + 1), black, white, dark, len(inside), colour(x0 + w + 1, y0 + 1)))
PY
}
# The dark pixels of the pane's last whole line, 40 columns wide.
last_row_dark() {
    $screen "$work/screen.xwd" || fail "no screen dump"
    read -r _ _ _ dark _ _ <<<"$(region "$gx" $((gy + (rows - 1) * lh)) $((40 * cw)) "$lh")"
    echo "$dark"
}
sleep 0.5
[ "$(last_row_dark)" -gt 0 ] || fail "the pane's last line shows no text before the keys"
xdotool mousemove "$((gx + 5 * cw + 1))" "$((gy + 2 * lh + lh / 2))" click 1
xdotool windowactivate --sync "$window" 2>/dev/null || true
wait_state '[ "$caret" = $((2 * line_bytes + 5)) ]' || fail "the click put the caret at $caret"
xdotool key --window "$window" ctrl+End
wait_state '[ "$caret" = $((200 * line_bytes)) ]' || fail "Ctrl+End put the caret at $caret"
# The end of the text stands in the middle of the pane: the window has
# painted the pane again, and its last line is empty.
blank=""
for _ in $(seq 20); do
    [ "$(last_row_dark)" = 0 ] && blank=1 && break
    sleep 0.1
done
[ -n "$blank" ] || fail "after Ctrl+End the pane's last line still shows text"
xdotool key --window "$window" Prior Prior Up shift+Right shift+Right shift+Right
# Two pages up from the empty line 201, then one line up, then three right.
want_line=$((201 - 2 * rows - 1))
want_caret=$(((want_line - 1) * line_bytes + 3))
wait_state '[ "$caret" = "$want_caret" ] && [ "$sel_start" = $((want_caret - 3)) ] && [ "$sel_end" = "$want_caret" ]' ||
    fail "the caret stands at $caret with $sel_start-$sel_end selected, not at $want_caret with $((want_caret - 3))-$want_caret"
[ "$line" = "$want_line" ] && [ "$column" = 3 ] || fail "the caret is on line $line, column $column, not $want_line, 3"
[ "$status" = "Line $want_line, Col 3" ] || fail "the status text is '$status'"
sleep 0.3
$screen "$work/screen.xwd" || fail "no screen dump"
# The three selected cells and the one after them, on the caret's pane line.
x0=$((gx + (column - 3 - first_col) * cw))
y0=$((gy + pane_line * lh))
cells=$(region "$x0" "$y0" $((3 * cw)) "$lh")
read -r corner black white _ total after <<<"$cells"
[ "$corner" = 000000 ] || fail "the first selected cell's corner at $((x0 + 1)) $((y0 + 1)) is $corner, not black"
[ "$white" -gt 0 ] || fail "no white text pixels in the selected cells ($cells)"
[ "$((2 * black))" -gt "$total" ] || fail "the selected cells are not mostly black ($cells)"
[ "$after" != 000000 ] || fail "the cell after the selection is black too"
probe_done
echo "ok: $(grep '^state ' "$work/out" | tail -n1); cells $cells"
