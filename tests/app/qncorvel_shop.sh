#!/bin/bash
# The shop example end to end, on an X server of its own, from a folder of
# its own (the shop makes its database and prints its report there):
# - first run: the database is made with its three customers, and the
#   customers list shows three rows; File / Print customers writes
#   customers.pdf whose text names every customer once, sorted by name;
# - a new customer typed into the form (File / New customer from the
#   customers window's own menu on the frame's bar, a click in each field,
#   the keys, Save) is written to the database;
# - the frame is closed as a window manager does and qncorvel ends with 0;
# - second run: the customers are still there, once each (the seed rows are
#   not added again), the new one at its sorted place in the list and in the
#   report, and no stray database file set was made beside them;
# - the orders window shows the orders of the first customer, Ada Lovelace
#   (three), and follows a customer clicked in the list: Carl Gauss has none,
#   Grace Hopper one, and Ada's three come back; its graph shows bars for
#   a customer with orders, a single order too, and none for Carl Gauss;
# - the saved customer shows in the list at once, before any restart.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" shop="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo pdftotext"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
mkdir "$work/shop"
cp "$shop" "$(dirname "$shop")/customers.rpt" "$work/shop/" || exit 1
cd "$work/shop" || exit 1
customers=("Ada Lovelace" "Carl Gauss" "Grace Hopper")
newcomer="Bob Dylan"

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    ls "$work/shop"
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

# Starts qncorvel on the shop and waits for its frame; sets frame.
start() {
    "$qncorvel" shop.qnb >"$work/qncorvel.log" 2>&1 &
    probe_pid=$!
    frame=""
    for _ in $(seq 300); do
        kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended early"
        frame=$(xwininfo -root -tree 2>/dev/null | grep -F '"Shop"' | head -n1 | awk '{print $1}')
        [ -n "$frame" ] && break
        sleep 0.1
    done
    [ -n "$frame" ] || fail "no frame with the caption 'Shop'"
    sleep 1
    # The start shows no message: a box there is a fault in the project.
    box=$(xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1)
    [ -z "$box" ] || fail "a message box came up at the start"
}

# The filled rows of a list: runs of white, each a row high, down a line of
# pixels at x from top to bottom (the frame fills the screen).
white_runs() {
    /usr/bin/python3 - "$@" <<'EOF'
import sys
from Xlib import X, display
x, top, bottom = (int(a) for a in sys.argv[1:4])
root = display.Display().screen().root
data = root.get_image(x, top, 1, bottom - top, X.ZPixmap, 0xFFFFFFFF).data
runs = length = 0
for y in range(bottom - top):
    white = data[4 * y:4 * y + 3] == b"\xff\xff\xff"
    length = length + 1 if white else 0
    if length == 10:
        runs += 1
print(runs)
EOF
}

# The customers list stands in the lower half of its window, its name column
# at x 200; the orders list in the orders window, its amount column at x 850,
# right of the amounts' texts (120.50 reaches past x 790).
shown_rows() { white_runs 200 300 740; }
shown_orders() { white_runs 850 100 305; }

# The pixels of the bars' grey in the orders window's graph.
graph_bar_pixels() {
    /usr/bin/python3 - <<'EOF'
from Xlib import X, display
root = display.Display().screen().root
data = root.get_image(668, 380, 342, 70, X.ZPixmap, 0xFFFFFFFF).data
print(sum(1 for i in range(0, len(data), 4) if data[i:i + 3] == b"\x80\x80\x80"))
EOF
}

# Places of the customers window's controls on the screen.
name_y=72 city_y=122 buttons_y=242 save_x=100

# File / New customer of the customers window's own menu (the frame's bar
# shows it while that window is active), asked again as a person would when
# the menu did not open yet. The keyboard focus may still be in the
# customers list: the list must not store the emptied form over its record.
new_customer() {
    for _ in 1 2 3 4 5; do
        xdotool key alt+f
        sleep 0.5
        xdotool key n
        wait_for "field_blank $name_y && field_blank $city_y" && return 0
        xdotool key Escape Escape
    done
    fail "File / New customer did not empty the form"
}

# File / New customer, then the name and the city typed into the form, then Save.
type_new_customer() {
    local name="$1" city="$2"
    new_customer
    xdotool mousemove 240 "$name_y" click 1
    sleep 0.3
    xdotool type --delay 50 "$name"
    wait_for "! field_blank $name_y" || fail "the typed name does not show in the form"
    xdotool mousemove 240 "$city_y" click 1
    sleep 0.3
    xdotool type --delay 50 "$city"
    wait_for "! field_blank $city_y" || fail "the typed city does not show in the form"
    xdotool mousemove "$save_x" "$buttons_y" click 1
}

# The customers list's rows stand 19 pixels apart from y 372; a click on the
# n-th (from 0) makes its customer current, and the orders window follows.
click_customer() {
    xdotool mousemove 100 $((372 + 19 * $1)) click 1
}

# A box of the program: Return takes its default answer.
answer_boxes() {
    local box
    for _ in $(seq 10); do
        box=$(xwininfo -root -tree 2>/dev/null | grep -F '"Quorvantel Corvel":' | head -n1 | awk '{print $1}')
        [ -z "$box" ] && return 0
        xdotool key Return
        sleep 0.5
    done
}

# File / Print customers by the keyboard, asked again as a person would when
# the menu did not open yet; then the note that says where it went.
print_customers() {
    rm -f customers.pdf
    for _ in 1 2 3 4 5; do
        xdotool key alt+f
        sleep 0.5
        xdotool key p
        wait_for "[ -s customers.pdf ]" && break
        xdotool key Escape Escape
    done
    [ -s customers.pdf ] || fail "File / Print customers wrote no customers.pdf"
    sleep 1
    answer_boxes
}

# The report names every customer once, in the order of their names.
check_report() {
    local text sorted
    text=$(pdftotext customers.pdf - 2>/dev/null) || fail "pdftotext cannot read customers.pdf"
    for name in "${customers[@]}"; do
        [ "$(grep -cxF "$name" <<<"$text")" = 1 ] || fail "the report does not name '$name' once: $text"
    done
    sorted=$(printf '%s\n' "${customers[@]}" | LC_ALL=C sort)
    [ "$(grep -xF "$sorted" <<<"$text")" = "$sorted" ] || fail "the report is not in the order of the names: $text"
}

# Closes the frame as a window manager does, answers a save question by its
# default (Save) and waits for qncorvel to end with 0.
close_frame() {
    local code=""
    for n in $(seq 0 600); do
        # The frame ignores a close while its start runs: asked again.
        if [ $((n % 20)) = 0 ] && [ "$n" -le 200 ]; then
            /usr/bin/python3 "$root/tools/wm_close.py" "$frame" 2>/dev/null
        fi
        [ $((n % 10)) = 5 ] && answer_boxes
        if ! kill -0 "$probe_pid" 2>/dev/null; then
            wait "$probe_pid"
            code=$?
            break
        fi
        sleep 0.1
    done
    probe_pid=""
    [ -n "$code" ] || fail "the close did not end qncorvel"
    [ "$code" = 0 ] || fail "qncorvel exited with $code after the close"
}

start
[ -f shop.dat ] || fail "the first run made no database"
rows=$(shown_rows)
[ "$rows" = 3 ] || fail "the customers list shows $rows rows, not the 3 seeded customers"
orders=$(shown_orders)
[ "$orders" = 3 ] || fail "the orders window shows $orders orders, not the 3 of Ada Lovelace"
for step in "1 0 Carl Gauss" "2 1 Grace Hopper" "0 3 Ada Lovelace"; do
    read -r row count name <<<"$step"
    click_customer "$row"
    wait_for '[ "$(shown_orders)" = "$count" ]' ||
        fail "after a click on $name the orders window shows $(shown_orders) orders, not $count"
    # Every order stands as a bar in the graph, a single one too.
    if [ "$count" = 0 ]; then
        wait_for '[ "$(graph_bar_pixels)" = 0 ]' || fail "the graph of $name, who has no order, shows bars"
    else
        wait_for '[ "$(graph_bar_pixels)" -gt 0 ]' || fail "the graph of $name's $count orders shows no bar"
    fi
done
print_customers
check_report
type_new_customer "$newcomer" "Duluth"
wait_for '[ "$(shown_rows)" = 4 ]' || fail "after Save the customers list shows $(shown_rows) rows, not 4"
close_frame
customers+=("$newcomer")

start
wait_for '[ "$(shown_rows)" = 4 ]' || fail "after a restart the customers list shows $(shown_rows) rows, not 4"
print_customers
check_report
close_frame
stray=$(ls | grep -v '^shop\.\|^customers\.' || true)
[ -z "$stray" ] || fail "files beside the shop's own: $stray"
echo "ok: the seeded customers listed and printed in name order; the orders window follows the clicked customer; a new customer typed into the form and saved shows in the list at once and after a restart at its sorted place"
