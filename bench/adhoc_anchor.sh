#!/usr/bin/env bash
# Runs the ad-hoc transfer benchmark in a scratch folder: 30,000 rows of 8
# quoted CSV columns loaded (3905) and imported (3904) into a memory table
# and into a file-database table, against the sqlite3 tool's CSV import
# into an in-memory database and into a database file; and a 30,000 x 8
# workbook read (3906) and written (3901), against openpyxl in read-only
# mode and XlsxWriter. The sides alternate round by round (21 CSV rounds,
# five workbook rounds), each timed in processor time (ours: the process;
# the peers: the child process, run without a shell). Prints each pairing's
# medians and their ratio (the peer's time over ours: above 1 we are
# faster), and beneath it the spread of both sides and of the rounds' ratios.
# Why the two sides do the same work: both read the same CSV file and the
# same workbook, both parse every field and store every row into a table
# (SQLite: a table of 8 columns, an INTEGER first one; ours: a table of 8
# fields, a LongInt first one), both write 30,000 x 8 cells of numbers and
# strings; both answer the rows the target holds and the sum of the first
# column (the written workbooks read back with openpyxl outside the time),
# and the pairing is marked when the answers differ.
# Usage: bench/adhoc_anchor.sh [build dir]   (default build/release)
# With QN_BENCH_TABLE set, each pairing is appended to that file as well.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="$(cd "${1:-build/release}" && pwd)"
bench="$build/bench/adhoc_transfer_bench"
[ -x "$bench" ] || { echo "adhoc_anchor.sh: $bench is not built" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "adhoc_anchor.sh: sqlite3 is missing (Debian sqlite3)" >&2; exit 1; }
/usr/bin/python3 -c 'import openpyxl, xlsxwriter' ||
    { echo "adhoc_anchor.sh: python3-openpyxl and python3-xlsxwriter are needed" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$bench"
