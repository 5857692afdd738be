# Sourced by the Xvfb probe scripts. Checks the tools listed in xvfb_tools,
# makes the scratch folder $work, starts Xvfb on a display of its own and
# exports DISPLAY for Qt's xcb platform. At exit Xvfb and $probe_pid are
# stopped and $work removed. Exits 77 (skipped) when a tool is missing or
# Xvfb does not start.
for tool in $xvfb_tools; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'kill $xvfb $probe_pid 2>/dev/null; rm -rf "$work"' EXIT
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do
    [ -s "$work/displayfd" ] && break
    sleep 0.1
done
display=$(head -n1 "$work/displayfd")
[ -n "$display" ] || { echo "skip: Xvfb did not start"; exit 77; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME
