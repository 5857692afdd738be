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
xvfb_wait_probe "$work/events" client
sleep 0.3
read -r _ cx cy <<<"$marker_line"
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
