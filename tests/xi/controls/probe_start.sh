# Sourced by the control probes' scripts with $probe and $probe_title set:
# like tests/xvfb_start.sh (skip with 77 when a tool is missing) except that
# with CI=true a missing tool fails; then starts the probe with its output in
# $work/out and waits for its window and its "ready" line. fail prints the
# reason with the probe's output and fails.
for tool in Xvfb xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null && [ "$CI" = true ]; then
        echo "$tool missing"
        exit 1
    fi
done
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "${BASH_SOURCE[0]}")/../../xvfb_start.sh"
# The probe ends once this file exists (probe_done), else after its own time.
export QN_PROBE_DONE="$work/done"
xvfb_start_probe ready "$probe_title" "$probe"
probe_done() {
    touch "$QN_PROBE_DONE"
}
