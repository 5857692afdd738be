#!/bin/bash
# A second qncorvel started on a project whose file database a first one
# holds, on an X server of its own, for two projects:
# - the shop example (its database opened in place): the second shows one
#   message, and once it is answered ends without another box and without
#   a frame left behind;
# - a project that opens its database on a working copy and goes on without
#   it (its start sets the caption only): one message, then its frame stays.
# In both the first program goes on as it was, its close ends it with 0, and
# the database is there with no lock file left.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" shop="$2" copied="$3" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xprop xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
second_pid=""
trap 'kill $xvfb $probe_pid $second_pid 2>/dev/null; rm -rf "$work"' EXIT

# Top windows of the process (first argument) with the caption (second).
windows_of() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F "\"$2\":" | awk '{print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qw "$1" && echo "$id"
    done
}
# The program's message boxes that belong to the process.
boxes_of() { windows_of "$1" "Quorvantel Corvel"; }

# Starts the second program on the project and waits for its one box;
# answers it with Return and sets box.
second_answers_one_box() {
    "$qncorvel" "$1" >"$work/second.log" 2>&1 &
    second_pid=$!
    box=""
    for _ in $(seq 300); do
        box=$(boxes_of "$second_pid")
        [ -n "$box" ] && break
        kill -0 "$second_pid" 2>/dev/null || fail "the second program ended without a message"
        sleep 0.1
    done
    [ -n "$box" ] || fail "the second program showed no message"
    [ "$(echo "$box" | wc -l)" = 1 ] || fail "the second program shows $(echo "$box" | wc -l) boxes at once"
    sleep 0.5
    xdotool windowactivate --sync "$box" 2>/dev/null
    xdotool key Return
    for _ in $(seq 50); do
        xwininfo -id "$box" >/dev/null 2>&1 || break
        sleep 0.1
    done
}

# No box of the second program comes in the next seconds (the first argument).
no_box_follows() {
    for _ in $(seq $(($1 * 10))); do
        [ -z "$(boxes_of "$second_pid")" ] || fail "a second message of the second program came up"
        kill -0 "$second_pid" 2>/dev/null || return 0
        sleep 0.1
    done
}

# The first program still runs, shows its frame and no box.
first_goes_on() {
    kill -0 "$probe_pid" 2>/dev/null || fail "the first program ended"
    xwininfo -id "$frame" >/dev/null 2>&1 || fail "the first program's frame is gone"
    [ -z "$(boxes_of "$probe_pid")" ] || fail "the first program shows a box"
}

# The first program closed by the window manager, its database there and
# unlocked.
first_closes() {
    qn_close_and_wait answer
    [ -f "$1.dat" ] || fail "the database $1 is gone"
    [ ! -e "$1.lck" ] || fail "the lock file $1.lck is left"
}

# The shop: the second one ends after its message.
qn_copy_project "$shop" shop.qnb
cp "$(dirname "$shop")/customers.rpt" .
qn_start "Shop" shop.qnb
sleep 1
[ -f shop.lck ] || fail "the first program holds no lock on its database"
second_answers_one_box shop.qnb
no_box_follows 20
kill -0 "$second_pid" 2>/dev/null && fail "the second program still runs after its message"
wait "$second_pid"
code=$?
[ "$code" = 0 ] || { cat "$work/second.log"; fail "the second program ended with $code"; }
second_pid=""
first_goes_on
first_closes shop

# The working-copy project goes on without its database, its frame titled.
rm -rf "$work/project"
qn_copy_project "$copied" shop.qnb
qn_start "Rows " shop.qnb
sleep 1
second_answers_one_box shop.qnb
no_box_follows 4
kill -0 "$second_pid" 2>/dev/null || fail "the working-copy project's second program ended"
[ -n "$(windows_of "$second_pid" "Rows ")" ] || fail "the second program's frame does not show its caption"
kill "$second_pid"
wait "$second_pid" 2>/dev/null
second_pid=""
first_goes_on
first_closes shop
echo "ok: a second program on a held database shows one message, then the shop ends and the working-copy project goes on; the first program keeps its database"
