#!/usr/bin/python3
"""Fails when the system reports a message id that has no text of its own.

A message box that reads "String #618" tells a user nothing: every id that
the code reports needs a default text, for the projects that define none.
The ids reported are found in the sources of the system (tests, benchmarks
and fuzz targets left out):

- the value of every named message id: a constant or enumerator whose name
  holds "Msg" or "Str" (kXiMsgCannotFindResource, kStrChooseProject), set to
  a number and used somewhere besides its definition;
- every number given as the id of a lookup (LookupString( out, 618, ... ),
  LookupMessage, ReportMessage).

An id has a text when the table of default texts (core/message_ids.cpp)
holds it, or when a lookup names it with a format of its own
(LookupStringOr). The ids that still wait for a text are listed in
tools/message_texts_pending.txt, one a line; an id in neither place fails
the check, and the ids it misses are printed with the files that report
them.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIPPED_TOP = {"build", ".git", "examples", "tools", "tests", "bench", "fuzz"}
# Files whose "Msg" constants are no texts: the server protocol's message
# keywords and the native layer's private window messages.
NOT_TEXTS = {os.path.join("runtime", "data", "server_exchange.h"), os.path.join("xin", "event_core.h")}
TABLE = os.path.join(ROOT, "core", "message_ids.cpp")
IDS = os.path.join(ROOT, "core", "message_ids.h")
PENDING = os.path.join(ROOT, "tools", "message_texts_pending.txt")

NAME = r"k\w*?(?:Msg|Str)[A-Z0-9]\w*"
DEFINITION = re.compile(r"\b(" + NAME + r")\s*=\s*(\d+)\b")
USE = re.compile(r"\b(" + NAME + r")\b(?!\s*=\s*\d)")
LITERAL_LOOKUP = re.compile(r"\b(?:LookupString|LookupMessage|ReportMessage)\(\s*[\w.>-]+\s*,\s*(\d+)\b")
OWN_FORMAT = re.compile(r"\bLookupStringOr\(\s*[\w.>-]+\s*,\s*(" + NAME + r"|\d+)\s*,\s*\"")
TABLE_ROW = re.compile(r"\{\s*(" + NAME + r"|\d+)\s*,\s*\"")


def sources():
    for top in sorted(os.listdir(ROOT)):
        if top in SKIPPED_TOP or not os.path.isdir(os.path.join(ROOT, top)):
            continue
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="latin-1") as f:
                        yield os.path.relpath(path, ROOT), f.read()


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def main():
    files = [(path, without_comments(text)) for path, text in sources()]
    values = {}  # name -> its values (a file-local name may differ between files)
    for path, text in files:
        if path in NOT_TEXTS:
            continue
        for name, value in DEFINITION.findall(text):
            values.setdefault(name, set()).add(int(value))

    reported = {}  # id -> files that report it
    with_text = set()
    for path, text in files:
        for name in set(USE.findall(text)):
            for value in values.get(name, ()):
                reported.setdefault(value, set()).add(path)
        for value in LITERAL_LOOKUP.findall(text):
            reported.setdefault(int(value), set()).add(path)
        for named in OWN_FORMAT.findall(text):
            with_text |= {int(named)} if named.isdigit() else values.get(named, set())

    with open(TABLE, encoding="latin-1") as f:
        for named in TABLE_ROW.findall(without_comments(f.read())):
            with_text |= {int(named)} if named.isdigit() else values.get(named, set())

    pending = set()
    if os.path.exists(PENDING):
        with open(PENDING, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    pending.add(int(line))

    missing = sorted(i for i in reported if i not in with_text and i not in pending)
    done = sorted(pending & with_text)
    if done:
        print("These pending ids have a text now; take them off %s: %s"
              % (os.path.relpath(PENDING, ROOT), " ".join(map(str, done))))
    if missing:
        print("%d message ids are reported without a default text (add them to %s):"
              % (len(missing), os.path.relpath(TABLE, ROOT)))
        for i in missing:
            print("  %d: %s" % (i, ", ".join(sorted(reported[i]))))
        return 1
    print("every reported message id has a text (%d ids, %d still pending)"
          % (len(reported), len(pending & set(reported))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
