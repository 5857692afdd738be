#!/bin/bash
# The executable on a project window worked by the keyboard alone, on an X
# server of its own. The window holds, in this order, a check box bound to a
# row's field (focused first), the Other button, a field and the OK button,
# the default; each action shows its result in the frame's caption with the
# check box's field and a count of the presses:
# - Space ticks the check box and its field holds True ("Box TRUE");
# - Tab moves to Other, Space presses it; Return presses the focused Other,
#   not the default;
# - Tab moves to the field, Return there presses the default button once
#   (the pressed button then takes the focus);
# - Tab goes round from OK to the check box, Space unticks it.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" project="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
qn_copy_project "$project" keys.qnb

qn_start "Keys ready" keys.qnb
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"

# Each step: the keys typed, the caption they lead to, what they show.
steps=(
    "space|Box TRUE|Space ticks the focused check box"
    "Tab space|Other TRUE 1|Tab moves to Other, Space presses it"
    "Return|Other TRUE 2|Return presses the focused button, not the default"
    "Tab Return|OK TRUE 3|Tab moves to the field, Return there presses the default button once"
    "Tab space|Box FALSE|Tab goes round from OK to the check box, Space unticks it"
)
qn_key_steps "${steps[@]}"

qn_close_and_wait
echo "ok: Space, Tab and Return worked the project window"
