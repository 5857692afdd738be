#!/bin/bash
# The application's menu bar and tool bar under Xvfb with openbox, and the
# window statements' answers on a real screen (see menu_probe.cpp): Alt+F
# and the mnemonic R run "&Run" once, the mnemonic O of the disabled "&Off"
# runs nothing, the disabled item is drawn greyer than the enabled one, a
# click on the tool-bar button runs its action once; NativeWindowGet
# outside a window is the main frame's X window id that xwininfo reports; a
# right click shows the window's context menu, whose item P picks, once;
# the window's client area is 640 by 480. Skips (77) when a tool is
# missing, unless CI=true, where that fails.
probe="$1"
pixels="$(dirname "$0")/xwd_pixels.py"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
for tool in $xvfb_tools; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "fail: $tool missing"; exit 1; }
        echo "skip: $tool missing"
        exit 77
    fi
done
. "$(dirname "$0")/../../../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
# The button's picture: 16 by 16 pure red, so that it can be found on the screen.
/usr/bin/python3 - "$work/red.bmp" <<'PY'
import struct, sys
w = h = 16
row = b"\x00\x00\xff" * w
pixels = row * h
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
"$probe" "$work/red.bmp" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Menus
sleep 0.5

# NativeWindowGet outside a window answers the frame's X window id.
frame_id=$(awk '/^frame / {print $2}' "$work/out")
[ -n "$frame_id" ] && [ "$frame_id" -eq $((window)) ] ||
    fail "NativeWindowGet gave $frame_id, the frame is $((window))"
window_id=$(awk '/^window / {print $2}' "$work/out")
[ -n "$window_id" ] && [ "$window_id" -gt 0 ] || fail "no window id inside the window: $window_id"
grep -qx "size 640 480" "$work/out" || fail "client size: $(grep '^size' "$work/out")"
grep -qx "front 1" "$work/out" || fail "WindowFrontByName did not find the window"
grep -q '^error' "$work/out" && fail "errors were reported"

screen() { xwd -silent "$@" || fail "no screen dump"; }
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
# Alt+F opens the menu, R runs "&Run"; O names the disabled "&Off", which runs nothing.
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key r
sleep 0.5
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key o
sleep 0.3
xdotool key Escape
sleep 0.3
# Opened by a click on "File", no item is highlighted: the popup's bands of
# text, top down, and the darkest pixel of each. The enabled item is drawn
# in the menu text colour, the disabled one clearly lighter.
xdotool mousemove --window "$window" 20 8 click 1
sleep 0.6
popup=""
for id in $(xwininfo -root -tree | awk '/"qncorvel": \("qncorvel"/ {print $1}'); do
    xwininfo -id "$id" | grep -q IsViewable && { popup=$id; break; }
done
[ -n "$popup" ] || fail "the menu did not open"
screen -id "$popup" >"$work/menu.xwd"
xdotool key Escape
bands=$(/usr/bin/python3 "$pixels" bands "$work/menu.xwd")
# The first band belongs to "&Run", the last to "&Off" (each may have its
# mnemonic's underline as a band of its own).
first=$(awk '{print $1}' <<<"$bands")
second=$(awk '{print $NF}' <<<"$bands")
[ "$(wc -w <<<"$bands")" -ge 2 ] || fail "menu items not found in the menu: $bands"
[ "$first" -lt 90 ] || fail "the enabled item is not drawn in the text colour: $bands"
[ "$second" -gt $((first + 40)) ] || fail "the disabled item is not greyed: $bands"

# The tool-bar button: the red picture on the screen, clicked in its middle.
screen -root >"$work/bar.xwd"
at=$(/usr/bin/python3 "$pixels" find "$work/bar.xwd" FF0000)
[ -n "$at" ] || fail "the tool-bar button is not on the screen"
read -r bx by <<<"$at"
xdotool mousemove "$bx" "$by" click 1
sleep 0.5
# A right click in the window shows its context menu; P picks its item.
read -r _ cx cy <<<"$(grep '^client ' "$work/out")"
[ -n "$cy" ] || fail "no client area reported"
xdotool mousemove "$cx" "$cy" click 3
sleep 0.6
xdotool key p
sleep 0.5
ran=$(grep -x -e run -e off -e button -e pick "$work/out" | tr '\n' ' ')
[ "$ran" = "run button pick " ] || fail "commands that ran: '$ran'"
echo "ok: bands $bands; $(tr '\n' ';' <"$work/out")"
