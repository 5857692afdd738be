#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the window
# probe: a project window opened by a Window statement inside the main
# frame ("RT-Main"). Its client area must show the window's background
# colour; xdotool types Enter and then Escape into it: both key handlers
# run, in order, and the Escape handler closes the window. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../../xvfb_start.sh"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $xvfb $probe_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Main
fail() {
    echo "$1"
    cat "$work/out" "$work/probe.err"
    exit 1
}
read -r _ x y w h <<<"$(grep '^window ' "$work/out")"
[ -n "$h" ] || fail "no client area reported"
# The place the definition gives (1513-1516): 300 by 160 pixels.
[ "$w" = 300 ] && [ "$h" = 160 ] || fail "the client area is ${w}x$h, not 300x160"
# The middle of the client area, read from a dump of the screen.
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
colour=$(python3 - "$work/screen.xwd" $((x + w / 2)) $((y + h / 2)) <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, depth, width, height = fields[0], fields[3], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
offset = header_size + ncolors * 12
px, py = int(sys.argv[2]), int(sys.argv[3])
start = offset + py * bytes_per_line + px * (bits_per_pixel // 8)
word = data[start:start + bits_per_pixel // 8]
value = int.from_bytes(word, "little" if byte_order == 0 else "big")
print("%06X" % (value & 0xFFFFFF))
PY
)
[ "$colour" = "3366CC" ] || fail "the client area shows $colour, not the background 3366CC"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --window "$window" Return
sleep 0.3
xdotool key --window "$window" Escape
for _ in $(seq 50); do
    grep -qx closed "$work/out" && break
    sleep 0.1
done
keys=$(grep -x -e enter -e escape -e closed "$work/out" | tr '\n' ' ')
[ "$keys" = "enter escape closed " ] || fail "keys and closing: $keys"
echo "ok: $(tr '\n' ';' <"$work/out")"
