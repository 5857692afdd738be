#!/bin/bash
# The report wizard worked with the mouse and the keyboard, on an X server of
# its own with openbox. The probe runs the wizard project as the executable
# does and says where to press (see wizard_probe.cpp):
# - the Orders window's Report Wizard button opens the wizard window, whose
#   Orders button makes Orders the base table, the view tree's top node;
# - "Add Tables" on that node offers the tables Orders reaches; Customers is
#   picked in the tables list and joined with the Add Table button;
# - two fields of each table are ticked in the field list (TRUE typed into
#   their Report cells) and Conjure writes the report in the Columns style,
#   portrait, without headings, and previews it.
# The file must hold the two Query Open nodes and the Detail node of the four
# fields; the wizard window must have closed, and the preview must show
# their values for the first order (100, Ada Lovelace of London, amount 120)
# and then the second's, and paint them. The screen grab with
# the preview up stays in the build folder (third argument). No message may
# come up on the way. Skips (77) when a tool is missing, unless CI=true.
probe="$1" project="$2" shot="${3:-wizard_probe.xwd}" root="$(cd "$(dirname "$0")/../.." && pwd)"
xvfb_tools="Xvfb xdotool xwininfo openbox"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
. "$root/tests/app/qncorvel_probe.sh"
xvfb_start_wm
qn_copy_project "$project" wizard.qnb

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep '"' | grep -v '(has no name)' | head -n 20
    cat "$work/out" "$work/probe.err"
    exit 1
}
# A message box of the system ("Quorvantel Corvel", the frame's caption too
# until the project's start titles it) would wait for an answer.
no_message() {
    ! xwininfo -root -tree 2>/dev/null | grep -qF '"Quorvantel Corvel":'
}
# Waits up to twenty seconds for a line of the probe beginning with the
# text; sets x and y from the last such "place" line.
wait_line() {
    local line=""
    for _ in $(seq 200); do
        line=$(grep "^$1" "$work/out" | tail -n1)
        [ -n "$line" ] && break
        no_message || fail "a message came up while waiting for '$1'"
        kill -0 "$probe_pid" 2>/dev/null || fail "the probe ended while waiting for '$1'"
        sleep 0.1
    done
    [ -n "$line" ] || fail "no '$1' from the probe"
    read -r x y <<<"$(echo "$line" | awk '{print $(NF-1), $NF}')"
}
click_at() {
    wait_line "$1"
    xdotool mousemove --sync "$x" "$y" click 1
    sleep 0.5
}

"$probe" wizard.qnb "$work/go" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
started=""
for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -qF '"Wizard shop ready":' && started=1 && break
    kill -0 "$probe_pid" 2>/dev/null || fail "the probe ended before the project started"
    sleep 0.1
done
[ -n "$started" ] || fail "the project's start did not title the frame"
click_at "place wizard"
click_at "place orders"
click_at "place add-tables"
click_at "place customers"
click_at "place add-table"
wait_line "place conjure"
for field in Customers.City Customers.Name Orders.Amount Orders.OrderNo; do
    click_at "place tick $field "
    xdotool type --delay 60 TRUE
done
# Up leaves the last row, which stores it.
xdotool key Up
wait_line "ticked 4"
click_at "place conjure"
wait_line "preview"

grep -qx 'wizard closed' "$work/out" || fail "the wizard window stayed open under the preview"
read -r _ grabbed <<<"$(grep '^grabbed ' "$work/out")"
[ "${grabbed:-0}" = 2 ] || fail "the preview's view paints $grabbed text rows, not 2"
rows=$(grep '^row ' "$work/out" | cut -c5-)
expected_rows=$'London|Ada Lovelace|120|100\nNew York|Grace Hopper|42|101'
[ "$rows" = "$expected_rows" ] || fail "the preview shows the rows
$rows
not
$expected_rows"

# The queries of the view's two rows, then one line of the four fields in
# columns of 800 / 4 each.
expected_file='Report {
  Version( "200" )
  Width( 800 )
  QueryOpen {
    TableName( "Orders" )
    QueryName( "Orders" )
  }
  QueryOpen {
    TableName( "Customers" )
    QueryName( "Customers" )
    Filter( "Orders.CustNo == Customers.CustNo" )
  }
  Detail {
    Column {
      Expression( "{Customers.City}" )
      ColumnWidth( 200 )
      Alignment( Left )
    }
    Column {
      Expression( "{Customers.Name}" )
      ColumnWidth( 200 )
      Alignment( Left )
    }
    Column {
      Expression( "{Orders.Amount}" )
      ColumnWidth( 200 )
      Alignment( Left )
    }
    Column {
      Expression( "{Orders.OrderNo}" )
      ColumnWidth( 200 )
      Alignment( Left )
    }
  }
  QueryClose()
  QueryClose()
}'
[ -f wizard.rpt ] || fail "no report file was written"
[ "$(cat wizard.rpt)" = "$expected_file" ] || fail "the report file holds
$(cat wizard.rpt)"

sleep 0.5
/usr/bin/python3 "$root/tests/xvfb_screen.py" "$work/screen.xwd" || fail "no screen grab"
cp "$work/screen.xwd" "$shot"
touch "$work/go"
for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$probe_pid"
code=$?
probe_pid=""
[ "$code" = 0 ] || fail "the probe ended with $code"
echo "ok: Orders with Customers joined, four fields ticked, conjured and previewed: $(echo "$rows" | head -n1)"
