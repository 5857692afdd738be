#!/bin/bash
# Starts Xvfb on a display of its own and runs the gallery probe: every
# graph kind drawn on the real X server, written as a PNG and probed at
# the positions its graph object computes. The PNGs go to $QN_GALLERY_DIR
# when it is set, else into this script's scratch folder, which goes at the
# end. A real click (xdotool) moves the line graph by a category. Exits 77
# (skipped) when Xvfb or xdotool is missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xdotool"
. "$(dirname "$0")/../xvfb_start.sh"
out="${QN_GALLERY_DIR:-$work/gallery}"
mkdir -p "$out" || exit 1
QN_GALLERY_OUT="$out" TMPDIR="$work" "$probe"
status=$?
[ "$status" -eq 0 ] && echo "ok: $(ls "$out" | grep -c '^kind-.*\.png$') pictures in $out"
exit "$status"
