#!/usr/bin/env bash
# Runs the interpreter benchmark and the same four programs in Lua 5.4, and
# prints ns per iteration of both and their ratio.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bench=build/release/bench/script_bench
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_min_time=0.5 --benchmark_format=json >"$json" 2>/dev/null
printf '%-12s %14s %14s %8s\n' program "qncorvel ns" "lua ns" ratio
for pair in B1_Loop:b1_loop B2_Calls:b2_calls B3_Strings:b3_strings B4_Fib:b4_fib; do
    name=${pair%%:*}
    file=${pair##*:}
    ours=$(/usr/bin/python3 -c "
import json, sys
for b in json.load(open('$json'))['benchmarks']:
    if b['name'] == '$name':
        print('%.1f' % (b['ns_per_iteration'] * 1e9))
")
    lua=$(lua5.4 bench/lua/run.lua "bench/lua/$file.lua" 5)
    ratio=$(/usr/bin/python3 -c "print('%.1f' % ($ours / $lua))")
    printf '%-12s %14s %14s %8s\n' "$name" "$ours" "$lua" "$ratio"
done
