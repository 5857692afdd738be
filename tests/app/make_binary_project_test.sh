#!/bin/bash
# make_binary_project on a copy of the example project with one faulty
# resource among sound ones: it names the faulty resource with the reader's
# message (and no sound one), exits 1 and leaves no binary project, not even
# an older one; the sound copy still builds.
tool="$1" example="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Leaks at exit are the string table's, kept for the process's life.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The example names the shared definition beside its own folder.
mkdir "$work/hello"
cp "$example"/*.qn? "$work/hello/"
cp -r "$example"/../common "$work/common"
cd "$work/hello" || exit 1
# A second window after the faulty one: the report must not name it.
cat >>hello.qnp <<'QNP'
Resource {
  Name( Later )
  FileName( "later.qnw" )
  ResourceType( Window )
}
QNP
printf 'Title( "Later" )\nTop( 1 )\n' >later.qnw
mkdir out
"$tool" hello.qnp out/hello.qnb 0.30 >/dev/null 2>&1 || { echo "the sound project did not build"; exit 1; }
[ -f out/hello.qnb ] || { echo "no binary project from the sound source"; exit 1; }

sed -i 's/^Top( 40 )$/Colour( 4 )/' hello.qnw
grep -q Colour hello.qnw || { echo "fixture not changed"; exit 1; }
"$tool" hello.qnp out/hello.qnb 0.30 >out.txt 2>&1
code=$?
fail=0
[ "$code" = 1 ] || { echo "exit code $code, not 1"; fail=1; }
grep -q "resource Hello cannot be read" out.txt || { echo "the faulty resource is not named"; fail=1; }
grep -q '"Colour" is not a valid property' out.txt || { echo "the reader's message is missing"; fail=1; }
grep -q "Later" out.txt && { echo "a sound resource is named"; fail=1; }
leftover=$(ls out)
[ -z "$leftover" ] || { echo "left behind: $leftover"; fail=1; }
[ "$fail" = 0 ] || { cat out.txt; exit 1; }

# A misspelt statement (read as a call of a function nothing defines): named
# with its file and line, exit 1, nothing written.
sed -i 's/^Colour( 4 )$/Top( 40 )/' hello.qnw
cat >application.qna <<'QNA'
StartActions {
  SetTaskWindowTitle( "Hello started" )
  SaveDatabse { Database( Shop ) }
}
QNA
"$tool" hello.qnp out/hello.qnb 0.30 >out.txt 2>&1
code=$?
[ "$code" = 1 ] || { echo "misspelt statement: exit code $code, not 1"; fail=1; }
grep -q "line 3 of file application.qna: Unknown function 'SaveDatabse'" out.txt ||
    { echo "the misspelt statement is not named with its place"; fail=1; }
leftover=$(ls out)
[ -z "$leftover" ] || { echo "left behind after a misspelt statement: $leftover"; fail=1; }
[ "$fail" = 0 ] || { cat out.txt; exit 1; }
echo "ok: the faulty resource and a misspelt statement named, exit 1, no project left"
