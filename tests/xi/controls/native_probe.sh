#!/bin/bash
# Starts Xvfb on a display of its own and runs the folder-tabs, image and
# console probe there. Before any input page 1 (the field) shows, the image
# holds its red picture at the top-left with grey strips right of and below
# it, and the console has its lines. xdotool clicks tab "Two": page 2's text
# must show and page 1's field hide. Then it right-clicks the image and picks
# "Clear" from the popup menu: the whole image must be grey.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails instead.
probe="$1"
probe_title=XI-Tabs-Probe
. "$(dirname "$0")/probe_start.sh"
read -r _ tx ty <<<"$(grep '^tab ' "$work/out")"
read -r _ ix iy <<<"$(grep '^image ' "$work/out")"
[ -n "$ty" ] && [ -n "$iy" ] || fail "no tab or image point reported"
# Waits up to five seconds (or the given tenths) for a state line whose
# fields make the test true.
wait_state() {
    for _ in $(seq "${2:-50}"); do
        read -r _ page field text red right below notgrey lines <<<"$(grep '^state ' "$work/out" | tail -n1)"
        (($1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_state "page == 1 && field == 1 && text == 0" || fail "page 1 is not the one shown at first"
wait_state "red == 1 && right == 1 && below == 1" ||
    fail "before Clear: picture corner $red, right strip $right, strip below $below"
wait_state "lines == 3" || fail "the console holds $lines lines"
echo "before: $(grep '^state ' "$work/out" | tail -n1)"
before=$notgrey
xdotool mousemove "$tx" "$ty" click 1
wait_state "page == 2 && field == 0 && text == 1" || fail "after the click: page $page, field $field, text $text"
echo "page 2: $(grep '^state ' "$work/out" | tail -n1)"
xdotool mousemove "$ix" "$iy" click 3
# The menu opens at the pointer, over the image: it is up once the image
# shows more pixels that are not grey than the picture alone.
wait_state "notgrey > before" || fail "no menu came up over the image"
# The menu's window opens with its top-left corner at the pointer. Its
# entries: Load File..., Paste, Clear, a separator, Copy, Save As...: five
# rows and a separator (a third of a row) between small margins; the mouse
# picks the third row (keys would depend on what the pointer hovers).
find_menu() {
    menu=$(xwininfo -root -tree | awk -v x="$ix" -v y="$iy" '
        match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/) {
            n = split($NF, at, "+"); split($(NF - 1), size, /[x+]/)
            if (at[2] - x >= -4 && at[2] - x <= 8 && at[3] - y >= -4 && at[3] - y <= 8 && size[2] > 60)
                print size[2], at[3]
        }' | tail -n1)
    read -r menu_h menu_y <<<"$menu"
    [ -n "$menu_y" ] && row=$(((menu_h - 6) * 3 / 16))
}
find_menu
[ -n "$menu_y" ] || fail "the menu's window was not found"
# The menu takes a click only on the row the pointer has moved onto; a click
# it did not take leaves it open, and the move and click are tried again. A
# click a loaded machine delivered before the row was lit closes the menu
# without a choice: then it is opened again.
cleared=0
for _ in 1 2 3 4; do
    # A choice a loaded machine carried out late may show only now.
    if wait_state "notgrey == 0" 1; then
        cleared=1
        break
    fi
    if ! wait_state "notgrey > before"; then
        xdotool mousemove "$ix" "$iy" click 3
        wait_state "notgrey > before" || continue
        find_menu
        [ -n "$menu_y" ] || continue
    fi
    xdotool mousemove "$((ix + 20))" "$((menu_y + 3 + row * 5 / 2))"
    sleep 0.3
    xdotool mousemove_relative 1 0
    sleep 0.3
    xdotool click 1
    if wait_state "notgrey == 0" 100; then
        cleared=1
        break
    fi
done
[ "$cleared" = 1 ] || fail "after Clear $notgrey sampled image pixels are not grey"
# The probe ends when told; a fault of its end (a sanitizer report) fails too.
probe_done
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe ended with $status"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
