#!/bin/bash
# Starts Xvfb on a display of its own, runs the probe there, finds its window
# with xwininfo and clicks into its MDI client with xdotool; the probe must
# report the press at that point, then menu updates around the release.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" >"$work/events" 2>"$work/probe.err" &
probe_pid=$!
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | grep '"XIN-Probe"' | head -n1 | awk '{print $1}')
    [ -n "$window" ] && grep -q '^client' "$work/events" && break
    sleep 0.1
done
[ -n "$window" ] || { echo "probe window not found"; cat "$work/probe.err"; exit 1; }
sleep 0.3
read -r _ cx cy < <(grep '^client' "$work/events")
wx=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
wy=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
xdotool mousemove $((wx + cx + 30)) $((wy + cy + 20)) click 1
for _ in $(seq 50); do
    kill -0 $probe_pid 2>/dev/null || break
    sleep 0.1
done
wait $probe_pid
got=$(grep -E '^event (7|8|22)' "$work/events" | sed -n '/^event 7/,$p' | head -n4 | tr '\n' ';')
want="event 7 20 30;event 22;event 8 20 30;event 22;"
if [ "$got" != "$want" ]; then
    echo "expected: $want"
    echo "got:      $got"
    cat "$work/events" "$work/probe.err"
    exit 1
fi
echo "ok: $got"
