#!/bin/bash
# Starts Xvfb with openbox on a display of its own and drives the arrange
# probe (its commands: see arrange_probe.cpp):
# - Cascade and Tile: the three document windows, read with xwininfo (the
#   probe runs with native child windows, so that each is an X window),
#   are staggered and overlapping after Cascade, side by side without
#   overlap after Tile, and where the probe says they are;
# - the wait cursor: the pointer's cursor image (XFixes) over a document
#   window differs from the arrow while the action runs;
# - the calendar: the popup opens with its corner at the window's client
#   origin plus 10 by 4 form units, is drawn (a pixel check of its area),
#   and xdotool picks the next day.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
if [ "$CI" = true ]; then
    for tool in $xvfb_tools; do
        command -v "$tool" >/dev/null || { echo "fail: $tool missing under CI"; exit 1; }
    done
fi
. "$(dirname "$0")/../../xvfb_start.sh"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'exec 4>&- 2>/dev/null; kill $xvfb $probe_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
mkfifo "$work/in"
QT_USE_NATIVE_WINDOWS=1 "$probe" <"$work/in" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
exec 4>"$work/in"
wait_for_line() {
    for _ in $(seq 150); do
        grep -q "^$1" "$work/out" && return 0
        sleep 0.1
    done
    fail "no line '$1'"
}
# Sends the command and waits until the probe has done it.
run() {
    echo "$1" >&4
    wait_for_line "done $1"
}
# The cursor image under the pointer, as a digest.
cursor() {
    /usr/bin/python3 - <<'PY'
import hashlib
from Xlib import display
d = display.Display()
d.xfixes_query_version()
image = d.xfixes_get_cursor_image(d.screen().root)
print(hashlib.sha1(repr((image.width, image.height, list(image.cursor_image))).encode()).hexdigest())
PY
}
# "left top right bottom" of the document windows on the screen, one a
# line, as xwininfo reads them: the children of the frame's MDI client.
documents() {
    local frame
    frame=$(xwininfo -root -tree | grep '"Flow-Arrange"' | awk '{print $1}' | head -n1)
    [ -n "$frame" ] || return 1
    # The tree line of a window ends in "WxH+x+y  +X+Y" (X, Y on the screen).
    xwininfo -id "$frame" -tree | awk '/ 3 children:/ {n = 3; next}
        n > 0 && /0x/ {split($(NF-1), g, /[x+]/); split($NF, a, /[+]/);
                       print a[2], a[3], a[2] + g[1], a[3] + g[2]; n--}' | sort -n -k2 -k1 | grep .
}

wait_for_line "ready"
xvfb_wait_probe "$work/out" "ready" "Flow-Arrange"

# --- Cascade and Tile ---
run cascade
cascaded=$(documents) || fail "no MDI client with three windows"
probe_rects=$(grep '^rect ' "$work/out" | awk '{print $3, $4, $5, $6}' | sort -n -k2 -k1)
[ "$cascaded" = "$probe_rects" ] || fail "cascade: xwininfo '$cascaded' probe '$probe_rects'"
echo "$cascaded" | awk 'NR > 1 && !($1 > l && $2 > t && $1 < r && $2 < b) {bad=1} {l=$1; t=$2; r=$3; b=$4}
    END {exit bad}' || fail "cascade: not staggered over each other: $cascaded"
run tile
tiled=$(documents) || fail "no MDI client after tile"
echo "$tiled" | awk '{l[NR]=$1; t[NR]=$2; r[NR]=$3; b[NR]=$4}
    END {for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
             if (l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i]) bad=1
         if (NR != 3 || t[1] != t[2] || t[2] != t[3]) bad=1
         exit bad}' || fail "tile: overlapping or not in a row: $tiled"
[ "$tiled" != "$cascaded" ] || fail "tile moved nothing"

# --- The wait cursor while an action runs ---
read -r x y _ _ <<<"$(echo "$tiled" | head -n1)"
xdotool mousemove $((x + 60)) $((y + 80))
sleep 0.5
idle=$(cursor)
echo wait >&4
wait_for_line "busy"
sleep 0.7
busy=$(cursor)
wait_for_line "done wait"
[ "$busy" != "$idle" ] || fail "the cursor did not change while the action ran"

# --- The calendar ---
before=$(xwininfo -root -children | awk '/^     0x/ {print $1}' | sort)
echo calendar >&4
wait_for_line "units"
read -r _ cx cy <<<"$(grep '^client ' "$work/out")"
read -r _ ux uy <<<"$(grep '^units ' "$work/out")"
popup=""
for _ in $(seq 100); do
    for id in $(comm -13 <(echo "$before") <(xwininfo -root -children | awk '/^     0x/ {print $1}' | sort)); do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            w=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
            [ "$w" -gt 100 ] && popup="$id"
        fi
    done
    [ -n "$popup" ] && break
    sleep 0.1
done
[ -n "$popup" ] || fail "no calendar popup"
px=$(xwininfo -id "$popup" | awk '/Absolute upper-left X/ {print $4}')
py=$(xwininfo -id "$popup" | awk '/Absolute upper-left Y/ {print $4}')
[ "$px" = $((cx + ux)) ] && [ "$py" = $((cy + uy)) ] ||
    fail "popup at $px,$py, expected $((cx + ux)),$((cy + uy)) (client $cx,$cy + $ux,$uy)"
[ "$ux" -gt 0 ] && [ "$uy" -gt 0 ] || fail "no form-unit offset: $ux,$uy"
sleep 0.5
# The popup is drawn: its pixels are not one colour, and its light
# background covers most of it.
pw=$(xwininfo -id "$popup" | awk '/Width:/ {print $2}')
ph=$(xwininfo -id "$popup" | awk '/Height:/ {print $2}')
drawn=$(/usr/bin/python3 - "$px" "$py" "$pw" "$ph" <<'PY'
import sys
from Xlib import display, X
x, y, w, h = map(int, sys.argv[1:5])
d = display.Display()
image = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff)
data = image.data
pixels = [data[i:i + 3] for i in range(0, len(data), 4)]
light = sum(1 for p in pixels if min(p) >= 200)
print(len(set(pixels)), 100 * light // len(pixels))
PY
)
read -r colours light <<<"$drawn"
[ "$colours" -gt 8 ] && [ "$light" -gt 50 ] || fail "calendar popup not drawn: $colours colours, $light% light"
# The selected day is the start date; the right arrow moves to the next,
# Return picks it.
# (The popup grabs the keyboard: the keys go to it.)
xdotool key Right
sleep 0.3
xdotool key Return
wait_for_line "done calendar"
picked=$(grep '^picked ' "$work/out")
[ "$picked" = "picked 2009-03-16 00:00" ] || fail "calendar: $picked"

run quit
echo "ok: cascade, tile, wait cursor, calendar at $px,$py ($colours colours, $light% light; $picked)"
