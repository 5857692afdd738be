#!/bin/bash
# Starts Xvfb on a display of its own and the probe there, minimized, with
# the single-instance rule; then a second copy, which must give up without a
# window of its own and bring the first one back, which then ends.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" instance >"$work/first" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/first" started XIN-Instance
"$probe" instance >"$work/second" 2>>"$work/probe.err"
second=$?
[ "$second" = 0 ] && grep -q '^refused' "$work/second" || {
    echo "the second copy did not give up (exit $second)"; cat "$work/second" "$work/probe.err"; exit 1; }
count=$(xwininfo -root -tree | grep -c '"XIN-Instance"')
[ "$count" = 1 ] || { echo "expected one window, found $count"; exit 1; }
for _ in $(seq 100); do
    grep -q '^restored' "$work/first" && break
    sleep 0.1
done
grep -q '^restored' "$work/first" || { echo "the first copy was not restored"; cat "$work/first" "$work/probe.err"; exit 1; }
wait $probe_pid || { echo "the first copy failed"; cat "$work/probe.err"; exit 1; }
echo "ok: one window, the first copy came back"
