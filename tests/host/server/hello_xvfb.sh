#!/bin/bash
# The executable as an application server's client on an X server of its
# own: in an empty folder, qncorvel --host --port --name=Hello against a
# server that serves the example project shows the project's start caption,
# fetching each resource it uses; a second start in the same folder asks
# for each of them with its stored time stamp and, told they are current,
# rewrites nothing. Skips (77) when a tool is missing, unless CI=true.
qncorvel="$1" server="$2" project="$3" root="$(cd "$(dirname "$0")/../../.." && pwd)"
xvfb_tools="Xvfb xwininfo xwd xwdtopnm pnmtopng"
. "$root/tests/xvfb_require.sh"
. "$root/tests/xvfb_start.sh"
printf 'leak:libfontconfig\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/qncorvel" "$work/client"

# One start against a fresh server; the server's log of requests in $1.
start() {
    local log="$1"
    "$server" "$project" "$log" >"$work/port" 2>"$work/server.err" &
    local server_pid=$!
    # An instrumented server on a loaded machine can take seconds to listen.
    for _ in $(seq 600); do
        [ -s "$work/port" ] && break
        sleep 0.05
    done
    local port
    port=$(awk '/^port/ {print $2}' "$work/port")
    [ -n "$port" ] || {
        echo "fail: the server did not start"
        cat "$work/server.err"
        kill "$server_pid" 2>/dev/null
        exit 1
    }
    printf '[127.0.0.1:%s]\nAllowPlainSession=1\n' "$port" >"$XDG_CONFIG_HOME/qncorvel/servers.ini"
    chmod 600 "$XDG_CONFIG_HOME/qncorvel/servers.ini"
    printf '#!/bin/bash\nexec "%s" --host=127.0.0.1 --port=%s --name=Hello\n' "$qncorvel" "$port" >"$work/client.sh"
    chmod +x "$work/client.sh"
    (cd "$work/client" && bash "$root/tools/run-project" "$work/client.sh" unused "Hello started") || exit 1
    wait "$server_pid" || { echo "fail: the server ended with an error"; cat "$work/server.err"; exit 1; }
}

start "$work/first.log"
[ -f "$work/client/project.qnc" ] || { echo "fail: no project.qnc"; exit 1; }
grep -q "^4502$" "$work/first.log" || { echo "fail: the strings were not asked"; cat "$work/first.log"; exit 1; }
grep -q "^4500 Hello '' held$" "$work/first.log" || { echo "fail: the window was not fetched"; cat "$work/first.log"; exit 1; }
cp "$work/client/project.qnc" "$work/before.qnc"

start "$work/second.log"
# Each resource the server holds was stored by the first start.
asked=$(grep -c "^4500 .* held$" "$work/second.log")
[ "$asked" -gt 0 ] || { echo "fail: the second start asked for nothing"; cat "$work/second.log"; exit 1; }
if grep "^4500 .* held$" "$work/second.log" | grep -q "'' held$"; then
    echo "fail: a resource was asked without its stored stamp"; cat "$work/second.log"; exit 1
fi
if [ "$(grep "^4500 " "$work/second.log" | sort | uniq -d)" != "" ]; then
    echo "fail: a resource was asked twice"; cat "$work/second.log"; exit 1
fi
cmp -s "$work/before.qnc" "$work/client/project.qnc" || { echo "fail: the second start rewrote project.qnc"; exit 1; }
echo "ok: served start shown, $asked resources checked again and nothing rewritten"
