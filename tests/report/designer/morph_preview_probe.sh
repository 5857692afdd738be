#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the morph and
# preview probe: xdotool right-clicks the current Query Open item, opens
# "Morph Query to..." and chooses Script; the query's style must then be
# Script and its item must look different. Ctrl+I, R must insert a detail
# line and Ctrl+R, R delete the query with its Close. The preview dialog
# opens and
# xdotool chooses "None" in Expand Level; the text rows counted in a grab of
# the preview must be the rows the model shows. A grab of the dialog goes to
# the path of the second argument. Exits 77 (skipped) when the X tools are
# missing or Xvfb does not start.
probe="$1"
shot="$2"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
# The first line that begins with the word, after up to fifteen seconds.
wait_line() {
    for _ in $(seq 150); do
        grep -q "^$1" "$work/out" && { grep -m1 "^$1" "$work/out"; return 0; }
        sleep 0.1
    done
    return 1
}
xvfb_start_probe --wm places "Report Writer" "$probe" "$shot"
read -r _ qx qy <<<"$marker_line"
[ -n "$qy" ] || fail "no places reported"
xdotool mousemove --sync "$qx" "$qy" click 3
read -r _ mx my <<<"$(wait_line menu)" || fail "no context menu"
xdotool mousemove --sync "$mx" "$my"
sleep 0.3
xdotool click 1
read -r _ sx sy <<<"$(wait_line submenu)" || fail "no Morph submenu"
# Along the submenu's row first, so that the pointer does not cross the
# main menu's other entries on its way.
xdotool mousemove --sync "$sx" "$my"
sleep 0.2
xdotool mousemove --sync "$sx" "$sy"
sleep 0.3
xdotool click 1
read -r _ style changed <<<"$(wait_line morphed)" || fail "the query was not morphed"
[ "$style" = 2 ] || fail "style $style after Morph Query to Script"
[ "$changed" -gt 50 ] || fail "the Query Open item did not repaint ($changed pixels changed)"
# The two-stroke shortcuts: Insert Detail, then Delete Line on the query.
xdotool key --delay 150 ctrl+i r
read -r _ kind <<<"$(wait_line inserted)" || fail "Ctrl+I, R inserted nothing"
[ "$kind" = 4 ] || fail "Ctrl+I, R inserted a line of kind $kind"
xdotool key --delay 150 ctrl+r r
read -r _ count <<<"$(wait_line deleted)" || fail "Ctrl+R, R did not delete the query"
[ "$count" = 7 ] || fail "$count lines after deleting the query, not 7"
read -r _ cx cy <<<"$(wait_line combo)" || fail "no preview dialog"
xdotool mousemove --sync "$cx" "$cy" click 1
read -r _ nx ny <<<"$(wait_line none)" || fail "the Expand Level list did not open"
sleep 0.3
xdotool mousemove --sync "$nx" "$ny" click 1
read -r _ grabbed expected <<<"$(wait_line rows)" || fail "no rows counted"
wait $probe_pid || fail "the probe failed"
[ "$grabbed" = "$expected" ] || fail "the grab shows $grabbed text rows, the model $expected"
[ "$expected" = 2 ] || fail "with None $expected rows are shown, not the two headers"
[ -s "$shot" ] || fail "no screenshot"
echo "ok: Script form ($changed pixels changed), $grabbed rows shown with None, screenshot $shot"
