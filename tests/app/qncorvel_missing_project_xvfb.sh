#!/bin/bash
# A project named on the command line that is not there, with a display:
# the one message box that names it (and the same line on standard error),
# no file chooser and no other window; Return closes it and the program
# ends with 1. Skips (77) when a tool is missing, unless CI=true.
qncorvel="$1"
xvfb_tools="Xvfb xdotool xwininfo"
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -m 700 "$work/run" "$work/cwd"
cd "$work/cwd" || exit 1
XDG_RUNTIME_DIR="$work/run" "$qncorvel" missing.qnb >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/probe.err" "qncorvel: the project missing.qnb is not there." Warning
boxes=$(xwininfo -root -tree | grep -c '"Warning"')
[ "$boxes" = 1 ] || fail "$boxes warning boxes"
xwininfo -root -tree | grep -qi 'choose a project\|about' && fail "a chooser or an about box is shown"
xdotool windowfocus --sync "$window"
xdotool key Return
for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "still running after the box was closed"
wait "$probe_pid"
code=$?
probe_pid=""
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(wc -l <"$work/probe.err")" = 1 ] || fail "more than the one line on stderr"
