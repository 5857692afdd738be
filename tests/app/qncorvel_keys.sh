#!/bin/bash
# The executable on a project window worked by the keyboard alone, on an X
# server of its own. The window holds, in this order, a check box bound to a
# row's field (focused first), the Other button, a field and the OK button,
# the default; each action shows its result in the frame's caption with the
# check box's field and a count of the presses:
# - Space ticks the check box and its field holds True ("Box TRUE");
# - Tab moves to Other, Space presses it; Return presses the focused Other,
#   not the default;
# - Tab moves to the field, Return there presses the default button once
#   (the pressed button then takes the focus);
# - Tab goes round from OK to the check box, Space unticks it.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" project="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
mkdir "$work/project"
cp "$project" "$work/project/keys.qnb"
cd "$work/project" || exit 1

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

caption() { xwininfo -id "$frame" 2>/dev/null | awk -F'"' 'NR == 2 {print $2}'; }

# Waits up to five seconds for the caption.
expect_caption() {
    for _ in $(seq 50); do
        [ "$(caption)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the caption is '$(caption)', not '$1'"
}

"$qncorvel" keys.qnb >"$work/qncorvel.log" 2>&1 &
probe_pid=$!
frame=""
for _ in $(seq 300); do
    kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended early"
    frame=$(xwininfo -root -tree 2>/dev/null | grep -F '"Keys ready"' | head -n1 | awk '{print $1}')
    [ -n "$frame" ] && break
    sleep 0.1
done
[ -n "$frame" ] || fail "no frame with the caption 'Keys ready'"
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"

# Each step: the keys typed, the caption they lead to, what they show.
steps=(
    "space|Box TRUE|Space ticks the focused check box"
    "Tab space|Other TRUE 1|Tab moves to Other, Space presses it"
    "Return|Other TRUE 2|Return presses the focused button, not the default"
    "Tab Return|OK TRUE 3|Tab moves to the field, Return there presses the default button once"
    "Tab space|Box FALSE|Tab goes round from OK to the check box, Space unticks it"
)
for step in "${steps[@]}"; do
    IFS='|' read -r keys expected what <<<"$step"
    # shellcheck disable=SC2086 # the keys are words of their own
    xdotool key --delay 150 $keys
    expect_caption "$expected" "$what"
done
# Nothing ran twice: the caption stays after a pause.
sleep 1
[ "$(caption)" = "Box FALSE" ] || fail "an action ran late: the caption is '$(caption)'"

# A close that arrives while the frame is busy is ignored: asked again every
# two seconds until qncorvel ends.
for n in $(seq 0 299); do
    [ $((n % 20)) = 0 ] && /usr/bin/python3 "$root/tools/wm_close.py" "$frame" 2>/dev/null
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "qncorvel did not end when closed"
wait "$probe_pid" || fail "qncorvel exited with $?"
probe_pid=""
echo "ok: Space, Tab and Return worked the project window"
