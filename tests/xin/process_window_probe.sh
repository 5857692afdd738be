#!/bin/bash
# Starts Xvfb with openbox and a window of another program (the probe in its
# window role), then acts on that window through XinProcessWindowControl:
# minimise, maximise, restore, a process without windows, and close, each
# checked in the window manager's state of the window. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xprop openbox"
. "$(dirname "$0")/../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
"$probe" window >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
for _ in $(seq 100); do
    id=$(xwininfo -root -tree 2>/dev/null | grep '"PW-Other"' | head -n1 | awk '{print $1}')
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || fail "the other program's window did not come"
sleep 0.5
control() { "$probe" control "$1" "$2" 2>>"$work/probe.err"; }
states() { xprop -id "$id" _NET_WM_STATE 2>/dev/null; }
# Waits up to three seconds for the window state to match (or, with !, not to).
wait_state() {
    for _ in $(seq 30); do
        if [ "$1" = "!" ]; then
            states | grep -q "$2" || return 0
        else
            states | grep -q "$1" && return 0
        fi
        sleep 0.1
    done
    return 1
}
[ "$(control "$probe_pid" 1)" = 1 ] || fail "the other program's window was not found"
wait_state _NET_WM_STATE_HIDDEN || fail "minimise left the window shown: $(states)"
[ "$(control "$probe_pid" 2)" = 1 ] || fail "maximise found no window"
wait_state _NET_WM_STATE_MAXIMIZED_VERT || fail "maximise did not maximise: $(states)"
wait_state ! _NET_WM_STATE_HIDDEN || fail "maximise left the window minimised: $(states)"
[ "$(control "$probe_pid" 3)" = 1 ] || fail "restore found no window"
wait_state ! _NET_WM_STATE_MAXIMIZED_VERT || fail "restore left the window maximised: $(states)"
[ "$(control 999999999 0)" = 0 ] || fail "a process without windows was answered 1"
[ "$(control "$probe_pid" 7)" = 1 ] || fail "close found no window"
for _ in $(seq 50); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "the other program's window was not closed"
echo "ok"
