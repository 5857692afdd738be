#!/bin/bash
# The executable on a project whose file database is opened as a working
# copy, under a window manager (openbox) on an X server of its own:
# - three rows are added from the menu (File / Add; the caption shows the
#   last row's number), the frame is closed by the manager (WM_DELETE_WINDOW),
#   and qncorvel ends with 0 leaving no working copy (*0000.*) in the folder;
# - started again, the caption shows the third row, and the second close
#   leaves no working copy either.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" shop="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb openbox xdotool xprop xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
# The project opens its database beside itself.
qn_copy_project "$shop" shop.qnb

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    ls "$work/project"
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

qn_start_openbox

# File / Add by the keyboard, asked again as a person would when the menu
# did not open yet; the caption then names the new row.
add_row() {
    for _ in 1 2 3 4 5; do
        xdotool windowactivate --sync "$frame" 2>/dev/null
        xdotool key alt+f
        sleep 0.5
        xdotool key a
        wait_for "caption_is 'Rows $1'" && return 0
        xdotool key Escape Escape
    done
    fail "File / Add did not add row $1"
}

no_working_copy() {
    local left
    left=$(ls | grep '0000\.' || true)
    [ -z "$left" ] || fail "working copies left behind: $left"
}

qn_start "Rows " shop.qnb
sleep 1
for row in 1 2 3; do
    add_row "$row"
done
qn_close_and_wait answer
no_working_copy
ls shop.* >/dev/null 2>&1 || fail "the database itself is gone"

qn_start "Rows 3" shop.qnb
qn_close_and_wait answer
no_working_copy
echo "ok: three rows added, the frame closed by the manager, the rows back after a restart, no working copy left"
