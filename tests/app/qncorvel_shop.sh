#!/bin/bash
# The shop example end to end, on an X server of its own, from a folder of
# its own (the shop makes its database and prints its report there):
# - first run: the database is made with its three customers, and the
#   customers list shows three rows; File / Print customers writes
#   customers.pdf whose text names every customer once, sorted by name;
# - the frame is closed as a window manager does and qncorvel ends with 0;
# - second run: the customers are still there, once each (the seed rows are
#   not added again), and no stray database file set was made beside them.
# Skips (77) when a tool is missing, unless CI=true, where that fails.
qncorvel="$1" shop="$2" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo pdftotext"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
mkdir "$work/shop"
cp "$shop" "$(dirname "$shop")/customers.rpt" "$work/shop/" || exit 1
cd "$work/shop" || exit 1
customers=("Ada Lovelace" "Carl Gauss" "Grace Hopper")

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20
    ls "$work/shop"
    [ -f "$work/qncorvel.log" ] && cat "$work/qncorvel.log"
    exit 1
}

# Waits up to five seconds for the test (a shell command) to hold.
wait_for() {
    for _ in $(seq 50); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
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

# The filled rows of the customers list: runs of white, each a row high,
# down a line of pixels through its name column below the form (the frame
# fills the screen; the list stands in the lower half of its window).
shown_rows() {
    /usr/bin/python3 - <<'EOF'
from Xlib import X, display
root = display.Display().screen().root
top, bottom, x = 300, 740, 200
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
    local text
    text=$(pdftotext customers.pdf - 2>/dev/null) || fail "pdftotext cannot read customers.pdf"
    for name in "${customers[@]}"; do
        [ "$(grep -cxF "$name" <<<"$text")" = 1 ] || fail "the report does not name '$name' once: $text"
    done
    [ "$(grep -xF -e "${customers[0]}" -e "${customers[1]}" -e "${customers[2]}" <<<"$text")" = \
      "$(printf '%s\n' "${customers[@]}")" ] || fail "the report is not in the order of the names: $text"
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
print_customers
check_report
close_frame

start
rows=$(shown_rows)
[ "$rows" = 3 ] || fail "after a restart the customers list shows $rows rows, not 3"
print_customers
check_report
close_frame
stray=$(ls | grep -v '^shop\.\|^customers\.' || true)
[ -z "$stray" ] || fail "files beside the shop's own: $stray"
echo "ok: the seeded customers listed, printed to a PDF in name order, and there once each after a restart"
