#!/bin/bash
# Starts Xvfb on a display of its own and runs the windows probe there. The
# three windows must stand where the native layer says their client areas
# are (xwininfo's absolute position and size), the anchored popup must have flipped above
# its anchor, the window list must hold the windows in the order they were
# opened, and on the screen each later window must lie above the earlier
# ones. Exits 77 (skipped) when the X tools are missing or Xvfb does not
# start.
probe="$1"
xvfb_tools="Xvfb xwininfo"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe ready XI-Win-Pop "$probe"
grep -qx "list XI-Win-A XI-Win-B XI-Win-Pop" "$work/out" || fail "window list out of order"
for title in XI-Win-A XI-Win-B XI-Win-Pop; do
    read -r _ _ x y w h <<<"$(grep "^window $title " "$work/out")"
    [ -n "$h" ] || fail "no rectangle reported for $title"
    id=$(xwininfo -root -tree | grep "\"$title\"" | head -n1 | awk '{print $1}')
    [ -n "$id" ] || fail "$title not on the screen"
    info=$(xwininfo -id "$id")
    ax=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    ay=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    aw=$(awk '/Width:/ {print $2}' <<<"$info")
    ah=$(awk '/Height:/ {print $2}' <<<"$info")
    # The X window is the client area with the popup's thin border around it.
    for d in $((x - ax)) $((y - ay)) $((ax + aw - x - w)) $((ay + ah - y - h)); do
        [ "$d" -ge 0 ] && [ "$d" -le 4 ] ||
            fail "$title at $ax $ay ${aw}x$ah on the screen, its client area reported at $x $y ${w}x$h"
    done
    if [ "$title" = XI-Win-Pop ]; then
        read -r _ anchor <<<"$(grep '^anchor ' "$work/out")"
        [ $((y + h)) -le "$anchor" ] || fail "the popup did not flip above its anchor at $anchor"
    fi
done
# The root's children as xwininfo lists them, the topmost first.
order=$(xwininfo -root -children | grep -o '"XI-Win-[A-Za-z]*"' | tr -d '"' | tr '\n' ' ')
[ "$order" = "XI-Win-Pop XI-Win-B XI-Win-A XI-Win-Main " ] || fail "stacking order: $order"
echo "ok: $(tr '\n' ';' <"$work/out")"
