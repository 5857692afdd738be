#!/usr/bin/env bash
# Sets the script reader's speed against a compiler front end's in one run:
# for a 2 MB and a 40 MB input, writes the parse benchmark's project text and
# the same data as Lua text, then times parsing the project into nodes and
# `luac5.4 -p` (parse only) on the Lua text and prints both MB/s, their ratio,
# and the cost per MB at 40 MB against 2 MB. The two are timed in turns (nine
# rounds at 2 MB, where one run takes tens of milliseconds, five at 40 MB),
# the side that starts changing every round, and each keeps its best round:
# the load of a shared machine changes within seconds, and turns give both
# the same share of it.
#
# Why the two sides do the same work: both read the same data (nested
# tables of the same strings, numbers and expressions) from a file into a
# tree and free it again. Every round is one cold parse in a new process on
# both sides: the reader's time runs from opening the file to the release
# of the tree, as luac's whole process (which also frees its tree) is
# timed; neither keeps memory from an earlier parse. Both must succeed on
# every round (the reader also checks that the tree has nodes). Speeds are
# MB/s of each side's own text, and the ratio is that of the speeds.
# Usage: bench/parse_anchor.sh [build dir]   (default build/release)
# With QN_BENCH_TABLE set, the pairings (as seconds per MB of text) and the
# growth of the cost per MB are appended to that file as well (the format of
# bench/paired.h).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/release}"
anchor="$build/bench/parse_anchor"
runs=5
[ -x "$anchor" ] || { echo "parse_anchor.sh: $anchor is not built" >&2; exit 1; }
command -v luac5.4 >/dev/null || { echo "parse_anchor.sh: luac5.4 is missing (Debian lua5.4)" >&2; exit 1; }
work="$(mktemp -d /tmp/qn_parse_anchor.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Wall time of one run of the command, in seconds; "fail" when it fails.
time_once() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null || { echo fail; return; }
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}
# One parse by the reader, in seconds; "fail" when it fails.
parse_once() {
    "$anchor" parse "$1" || echo fail
}
# The smaller of two times; "fail" when either is.
min_time() {
    if [ -z "$1" ]; then echo "$2"; elif [ "$1" = fail ] || [ "$2" = fail ]; then echo fail
    else awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; fi
}

declare -A ms_per_mb
printf '%-6s %12s %12s %14s %8s\n' size "parse MB/s" "luac MB/s" "parse ms/MB" ratio
for mb in 2 40; do
    "$anchor" write $((mb * 1000 * 1000)) "$work/p.qnp" "$work/p.lua"
    qn_bytes=$(stat -c %s "$work/p.qnp")
    lua_bytes=$(stat -c %s "$work/p.lua")
    qn_s="" lua_s=""
    rounds=$runs
    [ "$mb" -le 2 ] && rounds=9
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            qn_s=$(min_time "$qn_s" "$(parse_once "$work/p.qnp")")
            lua_s=$(min_time "$lua_s" "$(time_once luac5.4 -p "$work/p.lua")")
        else
            lua_s=$(min_time "$lua_s" "$(time_once luac5.4 -p "$work/p.lua")")
            qn_s=$(min_time "$qn_s" "$(parse_once "$work/p.qnp")")
        fi
    done
    if [ "$qn_s" = fail ] || [ "$lua_s" = fail ]; then
        echo "parse_anchor.sh: a parse failed at $mb MB (reader: $qn_s, luac: $lua_s)" >&2
        if [ -n "${QN_BENCH_TABLE:-}" ]; then
            printf 'parse %d MB (s per MB)\tluac5.4 -p\t0\t0\t>= 1.0\tdiffer\n' "$mb" >>"$QN_BENCH_TABLE"
        fi
        exit 1
    fi
    awk -v mb="$mb" -v qb="$qn_bytes" -v lb="$lua_bytes" -v qs="$qn_s" -v ls="$lua_s" 'BEGIN {
        q = qb / 1e6 / qs; l = lb / 1e6 / ls
        printf "%-6s %12.1f %12.1f %14.2f %7.2fx\n", mb " MB", q, l, qs * 1000 / (qb / 1e6), q / l }'
    ms_per_mb[$mb]=$(awk -v qb="$qn_bytes" -v qs="$qn_s" 'BEGIN { printf "%.4f", qs * 1000 / (qb / 1e6) }')
    if [ -n "${QN_BENCH_TABLE:-}" ]; then
        awk -v mb="$mb" -v qb="$qn_bytes" -v lb="$lua_bytes" -v qs="$qn_s" -v ls="$lua_s" 'BEGIN {
            printf "parse %d MB (s per MB)\tluac5.4 -p\t%.9g\t%.9g\t>= 1.0\tsame\n", mb, ls / (lb / 1e6), qs / (qb / 1e6)
        }' >>"$QN_BENCH_TABLE"
    fi
    rm -f "$work/p.qnp" "$work/p.lua"
done
awk -v a="${ms_per_mb[2]}" -v b="${ms_per_mb[40]}" \
    'BEGIN { printf "cost per MB at 40 MB against 2 MB: %.2fx\n", b / a }'
if [ -n "${QN_BENCH_TABLE:-}" ]; then
    awk -v a="${ms_per_mb[2]}" -v b="${ms_per_mb[40]}" \
        'BEGIN { printf "parse cost per MB, 40 MB over 2 MB\t-\t%.9g\tx\t<= 1.15\t-\n", b / a }' >>"$QN_BENCH_TABLE"
fi
