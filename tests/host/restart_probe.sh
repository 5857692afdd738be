#!/bin/bash
# Runs the probe's restart mode: the held process must not have run while
# the probe lived, and must run once the probe has ended.
probe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$("$probe" restart "$work/ran") || { echo "probe failed: $out"; exit 1; }
[ "$out" = held ] || { echo "the restart process ran too early: $out"; exit 1; }
for _ in $(seq 50); do
    [ -e "$work/ran" ] && break
    sleep 0.1
done
[ -e "$work/ran" ] || { echo "the restart process never ran"; exit 1; }
echo "ok: held until the end, then run"
