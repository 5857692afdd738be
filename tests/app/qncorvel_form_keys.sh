#!/bin/bash
# The executable on a window of a list, a form, a check box and two buttons,
# worked by the keyboard on an X server of its own. The list, sized in
# characters and rows, shows the books by title (Emma 1815, Ivanhoe 1819,
# Persuasion 1817) and the form the current one in its prompted fields Title
# and Year; OK is the default button. A click puts the focus into Title.
# - Shift+Tab from Title goes back to the list, and Return there presses the
#   default button;
# - "abcd" typed into Year is refused with a message when Tab leaves it, and
#   the focus stays there;
# - a year Year takes, then Tab, passes the prompts to the check box;
#   Shift+Tab goes back to Year;
# - Other shows the year stored, not the letters;
# - Tab goes on from Other over OK round to the list, Down moves to the next
#   row, and Return in the list presses the default button once, which
#   shows that row's own year.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" project="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
qn_copy_project "$project" form_keys.qnb

message_box() { xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1 | awk '{print $1}'; }

qn_start "Books ready" form_keys.qnb
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
# The window stands at 40, 20 of the frame that fills the screen; Title at
# y 71 from x 105.
click_title() {
    xdotool mousemove 190 71 click 1
    sleep 0.5
}
click_title
xdotool key --delay 150 shift+Tab Return
expect_caption "OK 1 Emma 1815" "Shift+Tab from the form's first field goes back to the list, where Return presses the default button"
click_title

xdotool key --delay 150 Tab ctrl+a a b c d Tab
wait_for '[ -n "$(message_box)" ]' || fail "letters typed into Year were taken without a message"
box=$(message_box)
xdotool windowactivate --sync "$box" 2>/dev/null
xdotool key Return
wait_for '[ -z "$(message_box)" ]' || fail "the message on the letters did not close on Return"
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
[ "$(caption)" = "OK 1 Emma 1815" ] || fail "the refused year ran an action: the caption is '$(caption)'"

# Each step: the keys typed, the caption they lead to, what they show.
steps=(
    "ctrl+a 1 8 1 6 Tab space|Box TRUE|the focus stayed in Year; Tab from it passes the prompts to the check box"
    "shift+Tab Tab space|Box FALSE|Shift+Tab goes back to Year, Tab again to the check box"
    "Tab space|Other Emma 1816|Tab moves to Other, which shows the year stored"
    "Tab Tab Down Return|OK 2 Ivanhoe 1819|Tab goes over OK into the list, Down to the next row, Return presses the default button"
)
qn_key_steps "${steps[@]}"

qn_close_and_wait answer
echo "ok: a refused year kept the focus, Tab and Shift+Tab passed the prompts and left the form both ways, Return in the list pressed the default button"
