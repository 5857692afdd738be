#!/bin/bash
# The automation object "QN.Corvel" of the real executable, on a session bus
# and an X server of its own:
# - "qncorvel -Automation" claims its bus name and shows no window;
# - a client that keeps its connection reads bVisible (false);
# - gdbus starts it on the example project: the frame comes with the start
#   action's caption; bVisible false unmaps it, true maps it again;
# - script text handed over runs in the project: it calls a statement that
#   sets the caption;
# - text with a mistake in it comes back to the caller as a D-Bus error with
#   the message, at once, and the next call works;
# - a second StartCorvel answers false and leaves one frame;
# - in a second run, a client that only reads bVisible and leaves lets the
#   process end by itself, after the object's linger;
# - in a third run, gdbus introspect leaves the server serving; a hidden
#   StartCorvel of one-shot calls on a project with a working copy keeps the
#   program for the calls after it (a mistake answered as an error, nobody
#   asked), and its end closes the database and leaves no working copy.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" holder="$2" project="$3" copying="$4" root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "$QN_PROBE_BUS" ]; then
    command -v dbus-run-session >/dev/null || {
        [ "$CI" = true ] && { echo "fail: dbus-run-session missing"; exit 1; }
        echo "skip: dbus-run-session missing"; exit 77; }
    # A bus of the probe's own, gone with it.
    QN_PROBE_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi
xvfb_tools="Xvfb xwininfo gdbus"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
cd "$work" || exit 1
holder_pid=""
trap 'kill $xvfb $probe_pid $holder_pid 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

corvel() {
    gdbus call --session --timeout 20 --dest org.qncorvel.Corvel --object-path /QN/Corvel --method "$@"
}
visible() { corvel org.freedesktop.DBus.Properties.Get org.qncorvel.Corvel bVisible; }
set_visible() { corvel org.freedesktop.DBus.Properties.Set org.qncorvel.Corvel bVisible "<$1>"; }

# Starts qncorvel for automation and waits up to 30 seconds for its bus name.
start_server() {
    "$qncorvel" -Automation >"$work/qncorvel.log" 2>&1 &
    probe_pid=$!
    for _ in $(seq 300); do
        kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended before it served"
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.qncorvel.Corvel 2>/dev/null | grep -q true && return
        sleep 0.1
    done
    fail "the bus name was not claimed"
}

# Finds the frame by its caption within ten seconds; sets frame.
find_frame() {
    frame=""
    for _ in $(seq 100); do
        frame=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | head -n1 | awk '{print $1}')
        [ -n "$frame" ] && return 0
        sleep 0.1
    done
    fail "no window captioned '$1'"
}

map_state() { xwininfo -id "$frame" 2>/dev/null | awk '/Map State/ {print $3}'; }
expect_map_state() {
    for _ in $(seq 50); do
        [ "$(map_state)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the frame is $(map_state), not $1"
}

# --- first run: a client that stays ------------------------------------------------
start_server
sleep 0.5
named=$(xwininfo -root -tree | grep -c '"Hello')
[ "$named" = 0 ] || fail "a window was shown before any client started the program"

mkfifo "$work/hold"
"$holder" <"$work/hold" >"$work/held" 2>&1 &
holder_pid=$!
exec 7>"$work/hold"
for _ in $(seq 100); do
    [ -s "$work/held" ] && break
    sleep 0.1
done
[ "$(cat "$work/held")" = "held false" ] || fail "bVisible before the start: $(cat "$work/held")"

# The start flag runs the project's start actions (the caption is set by one).
answer=$(corvel org.qncorvel.Corvel.StartCorvel "$project" "" true true) || fail "StartCorvel failed"
[ "$answer" = "(true,)" ] || fail "StartCorvel answered $answer"
find_frame "Hello started"
expect_map_state IsViewable "after the start"
[ "$(visible)" = "(<true>,)" ] || fail "bVisible after the start: $(visible)"

set_visible false >/dev/null || fail "setting bVisible false failed"
expect_map_state IsUnMapped "bVisible false"
[ "$(visible)" = "(<false>,)" ] || fail "bVisible after hiding: $(visible)"
set_visible true >/dev/null || fail "setting bVisible true failed"
expect_map_state IsViewable "bVisible true"

# A statement called from the text, read through the project's definitions.
corvel org.qncorvel.Corvel.ProcessCorvelScript 'SetTaskWindowTitle( "Scripted " + "by a client" )' >/dev/null ||
    fail "ProcessCorvelScript failed"
find_frame "Scripted by a client"

# A mistake: the caller is told what the runtime would have shown, at once.
started=$(date +%s%N)
corvel org.qncorvel.Corvel.ProcessCorvelScript 'SetTaskWindowTitle( "Half" ' >/dev/null 2>"$work/script.err" &&
    fail "a script with a mistake answered as done"
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$elapsed" -lt 1000 ] || fail "the script error took $elapsed ms"
grep -q 'org.freedesktop.DBus.Error.Failed' "$work/script.err" || fail "no D-Bus error: $(cat "$work/script.err")"
grep -qi 'expression' "$work/script.err" || fail "the error has not the message: $(cat "$work/script.err")"
corvel org.qncorvel.Corvel.ProcessCorvelScript 'SetTaskWindowTitle( "Scripted again" )' >/dev/null ||
    fail "the call after a script error failed"
find_frame "Scripted again"

answer=$(corvel org.qncorvel.Corvel.StartCorvel "$project" "" true true)
[ "$answer" = "(false,)" ] || fail "a second StartCorvel answered $answer"
frames=$(xwininfo -root -tree | grep -c '"Scripted again"')
[ "$frames" = 1 ] || fail "$frames frames after the second start"

# The user has had the frame: the client's leaving does not end the program.
exec 7>&-
wait "$holder_pid"
holder_pid=""
sleep 1
kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended when its client left, with the frame shown"
kill "$probe_pid"
wait "$probe_pid" 2>/dev/null

# --- second run: a client that only looks ------------------------------------------------
start_server
[ "$(visible)" = "(<false>,)" ] || fail "bVisible of a new server: $(visible)"
# The object lingers for the next one-shot call (ten seconds).
sleep 2
kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended as its looking client left"
for _ in $(seq 200); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "qncorvel went on after its only client left"
wait "$probe_pid"
code=$?
probe_pid=""
[ "$code" = 0 ] || fail "qncorvel ended with $code"

# --- third run: one-shot calls, nothing shown ----------------------------------------------
start_server
gdbus introspect --session --dest org.qncorvel.Corvel --object-path /QN/Corvel >"$work/introspect.txt" ||
    fail "gdbus introspect failed"
grep -q ProcessCorvelScript "$work/introspect.txt" || fail "the introspection names no ProcessCorvelScript"
sleep 1
kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended after gdbus introspect"
mkdir "$work/copying"
cp "$copying"/* "$work/copying/"
answer=$(corvel org.qncorvel.Corvel.StartCorvel "$work/copying/shop.qnb" "$work/copying" true false) ||
    fail "the hidden StartCorvel failed"
[ "$answer" = "(true,)" ] || fail "the hidden StartCorvel answered $answer"
sleep 2
kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended at once after a hidden StartCorvel"
ls "$work/copying"/Shop0000.* >/dev/null 2>&1 || fail "the project opened no working copy: $(ls "$work/copying")"
# Nobody sees the frame: a mistake is answered, not shown in a box that
# would hold every later call.
corvel org.qncorvel.Corvel.ProcessCorvelScript '( 1 +' >/dev/null 2>"$work/hidden.err" &&
    fail "a hidden script with a mistake answered as done"
grep -q 'org.freedesktop.DBus.Error.Failed' "$work/hidden.err" || fail "hidden: $(cat "$work/hidden.err")"
corvel org.qncorvel.Corvel.ProcessCorvelScript '1 == 1' >/dev/null || fail "the call after a hidden error failed"
for _ in $(seq 300); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "qncorvel went on after its last one-shot client"
wait "$probe_pid"
code=$?
probe_pid=""
[ "$code" = 0 ] || fail "qncorvel ended with $code after the hidden start"
left=$(cd "$work/copying" && ls Shop0000.* 2>/dev/null)
[ -z "$left" ] || fail "the working copy was left: $left"
echo "ok: served, started, shown, hidden, scripted, errors answered, started once; ended after a looking"\
     "client; introspected and one-shot hidden calls served, ended without a working copy"
