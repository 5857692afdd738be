#!/bin/bash
# The executable under a window manager (openbox) on an X server of its own.
# - The main frame opens maximised through the manager: _NET_WM_STATE holds
#   both maximised atoms and the manager's caption lies inside the screen.
# - With the mouse (xdotool) the frame is restored by a double click on its
#   caption (the caption stays on the screen), moved by dragging the caption,
#   and closed by its close button: qncorvel ends with 0.
# - A project whose close action refuses: the manager's close runs the close
#   action (it sets the caption) and the program runs on.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" hello="$2" closing="$3" shop="$4" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb openbox xdotool xprop xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
# Qt and openbox keep their runtime files in the scratch folder.
. "$root/tests/app/qncorvel_probe.sh"
qn_start_openbox

# Sets x, y, width (the client area on the screen) and top, left (the
# manager's decoration above and beside it).
place() {
    local info extents
    info=$(xwininfo -id "$frame")
    x=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
    y=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
    width=$(echo "$info" | awk '/Width:/ {print $2}')
    extents=$(xprop -id "$frame" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
    left=$(echo "$extents" | cut -d, -f1 | tr -d ' ')
    top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
}

maximised() {
    local state
    state=$(xprop -id "$frame" _NET_WM_STATE)
    [[ "$state" == *_NET_WM_STATE_MAXIMIZED_VERT* && "$state" == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

# The frame laid out in the client area the manager gave it: the status
# strip at the bottom is whole on the screen, not a few rows of it above
# the screen's edge (a frame with a menu bar lost the bar's height). The
# strip is the rows, counted up from the screen's bottom in the middle
# column, until the document area's grey begins.
strip_whole() {
    local screen_w screen_h colour strip=0
    /usr/bin/python3 "$root/tests/xvfb_screen.py" "$work/maximised.xwd" || fail "no screen dump"
    read -r screen_w screen_h <<<"$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
    while [ "$strip" -lt 60 ]; do
        colour=$(/usr/bin/python3 "$root/tests/runtime/windows/actions/xwd_pixels.py" pixel \
            "$work/maximised.xwd" $((screen_w / 2)) $((screen_h - 1 - strip)))
        [ "${colour,,}" = 808080 ] && break
        strip=$((strip + 1))
    done
    [ "$strip" -ge 15 ] || fail "the status strip shows $strip rows above the screen's bottom: it is cut off"
}

# --- Maximised, restored, moved and closed with the mouse ---------------------
qn_start "Hello started" "$hello"
wait_for maximised || fail "the frame is not maximised through the manager: $(xprop -id "$frame" _NET_WM_STATE)"
wait_for 'place; [ -n "$top" ] && [ "$top" -gt 0 ]' || fail "the manager put no caption on the frame"
place
[ $((y - top)) -ge 0 ] || fail "the caption lies above the screen (client at y=$y, caption $top high)"

# Allow the start to finish: the frame ignores a close while its start runs.
sleep 1
caption_y=$((y - top / 2))
xdotool mousemove $((x + width / 3)) "$caption_y" click --repeat 2 --delay 80 1
wait_for '! maximised' || fail "a double click on the caption did not restore the frame"
sleep 0.5
place
[ $((y - top)) -ge 0 ] || fail "the restored frame's caption lies above the screen (y=$y, caption $top high)"
[ $((x - left)) -ge 0 ] || fail "the restored frame's border lies left of the screen (x=$x)"

# Drags the caption by dx, dy, step by step as a hand drags (the manager
# starts a move past a threshold), and waits for the frame to follow.
drag() {
    local dx="$1" dy="$2" from_x from_y caption_y step
    place
    from_x=$x from_y=$y caption_y=$((y - top / 2))
    xdotool mousemove $((x + 60)) "$caption_y"
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        sleep 0.05
        xdotool mousemove $((x + 60 + step * dx / 8)) $((caption_y + step * dy / 8))
    done
    sleep 0.2
    xdotool mouseup 1
    wait_for 'place; [ $((x - from_x - dx)) -ge -10 ] && [ $((x - from_x - dx)) -le 10 ] &&
              [ $((y - from_y - dy)) -ge -10 ] && [ $((y - from_y - dy)) -le 10 ]' ||
        fail "dragging the caption by $dx,$dy did not move the frame (from $from_x,$from_y to $x,$y)"
}
drag 96 80
# Back again, so that the close button (at the caption's right end) is on
# the screen whatever size the restored frame has.
drag -96 -80

# A click while the frame is still busy with the move can go unseen: it is
# clicked again every 3 s, as a person would. A sanitized build takes many
# seconds to end on a loaded machine.
code=""
for n in $(seq 0 400); do
    if [ $((n % 30)) = 0 ] && [ "$n" -le 120 ]; then
        place
        xdotool mousemove $((x + width - 8)) $((y - top / 2)) click 1
    fi
    if ! kill -0 "$probe_pid" 2>/dev/null; then
        wait "$probe_pid"
        code=$?
        break
    fi
    sleep 0.1
done
probe_pid=""
[ -n "$code" ] || fail "the close button did not end qncorvel"
[ "$code" = 0 ] || fail "qncorvel exited with $code after the close button"

# --- A close action that refuses keeps the program running --------------------
qn_start "Closing started" "$closing"
# The frame ignores a close while its start event runs: asked again each
# second, as a person would click again.
refused() { xwininfo -id "$frame" 2>/dev/null | grep -q '"Close refused"'; }
for _ in 1 2 3 4 5; do
    sleep 1
    /usr/bin/python3 "$root/tools/wm_close.py" "$frame" || fail "no close sent"
    wait_for refused && break
done
refused || fail "the manager's close did not run the close action"
sleep 1
kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended although its close action refused"
xwininfo -id "$frame" | grep -q "Map State: IsViewable" || fail "the frame went although the close was refused"
kill "$probe_pid" 2>/dev/null
wait "$probe_pid" 2>/dev/null

# --- The shop (a menu bar and a status strip) maximised by the manager --------
mkdir "$work/shop" && cp "$shop" "$(dirname "$shop")/customers.rpt" "$work/shop/" || fail "no shop copy"
(cd "$work/shop" && exec "$qncorvel" shop.qnb >"$work/qncorvel.log" 2>&1) &
probe_pid=$!
frame=""
for _ in $(seq 300); do
    frame=$(xwininfo -root -tree 2>/dev/null | grep -F '"Shop"' | head -n1 | awk '{print $1}')
    [ -n "$frame" ] && break
    sleep 0.1
done
[ -n "$frame" ] || fail "no frame of the shop"
wait_for maximised || fail "the shop's frame is not maximised"
sleep 2
strip_whole
echo "ok: maximised by the manager, restored, moved and closed with the mouse; a refused close keeps it running; the shop's status strip is whole"
