#!/usr/bin/python3
"""Fails when an event code or another type code is given a second name.

A reader who meets kXiEventFieldChanged in the library and kFieldChange in
the dispatcher cannot tell that they are one event, and a code renumbered in
one list silently parts from the other. So each set of codes is one enum in
the lowest layer that uses it, and every file names a code by that enum's
enumerator.

The check reads the sources of the system (tests, benchmarks and fuzz
targets left out) and fails on:

- an event set (an enum whose name ends in "EventType") that gives one code
  two enumerators, or that is declared in two places;
- a constant or enumerator outside an event set whose name carries the
  set's prefix (kXiEvent..., XinEvent...): a copy of a code kept apart;
- a name compared with, assigned to or switched on as a record's type
  (e.type = kFieldChange, case kCommand:, obj->type != kTypeList) that is
  defined in a .cpp file: a file's own list of codes, where the one list
  belongs in the header of the layer that owns the codes.

Usage: check_event_names.py [source root]  (default: this repository)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_message_texts as texts  # noqa: E402

ENUM = re.compile(r"\benum\s+(?:class\s+)?(\w*)\s*(?::\s*[\w:]+\s*)?\{")
ENUMERATOR = re.compile(r"(?:^|,)\s*([A-Za-z_]\w*)\s*(?:=\s*(0[xX][0-9a-fA-F]+|\d+)[uUlL]*)?\s*(?=,|$)")
DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*=\s*(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\s*[,;}]")
CONSTANTS = re.compile(r"\b(?:constexpr|const)\b[^;{}()]*;")
TYPE_FIELD = r"[\w\]\[]+(?:\.|->)type"
COMPARED = re.compile(r"\b" + TYPE_FIELD + r"\s*(?:==|!=|=)\s*([A-Za-z_]\w*)|\b([A-Za-z_]\w*)\s*(?:==|!=)\s*"
                      + TYPE_FIELD + r"\b")
SWITCH = re.compile(r"\bswitch\s*\(\s*" + TYPE_FIELD + r"\s*\)\s*\{")
ANY_SWITCH = re.compile(r"\bswitch\s*\([^{;]*\)\s*\{")
CASE = re.compile(r"\bcase\s+([A-Za-z_]\w*)\s*:")


def enums(text):
    """(name, body start, body end, [(enumerator, value)]) of each enum; an
    enumerator without a value follows the one before it."""
    for m in ENUM.finditer(text):
        end = texts.closing(text, m.end() - 1, "{", "}")
        if end < 0:
            continue
        members, value = [], -1
        for e in ENUMERATOR.finditer(" ".join(text[m.end():end - 1].split())):
            value = int(e.group(2), 0) if e.group(2) else value + 1
            members.append((e.group(1), value))
        yield m.group(1), m.start(), end, members


def constants(text):
    """(position, name, value) of each named number: the enumerators and the
    constants declared const or constexpr."""
    for _, start, _, members in enums(text):
        for name, value in members:
            yield start, name, value
    for m in CONSTANTS.finditer(text):
        for d in DEFINITION.finditer(m.group(0)):
            yield m.start(), d.group(1), int(d.group(2), 0)


def prefix(names):
    """The common start of the names, cut back to where a word begins."""
    common = os.path.commonprefix(names)
    while common and any(len(n) > len(common) and n[len(common)].islower() for n in names):
        common = common[:-1]
    return common


def cases(body):
    """The case labels of a switch body, those of nested switches left out."""
    while True:
        inner = ANY_SWITCH.search(body)
        if not inner:
            break
        end = texts.closing(body, inner.end() - 1, "{", "}")
        body = body[:inner.start()] + (body[end:] if end > 0 else "")
    return CASE.findall(body)


def type_names(text):
    """The names the text compares with, assigns to or switches on as a type."""
    for m in COMPARED.finditer(text):
        yield m.group(1) or m.group(2)
    for m in SWITCH.finditer(text):
        end = texts.closing(text, m.end() - 1, "{", "}")
        yield from cases(text[m.end():end - 1 if end > 0 else len(text)])


def main():
    files = [(path, texts.without_literals(texts.without_comments(text))) for path, text in texts.sources()]
    faults = []

    sets = {}  # set name -> [(path, members)]
    in_sets = set()  # (path, start, end) of every event set's enum
    for path, text in files:
        for name, start, end, members in enums(text):
            if name.endswith("EventType") and members:
                sets.setdefault(name, []).append((path, members))
                in_sets.add((path, start, end))
    prefixes = {}
    for name, places in sorted(sets.items()):
        if len(places) > 1:
            faults.append("%s declared in %s" % (name, ", ".join(path for path, _ in places)))
        path, members = places[0]
        named = {}
        for enumerator, value in members:
            named.setdefault(value, []).append(enumerator)
        for value, names in sorted(named.items()):
            if len(names) > 1:
                faults.append("%s %d: named %s in %s" % (name, value, " and ".join(names), path))
        start = prefix([enumerator for enumerator, _ in members])
        if len(start) > 3:
            prefixes[start] = name

    for path, text in files:
        for position, name, value in constants(text):
            if any(p == path and s <= position < e for p, s, e in in_sets):
                continue
            for start, set_name in prefixes.items():
                if name.startswith(start):
                    faults.append("%s %d: named %s in %s, outside the set" % (set_name, value, name, path))

    for path, text in files:
        if not path.endswith(".cpp"):
            continue
        local = {name: value for _, name, value in constants(text)}
        for name in sorted(set(type_names(text)) & set(local)):
            faults.append("type code %d: named %s in %s, a list of its own" % (local[name], name, path))

    for fault in faults:
        print("  " + fault)
    if faults:
        return 1
    print("every event code has one name (%d event sets)" % len(sets))
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1:
        texts.use_root(sys.argv[1])
    sys.exit(main())
