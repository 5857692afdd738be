# Sourced by the recorder's Xvfb scripts after tests/xvfb_start.sh, with
# qncorvel_dev (the program), projects (the folder of the built fixture
# projects) and root set: puts the program beside the test suite project
# (which it looks for in its own folder), copies the fixture into
# $work/project (the current folder then) and defines the steps the scripts
# share.
mkdir -p "$work/bin"
cp "$qncorvel_dev" "$work/bin/qncorvel-dev"
cp "$projects/testsuite.qnb" "$work/bin/"
qncorvel="$work/bin/qncorvel-dev"
. "$root/tests/app/qncorvel_probe.sh"
qn_copy_project "$projects/orders.qnb" orders.qnb

# Where the recordings click on the screen: the field lies at the window
# Orders' top left, the button Add to its right.
field_x=80 field_y=110 add_x=260 add_y=120

# Picks an entry of the menu "Test" by its key: b begins a recording, a
# takes the application state, s the screen image, e ends the recording.
test_menu() {
    xdotool key alt+t
    sleep 0.5
    xdotool key "$1"
    sleep 1
}

# Starts the program in test mode and waits for the caption.
start_in_test_mode() {
    qn_start "$1" --test-mode orders.qnb
    sleep 1
    xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
}

# What the user does in each recording: a click into the field, "42", Tab,
# a click on Add, which stores the field as a row.
work_the_window() {
    xdotool mousemove --sync "$field_x" "$field_y" click 1
    sleep 0.5
    xdotool type --delay 150 42
    xdotool key Tab
    sleep 0.5
    xdotool mousemove --sync "$add_x" "$add_y" click 1
    expect_caption "Added 42" "the button Add did not store the field"
}
