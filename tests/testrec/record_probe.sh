#!/bin/bash
# A recording made in the real qncorvel-dev on an X server of its own. The
# program is copied into a folder beside the test suite project (its menu
# "Test" begins a recording in timing mode 3, takes a screen image of the
# main frame and ends the recording); the fixture project opens the window
# "Orders" (a field, the button Add that stores the field as a row, the list
# of the rows) and its own QNTestSuite file database. xdotool begins the
# recording once the window shows, clicks into the field, types "42",
# presses Tab, clicks Add, takes the screen image (the screen is grabbed
# with tests/xvfb_screen.py at once) and ends the recording; the program is
# closed and its database saved. A fresh process reads the rows back
# (testrec_suite_reader) and record_probe.py checks them and the bitmap.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel_dev="$1" reader="$2" projects="$3" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo xwdtopnm"
. "$root/tests/xvfb_require.sh"
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    [ "${CI:-}" = true ] && { echo "fail: python3-pil missing"; exit 1; }
    echo "skip: python3-pil missing"; exit 77
fi
. "$root/tests/xvfb_start.sh"
. "$root/tests/testrec/probe_steps.sh"

start_in_test_mode "Orders ready"
test_menu b
work_the_window
test_menu s
/usr/bin/python3 "$root/tests/xvfb_screen.py" "$work/screen.xwd" || fail "no screen grab"
test_menu e
qn_close_and_wait answer

"$reader" orders.qnb . TestSubItem >"$work/items.txt" || fail "the rows cannot be read"
"$reader" orders.qnb . TestCycleSubItem >"$work/cycles.txt" || fail "the cycle rows cannot be read"
xwdtopnm "$work/screen.xwd" >"$work/screen.ppm" 2>/dev/null || fail "the grab cannot be read"
/usr/bin/python3 "$root/tests/testrec/record_probe.py" "$work/items.txt" "$work/cycles.txt" "$work/screen.ppm" \
    "$field_x,$field_y" "$add_x,$add_y" || fail "the recording is not what was done"
echo "ok: the recording holds the checkpoints, the clicks, the keys and the button, and the screen image"
