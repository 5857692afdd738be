# Sourced by the end-to-end scripts before tests/xvfb_start.sh: checks the
# tools listed in xvfb_tools and python3-xlib (for the window manager's
# close). Exits 77 (skipped) when one is missing, unless CI=true, where that
# fails the test.
for tool in $xvfb_tools; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "fail: $tool missing"; exit 1; }
        echo "skip: $tool missing"; exit 77
    fi
done
if ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
    [ "${CI:-}" = true ] && { echo "fail: python3-xlib missing"; exit 1; }
    echo "skip: python3-xlib missing"; exit 77
fi
