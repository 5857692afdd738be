#!/usr/bin/env bash
# Runs the interpreter's ten programs B1-B10, eleven programs of the same
# shapes written apart (U1-U14: other names, bounds, locals and branches),
# and the same programs in Lua 5.4 in turns, and prints the nanoseconds per iteration of both and their ratio
# (Lua's time over the project's: above 1 the project is faster).
#
# Why the two sides do the same work: each program computes the same result
# in the same steps (B3 concatenates two variables on both sides; in B5 the
# row is a class instance here and a table in Lua, each with the same four
# fields, and the handler a function without arguments that sets two
# variables outside it; in B6 the object is a class instance here and a
# table with a metatable in Lua, its method changing a field; B7 sums into
# a Double variable here and a float in Lua; B8 appends a one-character
# literal; in B10 the list is an array of class instances here and a table
# of tables in Lua, filled inside the timed program on both sides), which
# both check (script_bench compares s, the Lua program asserts it; a side
# that fails marks the pairing); reading and compiling the program is
# outside the time on both sides; both report the same statistic: processor
# time of the fastest of the same number of runs, over rounds in which the
# side that starts changes.
# Usage: bench/script_anchor.sh [build dir]   (default build/release)
# With QN_BENCH_TABLE set, each pairing is appended to that file as well
# (the format of bench/paired.h).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/release}"
bench="$build/bench/script_bench"
rounds=3 # rounds per side, each a process
runs=3   # runs of the program in each process
[ -x "$bench" ] || { echo "script_anchor.sh: $bench is not built" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "script_anchor.sh: lua5.4 is missing (Debian lua5.4)" >&2; exit 1; }

# The smaller of two figures; "fail" when either is.
min_of() {
    if [ -z "$1" ]; then echo "$2"; elif [ "$1" = fail ] || [ "$2" = fail ]; then echo fail
    else awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; fi
}
ours_round() { "$bench" --round "$1" "$runs" 2>/dev/null || echo fail; }
lua_round() { lua5.4 bench/lua/run.lua "bench/lua/$1.lua" "$runs" 2>/dev/null || echo fail; }

printf '%-17s %14s %14s %8s\n' program "qncorvel ns" "lua ns" ratio
for entry in "B1_Loop:b1_loop:interpreter B1 loop:>= 0.5" "B2_Calls:b2_calls:interpreter B2 calls:>= 0.5" \
    "B3_Strings:b3_strings:interpreter B3 concatenation:>= 1.0" "B4_Fib:b4_fib:interpreter B4 fib:>= 0.5" \
    "B5_Handler:b5_handler:interpreter B5 form event handler:>= 0.5" \
    "B6_Methods:b6_methods:interpreter B6 method calls:>= 0.5" \
    "B7_Doubles:b7_doubles:interpreter B7 sum past the LongInt range:>= 0.5" \
    "B8_Growing:b8_growing:interpreter B8 text grown by a character:>= 1.0" \
    "B9_FibElse:b9_fib_else:interpreter B9 fib of the general shape:>= 0.5" \
    "B10_Instances:b10_instances:interpreter B10 members of listed instances:>= 0.5" \
    "U1_Loop:u1_loop:interpreter U1 loop written apart:>= 0.7" \
    "U2_Calls:u2_calls:interpreter U2 calls written apart:>= 0.7" \
    "U4_Tree:u4_tree:interpreter U4 recursion with three locals and nested Ifs:>= 0.7" \
    "U6_Methods:u6_methods:interpreter U6 method calls written apart:>= 0.7" \
    "U7_DoubleCounter:u7_double_counter:interpreter U7 Double counter past the LongInt range:>= 0.7" \
    "U8_Building:u8_building:interpreter U8 text built in a While with an index:>= 0.7" \
    "U10_Instances:u10_instances:interpreter U10 members of listed instances written apart:>= 0.7" \
    "U11_NestedIfs:u11_nested_ifs:interpreter U11 an If nested in an Else in a loop:>= 0.7" \
    "U12_MethodFlags:u12_method_flags:interpreter U12 a method whose If joins comparisons with &&:>= 0.7" \
    "U13_CallInCondition:u13_call_in_condition:interpreter U13 a function called in an If condition:>= 0.7" \
    "U14_DoubleBranch:u14_double_branch:interpreter U14 a Double past the LongInt range in an If with an Else:>= 0.7"; do
    IFS=: read -r name file measure goal <<<"$entry"
    ours="" lua=""
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            ours=$(min_of "$ours" "$(ours_round "$name")")
            lua=$(min_of "$lua" "$(lua_round "$file")")
        else
            lua=$(min_of "$lua" "$(lua_round "$file")")
            ours=$(min_of "$ours" "$(ours_round "$name")")
        fi
    done
    if [ "$ours" = fail ] || [ "$lua" = fail ]; then
        printf '%-17s %14s %14s %8s\n' "$name" "$ours" "$lua" "FAILED"
        answers=differ
        [ "$ours" = fail ] && ours=0
        [ "$lua" = fail ] && lua=0
    else
        printf '%-17s %14s %14s %8s\n' "$name" "$ours" "$lua" \
            "$(awk -v o="$ours" -v l="$lua" 'BEGIN { printf "%.3f", l / o }')"
        answers=same
    fi
    if [ -n "${QN_BENCH_TABLE:-}" ]; then
        awk -v m="$measure" -v o="$ours" -v l="$lua" -v g="$goal" -v a="$answers" \
            'BEGIN { printf "%s\tLua 5.4\t%.9g\t%.9g\t%s\t%s\n", m, l * 1e-9, o * 1e-9, g, a }' >>"$QN_BENCH_TABLE"
    fi
done
