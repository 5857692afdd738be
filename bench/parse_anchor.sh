#!/usr/bin/env bash
# Sets the script reader's speed against a compiler front end's in one run:
# for a 2 MB and a 40 MB input, writes the parse benchmark's project text and
# the same data as Lua text, then times parsing the project into nodes and
# `luac5.4 -p` (parse only) on the Lua text and prints both MB/s, their ratio,
# and the cost per MB at 40 MB against 2 MB. The two are timed in turns (nine
# rounds at 2 MB, where one run takes tens of milliseconds, five at 40 MB),
# and each keeps its best round: the load of a shared machine changes
# within seconds, and turns give both the same share of it. A round of the
# reader is the better of two parses in one process (the second one on
# memory the first has already touched); luac's round is one whole process.
# Usage: bench/parse_anchor.sh [build dir]   (default build/release)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/release}"
anchor="$build/bench/parse_anchor"
runs=5
[ -x "$anchor" ] || { echo "parse_anchor.sh: $anchor is not built" >&2; exit 1; }
command -v luac5.4 >/dev/null || { echo "parse_anchor.sh: luac5.4 is missing (Debian lua5.4)" >&2; exit 1; }
work="$(mktemp -d /tmp/qn_parse_anchor.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Wall time of one run of the command, in seconds.
time_once() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}
# The smaller of two times.
min_time() {
    if [ -z "$1" ]; then echo "$2"; else awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; fi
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
    for _ in $(seq "$rounds"); do
        qn_s=$(min_time "$qn_s" "$("$anchor" parse "$work/p.qnp" 2)")
        lua_s=$(min_time "$lua_s" "$(time_once luac5.4 -p "$work/p.lua")")
    done
    awk -v mb="$mb" -v qb="$qn_bytes" -v lb="$lua_bytes" -v qs="$qn_s" -v ls="$lua_s" 'BEGIN {
        q = qb / 1e6 / qs; l = lb / 1e6 / ls
        printf "%-6s %12.1f %12.1f %14.2f %7.2fx\n", mb " MB", q, l, qs * 1000 / (qb / 1e6), q / l }'
    ms_per_mb[$mb]=$(awk -v qb="$qn_bytes" -v qs="$qn_s" 'BEGIN { printf "%.4f", qs * 1000 / (qb / 1e6) }')
    rm -f "$work/p.qnp" "$work/p.lua"
done
awk -v a="${ms_per_mb[2]}" -v b="${ms_per_mb[40]}" \
    'BEGIN { printf "cost per MB at 40 MB against 2 MB: %.2fx\n", b / a }'
