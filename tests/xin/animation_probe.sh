#!/bin/bash
# Starts Xvfb on a display of its own and runs the animation probe there on
# a clip made with ffmpeg: red for a second, then blue for a second. The
# screen must show the red pictures first, the blue ones after a second, and
# when the clip has ended the first (red) picture again with nothing playing.
# Exits 77 (skipped) when the X tools or ffmpeg are missing or Xvfb does not
# start.
probe="$1"
xvfb_tools="Xvfb xwininfo ffmpeg"
. "$(dirname "$0")/../xvfb_start.sh"
ffmpeg -v error -y -f lavfi -i color=c=red:s=32x24:r=10:d=1 -f lavfi -i color=c=blue:s=32x24:r=10:d=1 \
    -filter_complex '[0][1]concat=n=2:v=1:a=0' -c:v rawvideo -pix_fmt bgr24 "$work/clip.avi" ||
    fail "ffmpeg made no clip"
"$probe" "$work/clip.avi" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready XIN-Animation-Probe
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ playing frame r g b <<<"$(grep '^state ' "$work/out" | tail -n1)"
        [ -n "$b" ] && (($1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_state "playing == 1 && frame < 10 && r > 200 && b < 60" || fail "no red picture on the screen while playing"
wait_state "playing == 1 && frame >= 10 && b > 200 && r < 60" || fail "no blue picture on the screen after a second"
wait_state "playing == 0 && frame == 0 && r > 200 && b < 60" || fail "the first picture is not shown again at the end"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
