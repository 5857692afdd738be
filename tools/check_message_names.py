#!/usr/bin/python3
"""Fails when a message id is given a second name, or is reported as a bare
number although it has a name.

A reader who meets kXiMsgCannotFindResource in one file and 628 or
kMsgNoResource in another cannot tell that they are one message, and a text
changed for one name silently changes the others. So each id has one name, in
the header of the module that owns it (ids used below their owner's layer in
core/message_ids.h), and every report of it uses that name.

What counts as a name and as a report is what tools/check_message_texts.py
finds: a constant or enumerator whose name holds "Msg" or "Str" set to a
number, and the numbers given in an id's place to a lookup or a reporter.
Two definitions of an id (two names, or one name defined again in another
file) fail, and so does a bare number given to a reporter where the id has a
name. The ids that still wait to be made one are listed in
tools/message_names_pending.txt, one a line; an id listed there that has
become one fails too, so the list only shrinks.

Usage: check_message_names.py [source root]  (default: this repository)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_message_texts as texts  # noqa: E402


def pending_ids(path):
    ids = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    ids.add(int(line))
    return ids


def main():
    files = [(path, texts.without_comments(text)) for path, text in texts.sources()]
    defined = {}  # id -> {(name, path)}
    for path, text in files:
        if path in texts.NOT_TEXTS:
            continue
        for name, value in texts.DEFINITION.findall(text):
            defined.setdefault(int(value), set()).add((name, path))

    constants = {}
    for path, text in files:
        for name, value in texts.ANY_CONSTANT.findall(text):
            constants.setdefault(name, set()).add(int(value))
    positions = texts.find_reporters(files)

    bare = {}  # id -> files that report it by number although it has a name
    for path, text in files:
        for m, arguments, _ in texts.calls(texts.without_literals(text)):
            for k in positions(path, m.group(1), len(arguments)):
                argument = arguments[k] if k < len(arguments) else ""
                choice = texts.CHOICE.match(argument)
                for branch in choice.groups() if choice else (argument,):
                    if texts.NUMBER.match(branch) and int(branch) in defined:
                        bare.setdefault(int(branch), set()).add(path)

    twice = {i: places for i, places in defined.items() if len(places) > 1}
    faulty = set(twice) | set(bare)
    pending = pending_ids(os.path.join(texts.ROOT, "tools", "message_names_pending.txt"))
    failed = 0
    done = sorted(pending - faulty)
    if done:
        print("These pending ids have one name now; take them off tools/message_names_pending.txt: %s"
              % " ".join(map(str, done)))
        failed = 1
    for i in sorted(faulty - pending):
        failed = 1
        for name, path in sorted(twice.get(i, ())):
            print("  %d: named %s in %s" % (i, name, path))
        for path in sorted(bare.get(i, ())):
            print("  %d: reported as a bare number in %s" % (i, path))
    if failed:
        return 1
    print("every message id has one name (%d named, %d still pending)" % (len(defined), len(pending)))
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1:
        texts.use_root(sys.argv[1])
    sys.exit(main())
