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
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
# The project opens its database beside itself.
mkdir "$work/project"
cp "$shop" "$work/project/shop.qnb"
cd "$work/project" || exit 1

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    ls "$work/project"
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
trap 'kill $manager $probe_pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

# Waits up to five seconds for the test (a shell command) to hold.
wait_for() {
    for _ in $(seq 50); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

caption_is() { xwininfo -id "$frame" 2>/dev/null | grep -qF "\"$1\""; }

# Starts qncorvel and waits for its frame with the caption; sets frame.
start() {
    "$qncorvel" shop.qnb >"$work/qncorvel.log" 2>&1 &
    probe_pid=$!
    frame=""
    for _ in $(seq 300); do
        kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended early"
        frame=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | head -n1 | awk '{print $1}')
        [ -n "$frame" ] && break
        sleep 0.1
    done
    [ -n "$frame" ] || fail "no frame with the caption '$1'"
}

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

# Closes the frame through the manager and waits for qncorvel to end with 0.
close_by_manager() {
    local code="" box answered=""
    for n in $(seq 0 600); do
        # The frame ignores a close while its start runs: asked again.
        if [ $((n % 20)) = 0 ] && [ "$n" -le 200 ]; then
            /usr/bin/python3 "$root/tools/wm_close.py" "$frame" 2>/dev/null
        fi
        # The save question ("Save Changes to "Shop" database ?"): Return
        # takes its default answer, Save.
        box=$(xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1 | awk '{print $1}')
        if [ -n "$box" ] && [ "$box" != "$answered" ]; then
            sleep 1
            xdotool windowactivate --sync "$box" 2>/dev/null
            xdotool key Return
            answered="$box"
        fi
        if ! kill -0 "$probe_pid" 2>/dev/null; then
            wait "$probe_pid"
            code=$?
            break
        fi
        sleep 0.1
    done
    probe_pid=""
    [ -n "$code" ] || fail "the manager's close did not end qncorvel"
    [ "$code" = 0 ] || fail "qncorvel exited with $code after the manager's close"
}

no_working_copy() {
    local left
    left=$(ls | grep '0000\.' || true)
    [ -z "$left" ] || fail "working copies left behind: $left"
}

start "Rows "
sleep 1
for row in 1 2 3; do
    add_row "$row"
done
close_by_manager
no_working_copy
ls shop.* >/dev/null 2>&1 || fail "the database itself is gone"

start "Rows 3"
close_by_manager
no_working_copy
echo "ok: three rows added, the frame closed by the manager, the rows back after a restart, no working copy left"
