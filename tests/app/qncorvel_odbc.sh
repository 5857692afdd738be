#!/bin/bash
# The executable on the shop project whose database is an ODBC data source,
# named in a private odbcinst.ini and odbc.ini (ODBCSYSINI, ODBCINI):
#   qncorvel_odbc.sh QNCORVEL LITE.QNB sqlite            a SQLite file through
#                                                        Debian's SQLite driver
#   qncorvel_odbc.sh QNCORVEL LITE.QNB pg SERVERS_FOLDER the PostgreSQL server
#       that the ODBC tests' fixture runs (its servers.txt gives the port), in
#       a database of this run's own, dropped at the end
# The table holds one row before the start: the caption shows it read through
# the data source ("Rows 1"); File / Add inserts a second row, which the
# caption shows and the table holds. Skips (77) when a tool, the driver or
# the server is missing, unless CI=true, where that fails.
qncorvel="$1" lite="$2" kind="${3:-sqlite}" servers="$4"
folder=/usr/lib/x86_64-linux-gnu/odbc
xvfb_tools="Xvfb xdotool xwininfo"
missing() {
    [ "${CI:-}" = true ] && { echo "fail: $1 missing"; exit 1; }
    echo "skip: $1 missing"
    exit 77
}
case "$kind" in
sqlite)
    driver=$folder/libsqlite3odbc.so
    [ -f "$driver" ] || missing "the SQLite ODBC driver"
    /usr/bin/python3 -c 'import sqlite3' 2>/dev/null || missing "python3's sqlite3"
    ;;
pg)
    driver=$folder/psqlodbca.so
    psql=/usr/lib/postgresql/15/bin/psql
    [ -f "$driver" ] || missing "the PostgreSQL ODBC driver"
    [ -x "$psql" ] || missing "psql"
    grep -qx 'pg=ok' "$servers/servers.txt" 2>/dev/null || missing "the PostgreSQL server of the test run"
    port=$(sed -n 's/^pg_port=//p' "$servers/servers.txt")
    database="qn_app_$$"
    ;;
*)
    echo "fail: unknown kind $kind"
    exit 1
    ;;
esac
. "$(dirname "$0")/../xvfb_start.sh"
. "$(dirname "$0")/qncorvel_probe.sh"
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"
case "$kind" in
sqlite)
    printf '[SQLite3]\nDriver=%s\nDontDLClose=1\n' "$driver" >"$work/odbcinst.ini"
    printf '[lite]\nDriver=SQLite3\nDatabase=%s/lite.db\n' "$work" >"$work/odbc.ini"
    sql() { /usr/bin/python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for row in db.execute(sys.argv[2]): print(*row)
db.commit()' "$work/lite.db" "$1"; }
    items=Items
    ;;
pg)
    printf '[PostgreSQL]\nDriver=%s\n' "$driver" >"$work/odbcinst.ini"
    printf '[lite]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=%s\nDatabase=%s\n' "$port" "$database" \
        >"$work/odbc.ini"
    sql() { "$psql" -X -q -t -A -h 127.0.0.1 -p "$port" -U qn -d "$database" -c "$1"; }
    admin() { "$psql" -X -q -h 127.0.0.1 -p "$port" -U qn -d postgres -c "$1" >/dev/null; }
    admin "CREATE DATABASE $database" || { echo "fail: cannot create the database"; exit 1; }
    # The scratch folder's trap stays; the database goes with it.
    trap 'kill $xvfb $probe_pid 2>/dev/null; admin "DROP DATABASE IF EXISTS $database WITH (FORCE)"; rm -rf "$work"' EXIT
    # Quoted, as the project names them: PostgreSQL folds bare names to lower case.
    items='"Items"'
    ;;
esac
sql "CREATE TABLE $items (\"Id\" INTEGER PRIMARY KEY)"
sql "INSERT INTO $items VALUES (1)"
qn_copy_project "$lite" lite.qnb

count() { sql "SELECT COUNT(*) FROM $items"; }

qn_start "Rows 1" lite.qnb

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
[ "$(count)" = 2 ] || fail "the data source holds $(count) rows"
echo "ok ($kind): the row of the data source read back, a second one inserted through it"
