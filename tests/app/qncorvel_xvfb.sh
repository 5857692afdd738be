#!/bin/bash
# The executable end to end on an X server of its own: qncorvel on the
# example project shows its frame with the start action's caption and no
# other window (nothing was asked), closes when asked and exits with 0. The
# project's window inside the frame is the in-process probe's to check.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" project="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xwininfo xwd xwdtopnm pnmtopng"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
# A sanitized build: the caches Fontconfig keeps and the D-Bus connection Qt
# opens under a real X server live until the process ends.
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
bash "$root/tools/run-project" "$qncorvel" "$project" "Hello started" "$work/hello.png"
