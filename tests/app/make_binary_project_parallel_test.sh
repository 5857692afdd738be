#!/bin/bash
# Projects of one build tree share the copy of their script definition
# ("../common/standard.qnr" beside every target): builds of several of them at
# once, each round with a changed definition, all succeed, leave the copy
# whole and equal to the source, and leave no partial copy behind.
tool="$1" example="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir "$work/hello"
cp "$example"/*.qn? "$work/hello/"
cp -r "$example"/../common "$work/common"
fail=0
for round in 1 2 3 4; do
    # A changed definition makes every run copy it again.
    echo "// round $round" >>"$work/common/standard.qnr"
    pids=()
    for n in 1 2 3 4 5 6; do
        mkdir -p "$work/out/p$n"
        (cd "$work/hello" && "$tool" hello.qnp "$work/out/p$n/hello.qnb" 0.30 >"$work/run$n.txt" 2>&1) &
        pids+=($!)
    done
    for n in "${!pids[@]}"; do
        wait "${pids[$n]}" || { echo "round $round, run $((n + 1)) failed:"; cat "$work/run$((n + 1)).txt"; fail=1; }
    done
    cmp -s "$work/common/standard.qnr" "$work/out/common/standard.qnr" ||
        { echo "round $round: the shared copy differs from its source"; fail=1; }
done
leftover=$(ls "$work/out/common" | grep -v '^standard.qnr$')
[ -z "$leftover" ] || { echo "left behind: $leftover"; fail=1; }
[ "$fail" = 0 ] || exit 1
echo "ok: parallel builds share one whole copy of the definition"
