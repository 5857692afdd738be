#!/bin/bash
# The shop example made to open its database on a working copy, on an X
# server of its own: a new customer is typed into the form and saved, which
# changes the working copy only; then twelve times a customer is clicked in
# the list and, a second later, the frame is closed as a window manager does.
# Each close brings the save question (never nothing, never an exit), and
# each is cancelled, by Escape or by the box's own close (WM_DELETE_WINDOW,
# what its close button sends): the program goes on with its frame and the
# customer is not yet in the database. A last close answered Save ends it
# with 0, the customer stored and no working copy left.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" make_binary_project="$2" examples="$3" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
newcomer="Bob Dylan"

# The shop with WorkingCopy( True ), made into its binary project. It is made
# in a folder of its own: the maker copies the script definition to
# "../common" beside the target, which must stay inside the scratch folder.
cp -r "$examples" "$work/examples"
sed -i 's/WorkingCopy( False )/WorkingCopy( True )/' "$work/examples/shop/application.qna"
grep -q 'WorkingCopy( True )' "$work/examples/shop/application.qna" || fail "the shop opens no working copy to change"
mkdir -p "$work/made"
ASAN_OPTIONS=detect_leaks=0 "$make_binary_project" "$work/examples/shop/shop.qnp" "$work/made/shop.qnb" 0.30 \
    >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "the working-copy shop was not made"; }
qn_copy_project "$work/made/shop.qnb" shop.qnb
cp "$examples/shop/customers.rpt" .

box() { xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1 | awk '{print $1}'; }
stored() { grep -qaF "$newcomer" shop.dat; }


qn_start "Shop" shop.qnb
sleep 1
[ -z "$(box)" ] || fail "a message box came up at the start"
# File / New customer (asked again while the menu does not open), the name
# typed into the form's Name field, Save.
for _ in 1 2 3 4 5; do
    xdotool key alt+f
    sleep 0.5
    xdotool key n
    wait_for "field_blank 72" && break
    xdotool key Escape Escape
done
field_blank 72 || fail "File / New customer did not empty the form"
xdotool mousemove 240 72 click 1
sleep 0.3
xdotool type --delay 50 "$newcomer"
wait_for "! field_blank 72" || fail "the typed name does not show in the form"
xdotool mousemove 100 242 click 1
sleep 1
[ -z "$(box)" ] || fail "a message box came up at the save"
stored && fail "the customer is in the database before the working copy is written back"

for try in $(seq 12); do
    xdotool mousemove 100 $((372 + 19 * (try % 3))) click 1
    sleep 1
    # The frame refuses a close, silently, while the click's handler still
    # runs; under load that can outlast the second, so a close that brought
    # nothing is sent again, as a user would press the button again.
    for _ in 1 2 3 4 5 6; do
        /usr/bin/python3 "$root/tools/wm_close.py" "$frame" 2>/dev/null
        wait_for '[ -n "$(box)" ] || ! kill -0 $probe_pid 2>/dev/null' && break
    done
    kill -0 "$probe_pid" 2>/dev/null || fail "close $try ended the program without the save question"
    question=$(box)
    [ -n "$question" ] || fail "close $try brought neither the question nor an exit"
    sleep 0.3
    # Under load the box can take the first Escape or close before it is
    # ready for it; one that is still up after five seconds is asked again,
    # as a user would, while a box that never goes still fails.
    for _ in 1 2 3; do
        if [ $((try % 2)) = 1 ]; then
            xdotool windowactivate --sync "$question" 2>/dev/null
            xdotool key Escape
            how="Escape"
        else
            /usr/bin/python3 "$root/tools/wm_close.py" "$question" 2>/dev/null
            how="the box's close"
        fi
        wait_for '! xwininfo -id "$question" >/dev/null 2>&1' && break
    done
    xwininfo -id "$question" >/dev/null 2>&1 && fail "$how did not end the question of close $try"
    sleep 0.3
    kill -0 "$probe_pid" 2>/dev/null || fail "$how on the question of close $try ended the program"
    xwininfo -id "$frame" >/dev/null 2>&1 || fail "$how on the question of close $try took the frame"
    [ -z "$(box)" ] || fail "another box came up after $how on the question of close $try"
    stored && fail "$how on the question of close $try wrote the working copy back"
done

qn_close_and_wait answer
stored || fail "Save at the last close did not store the new customer"
left=$(ls | grep '0000\.' || true)
[ -z "$left" ] || fail "working copies left behind: $left"
echo "ok: twelve closes of a changed working copy, each a second after a click in the list, each asked the save question; Escape and the box's close cancelled it; Save stored the change"
