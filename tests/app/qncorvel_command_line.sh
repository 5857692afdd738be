#!/bin/bash
# The command line of both executables, run without a display: each row
# gives the program, the arguments, the exit code, a pattern of standard
# output or standard error and how many lines standard error holds. The
# usage comes before anything is looked at, a missing project or test suite
# is named once and ends the run, a stale binary project is warned about,
# and without a display the run ends with one line, never with Qt's abort.
qncorvel="$1" dev="$2" hello="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Leaks at exit are the string table's, kept for the process's life.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -m 700 "$work/run"
mkdir "$work/cwd" "$work/bin" "$work/suite"
# Test mode looks for its suite beside the program: one copy without, one with.
cp "$dev" "$work/bin/qncorvel-dev"
cp "$dev" "$work/suite/qncorvel-dev"
cp "$hello" "$work/suite/testsuite.qnb"
cd "$work/cwd" || exit 1
cp "$hello" hello.qnb
cp "$hello" numbered03.qnb
touch lone.qnp
cp "$hello" stale.qnb && touch -d '1 hour ago' stale.qnb && touch stale.qnp
touch -d '1 hour ago' fresh.qnp && cp "$hello" fresh.qnb

no_display="no display to open windows on"
fail=0
# name | extra environment (- for none) | exit code | stream:pattern | stderr lines | program and arguments
while IFS='|' read -r name extra code pattern lines command; do
    name=$(echo $name) extra=$(echo $extra) code=$(echo $code) lines=$(echo $lines)
    pattern=$(echo "$pattern" | sed 's/^ *//; s/ *$//')
    eval "set -- $command"
    program="$1"; shift
    case "$program" in
        qncorvel) program="$qncorvel" ;;
        qncorvel-dev) program="$dev" ;;
        bin) program="$work/bin/qncorvel-dev" ;;
        suite) program="$work/suite/qncorvel-dev" ;;
    esac
    [ "$extra" = - ] && extra=""
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/run" $extra \
        timeout 20 "$program" "$@" >"$work/out" 2>"$work/err"
    got=$?
    stream="$work/${pattern%%:*}"
    text="${pattern#*:}"
    text="${text//@work@/$work}"
    text="${text//@no_display@/$no_display}"
    bad=""
    [ "$got" = "$code" ] || bad="exit code $got, not $code"
    grep -qF -- "$text" "$stream" || bad="$bad; no \"$text\" in ${pattern%%:*}"
    [ "$(wc -l <"$work/err")" = "$lines" ] || bad="$bad; $(wc -l <"$work/err") lines on stderr, not $lines"
    if [ -n "$bad" ]; then
        echo "FAIL $name: $bad"
        sed 's/^/  out: /' "$work/out" | head -5
        sed 's/^/  err: /' "$work/err" | head -5
        fail=1
    fi
done <<'TABLE'
help                 | -                  | 0 | out:usage: qncorvel [options] [PROJECT]                        | 0 | qncorvel --help
help before a fault  | -                  | 0 | out:--test-mode                                                | 0 | qncorvel missing.qnb -?
help of the dev      | -                  | 0 | out:record into the test suite                                 | 0 | qncorvel-dev --help
no display           | -                  | 2 | err:@no_display@                                               | 1 | qncorvel
no display, xcb      | QT_QPA_PLATFORM=xcb | 2 | err:@no_display@                                              | 1 | qncorvel hello.qnb
no display, wayland  | QT_QPA_PLATFORM=wayland;xcb | 2 | err:@no_display@                                      | 1 | qncorvel hello.qnb
automation           | -                  | 2 | err:@no_display@                                               | 1 | qncorvel -Automation
missing project      | -                  | 1 | err:qncorvel: the project missing.qnb is not there.            | 1 | qncorvel missing.qnb
missing, no extension | -                 | 1 | err:(no file missing.qnb or missing)                           | 1 | qncorvel missing
missing, dev         | -                  | 1 | err:(no file missing.qnb, missing.qnp or missing)              | 1 | qncorvel-dev missing
script, no binary    | -                  | 1 | err:lone.qnp is a script project, and its binary project lone.qnb is not there | 1 | qncorvel lone.qnp
other letter case    | -                  | 2 | err:@no_display@                                               | 1 | qncorvel HELLO.QNB
an action's value    | -                  | 2 | err:@no_display@                                               | 1 | qncorvel -a missing.qnb
from a server        | -                  | 2 | err:@no_display@                                               | 1 | qncorvel --host=server -n app missing.qnb
numbered copy        | -                  | 2 | err:@no_display@                                               | 1 | qncorvel -m numbered
stale binary         | -                  | 2 | err:the binary project stale.qnb is older than the script project stale.qnp | 2 | qncorvel stale.qnp
fresh binary         | -                  | 2 | err:@no_display@                                               | 1 | qncorvel fresh.qnp
no test suite        | -                  | 1 | err:test-suite project @work@/bin/testsuite.qnb                | 1 | bin -t hello.qnb
test suite there     | -                  | 2 | err:@no_display@                                               | 1 | suite --test-mode hello.qnb
shipped test mode    | -                  | 2 | err:@no_display@                                               | 1 | qncorvel -t hello.qnb
TABLE
exit $fail
