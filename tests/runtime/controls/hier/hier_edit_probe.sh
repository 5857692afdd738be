#!/bin/bash
# Starts Xvfb on a display of its own and runs the hierarchical edit probe:
# xdotool clicks the collapsed Frame row's expand element, double-clicks
# the Color field that appears, types 42 over its value and presses
# Return. Then the Color node must hold 42 and its row show it. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start; with
# CI=true a missing tool fails instead.
probe="$1"
probe_title=Hier-Main
. "$(dirname "$0")/../../../xi/controls/probe_start.sh"
wait_line() {
    for _ in $(seq 50); do
        grep -q "$1" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}
read -r _ bx by <<<"$(grep '^box ' "$work/out")"
[ -n "$by" ] || fail "the probe did not report the Frame row's expand element"
sleep 0.5
xdotool mousemove "$bx" "$by" click 1
wait_line '^field ' || fail "the Frame row did not expand"
read -r _ fx fy <<<"$(grep '^field ' "$work/out" | tail -n1)"
xdotool mousemove "$fx" "$fy" click --repeat 2 --delay 80 1
sleep 0.3
xdotool key --window "$window" End BackSpace
xdotool type --window "$window" --delay 50 "42"
xdotool key --window "$window" Return
wait_line '^value 42$' || fail "the Color node did not take the typed value"
wait_line '^row Color: \[42\]$' || fail "the Color row does not show the stored value"
probe_done
echo "ok: $(grep -E '^(value|row) ' "$work/out" | tail -n2 | tr '\n' ';')"
