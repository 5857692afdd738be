# Sourced by the Xvfb probe scripts. Checks the tools listed in xvfb_tools,
# makes the scratch folder $work, starts Xvfb on a display of its own and
# exports DISPLAY for Qt's xcb platform. At exit Xvfb, $probe_pid and the
# window manager ($wm) are stopped and $work removed. Exits 77 (skipped) when a tool is missing or
# Xvfb does not start.
for tool in $xvfb_tools; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
work=$(mktemp -d)
wm=${wm:-}
trap 'kill $xvfb $probe_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
exec 3>"$work/displayfd"
# -noreset: by default the server resets whenever its last client leaves, and
# a client that connects meanwhile is refused; the xwininfo calls that look
# for the probe's window come and go before a slow probe has connected.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do
    [ -s "$work/displayfd" ] && break
    sleep 0.1
done
display=$(head -n1 "$work/displayfd")
[ -n "$display" ] || { echo "skip: Xvfb did not start"; exit 77; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME

# Waits up to ten seconds for the probe's window (titled as the third
# argument, "XIN-Probe" without one) and for a line of the file that begins
# with the marker; sets window_line (the window's xwininfo line), window (its
# id), wx and wy (its place on the screen) and marker_line (the first such
# line, empty when none came). Fails the test when the window does not come.
xvfb_wait_probe() {
    local output="$1" marker="$2" title="${3:-XIN-Probe}"
    window_line=""
    for _ in $(seq 100); do
        window_line=$(xwininfo -root -tree 2>/dev/null | grep "\"$title\"" | head -n1)
        [ -n "$window_line" ] && grep -q "^$marker" "$output" && break
        sleep 0.1
    done
    [ -n "$window_line" ] || { echo "probe window not found"; cat "$work/probe.err"; exit 1; }
    window=$(echo "$window_line" | awk '{print $1}')
    marker_line=$(grep -m1 "^$marker" "$output" || true)
    wx=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
    wy=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
}

# Starts openbox on the display, for probes whose windows need a window
# manager (activation, moves, decorations); the exit trap stops it.
xvfb_start_wm() {
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
}

# The usual failure: the message, then what the probe wrote to $work/out and
# $work/probe.err; exits 1. A script that shows more defines its own.
fail() {
    echo "$1"
    cat "$work/out" "$work/probe.err"
    exit 1
}

# Starts openbox, then the probe command given after the title with its
# output in $work/out and its errors in $work/probe.err (its pid in
# $probe_pid, stopped by the exit trap), and waits as xvfb_wait_probe does
# for its window of the title and its line "ready".
xvfb_run_probe() {
    local title="$1"
    shift
    xvfb_start_wm
    sleep 0.5
    "$@" >"$work/out" 2>"$work/probe.err" &
    probe_pid=$!
    xvfb_wait_probe "$work/out" ready "$title"
}

# Starts the probe command given after the marker and the title, with its
# output in $work/out and its errors in $work/probe.err (its pid in
# $probe_pid, stopped by the exit trap); with --wm first, starts openbox and
# lets it settle before. Waits as xvfb_wait_probe does for the window of the
# title and the first line that begins with the marker (in $marker_line), and
# fails the test when that line did not come.
xvfb_start_probe() {
    if [ "$1" = --wm ]; then
        shift
        xvfb_start_wm
        sleep 0.5
    fi
    local marker="$1" title="$2"
    shift 2
    "$@" >"$work/out" 2>"$work/probe.err" &
    probe_pid=$!
    xvfb_wait_probe "$work/out" "$marker" "$title"
    [ -n "$marker_line" ] || { echo "probe $marker not reported"; cat "$work/probe.err"; exit 1; }
}

# Waits up to five seconds for a line of $work/out that grep finds with the
# arguments (-x "focus 2" for the whole line, "^pressed" for its start);
# false when none came.
xvfb_wait_out() {
    for _ in $(seq 50); do
        grep -q "$@" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}
