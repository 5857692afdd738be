#!/bin/bash
# A recording played back in the real qncorvel-dev on an X server of its
# own. The first run records through the suite menu (begin, the work of
# tests/testrec/probe_steps.sh, an application-state and a screen-image
# checkpoint after the button, end, which also keeps the test item); the
# screen is grabbed after it. The fixture plays the kept item back in its
# start action (TestPlayback) and shows the result in its caption. The second
# run plays it back on the data the recording began with: the result is
# false, ReplayError holds no row and the screen equals the grab after the
# recording. The third run does the same with a button Add that stores
# another value: the result is true, ReplayError holds a difference of a
# value (ErrorType 110) and one of the screen image (ErrorType 100) whose
# difference file marks pixels in the list only (replay_probe.py).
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

grab() {
    /usr/bin/python3 "$root/tests/xvfb_screen.py" "$work/$1.xwd" || fail "no screen grab"
    xwdtopnm "$work/$1.xwd" >"$work/$1.ppm" 2>/dev/null || fail "the grab $1 cannot be read"
}

# Waits up to a minute for the playback's caption.
played() {
    for _ in $(seq 600); do
        case "$(caption)" in "Played "*) return 0 ;; esac
        sleep 0.1
    done
    fail "no playback ended: the caption is '$(caption)'"
}

# The recording, on an empty Orders table.
start_in_test_mode "Orders ready"
test_menu b
work_the_window
test_menu a
test_menu s
test_menu e
grab recorded
qn_close_and_wait answer
"$reader" orders.qnb . TestSubItem >"$work/items.txt" || fail "the rows cannot be read"

# Each playback begins on the data the recording began with.
playback() {
    rm -f shop.*
    qn_start "Orders ready" --test-mode orders.qnb
    played
    sleep 1
    result="$(caption)"
    grab "$1"
    qn_close_and_wait answer
    "$reader" orders.qnb . ReplayError >"$work/$1.txt" || fail "the findings of $1 cannot be read"
}

playback unchanged
[ "$result" = "Played FALSE" ] || fail "the unchanged playback gave '$result': $(cat "$work/unchanged.txt")"
cp "$projects/changed/orders.qnb" orders.qnb
playback changed
[ "$result" = "Played TRUE" ] || fail "the playback of the changed button gave '$result'"

/usr/bin/python3 "$root/tests/testrec/replay_probe.py" "$work" || fail "the playbacks found other differences"
echo "ok: the unchanged playback found nothing and left the screen as recorded; the changed button gave a value and a screen-image difference"
