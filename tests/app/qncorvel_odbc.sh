#!/bin/bash
# The executable on the shop project whose database is an ODBC data source:
# a SQLite file through Debian's SQLite ODBC driver, named in a private
# odbcinst.ini and odbc.ini (ODBCSYSINI, ODBCINI). The file holds one row
# before the start: the caption shows it read through the data source
# ("Rows 1"); File / Add inserts a second row, which the caption shows and
# the file holds. Skips (77) when a tool or the driver is missing, unless
# CI=true, where that fails.
qncorvel="$1" lite="$2"
driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
xvfb_tools="Xvfb xdotool xwininfo"
missing() {
    [ "${CI:-}" = true ] && { echo "fail: $1 missing"; exit 1; }
    echo "skip: $1 missing"
    exit 77
}
[ -f "$driver" ] || missing "the SQLite ODBC driver"
/usr/bin/python3 -c 'import sqlite3' 2>/dev/null || missing "python3's sqlite3"
. "$(dirname "$0")/../xvfb_start.sh"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
printf '[SQLite3]\nDriver=%s\nDontDLClose=1\n' "$driver" >"$work/odbcinst.ini"
printf '[lite]\nDriver=SQLite3\nDatabase=%s/lite.db\n' "$work" >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"
sql() { /usr/bin/python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for row in db.execute(sys.argv[2]): print(*row)
db.commit()' "$work/lite.db" "$1"; }
sql "CREATE TABLE Items (Id INTEGER PRIMARY KEY)"
sql "INSERT INTO Items VALUES (1)"
cp "$lite" "$work/lite.qnb"
cd "$work" || exit 1

fail() {
    echo "fail: $*"
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 10
    cat "$work/qncorvel.log"
    exit 1
}
caption_is() { xwininfo -id "$frame" 2>/dev/null | grep -qF "\"$1\""; }

"$qncorvel" lite.qnb >"$work/qncorvel.log" 2>&1 &
probe_pid=$!
frame=""
for _ in $(seq 300); do
    kill -0 "$probe_pid" 2>/dev/null || fail "qncorvel ended early"
    frame=$(xwininfo -root -tree 2>/dev/null | grep -F '"Rows 1"' | head -n1 | awk '{print $1}')
    [ -n "$frame" ] && break
    sleep 0.1
done
[ -n "$frame" ] || fail "the row in the data source is not read back (no caption 'Rows 1')"

added=""
for _ in 1 2 3 4 5; do
    xdotool key alt+f
    sleep 0.5
    xdotool key a
    for _ in $(seq 30); do
        caption_is "Rows 2" && added=1 && break
        sleep 0.1
    done
    [ -n "$added" ] && break
    xdotool key Escape Escape
done
[ -n "$added" ] || fail "File / Add did not show the second row"
[ "$(sql 'SELECT COUNT(*) FROM Items')" = 2 ] || fail "the data source holds $(sql 'SELECT COUNT(*) FROM Items') rows"
echo "ok: the row of the data source read back, a second one inserted through it"
