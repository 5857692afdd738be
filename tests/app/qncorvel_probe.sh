# Sourced by the scripts that run qncorvel on a project under Xvfb, after
# tests/xvfb_start.sh: the environment qncorvel runs in, the project copied
# into $work/project (the current folder then), and the steps the scripts
# share: start a window manager, start and wait for the frame, read its
# caption, close it the way a window manager does and check the exit code.
# A script may define fail() again after this file to show more of what it
# checks.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"

# Copies the project (first argument) into $work/project under the name
# given and makes that folder current.
qn_copy_project() {
    mkdir -p "$work/project"
    cp "$1" "$work/project/$2"
    cd "$work/project" || exit 1
}

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

# Starts openbox with the scratch folder as its home (xvfb_start.sh's exit
# trap stops it) and waits up to ten seconds for it to manage the screen.
qn_start_openbox() {
    HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
}

caption() { xwininfo -id "$frame" 2>/dev/null | awk -F'"' 'NR == 2 {print $2}'; }
caption_is() { xwininfo -id "$frame" 2>/dev/null | grep -qF "\"$1\""; }

# Waits up to five seconds for the test (a shell command) to hold.
wait_for() {
    for _ in $(seq 50); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Whether a line of a form field (at y, from x 80 to 270) holds no text.
field_blank() {
    /usr/bin/python3 - "$1" <<'EOF'
import sys
from Xlib import X, display
y = int(sys.argv[1])
root = display.Display().screen().root
data = root.get_image(80, y - 4, 190, 9, X.ZPixmap, 0xFFFFFFFF).data
sys.exit(0 if all(data[i:i + 3] == b"\xff\xff\xff" for i in range(0, len(data), 4)) else 1)
EOF
}

# Waits up to five seconds for the caption; fails with what it shows.
expect_caption() {
    for _ in $(seq 50); do
        [ "$(caption)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the caption is '$(caption)', not '$1'"
}

# Types the steps given, each "keys|caption|what": the keys (xdotool key
# names) typed, then the caption they must lead to within five seconds;
# what names the step in the failure. After the last step the caption must
# stay a second (nothing ran twice or late).
qn_key_steps() {
    local step keys expected what
    for step in "$@"; do
        IFS='|' read -r keys expected what <<<"$step"
        # shellcheck disable=SC2086 # the keys are words of their own
        xdotool key --delay 150 $keys
        expect_caption "$expected" "$what"
    done
    sleep 1
    [ "$(caption)" = "$expected" ] || fail "an action ran late: the caption is '$(caption)'"
}

# Starts qncorvel on the project (the arguments after the first) and waits
# up to thirty seconds for a top window whose caption is the first argument;
# sets frame and probe_pid.
qn_start() {
    local title="$1"
    shift
    "$qncorvel" "$@" >"$work/qncorvel.log" 2>&1 &
    probe_pid=$!
    frame=""
    for _ in $(seq 300); do
        kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended early"
        frame=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n1 | awk '{print $1}')
        [ -n "$frame" ] && break
        sleep 0.1
    done
    [ -n "$frame" ] || fail "no frame with the caption '$title'"
}

# Closes the frame as a window manager does (WM_DELETE_WINDOW) and waits up
# to sixty seconds for qncorvel to end with 0. A frame busy with its start
# ignores the close, so it is asked again every two seconds for the first
# twenty. With "answer", a message box of the system that comes up meanwhile
# (the save question) is given its default answer by Return.
qn_close_and_wait() {
    local answer="${1:-}" code="" box answered=""
    for n in $(seq 0 600); do
        if [ $((n % 20)) = 0 ] && [ "$n" -le 200 ]; then
            /usr/bin/python3 "$root/tools/wm_close.py" "$frame" 2>/dev/null
        fi
        if [ "$answer" = answer ]; then
            box=$(xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1 | awk '{print $1}')
            if [ -n "$box" ] && [ "$box" != "$answered" ]; then
                sleep 1
                xdotool windowactivate --sync "$box" 2>/dev/null
                xdotool key Return
                answered="$box"
            fi
        fi
        if ! kill -0 "$probe_pid" 2>/dev/null; then
            wait "$probe_pid"
            code=$?
            break
        fi
        sleep 0.1
    done
    probe_pid=""
    [ -n "$code" ] || fail "the close did not end qncorvel"
    [ "$code" = 0 ] || fail "qncorvel exited with $code after the close"
}
