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
  LookupMessage, ReportMessage);
- every number or named constant given as the id of a reporter: a function
  that hands one of its parameters on as the id of a lookup or of another
  reporter (the script reader's Report( kXiErrContent, 613 ), a module's
  ReportAt( node, 760 )), either branch of a choice counted. Reporters are
  found by following the parameters through the function bodies, so a new
  reporter needs no entry here. A function defined in a .cpp file hides the
  others of its name there (its
  calls in that file are read by its own parameters only), and one defined
  there without a class name is seen nowhere else; overloads are told apart
  by the number of arguments they take. Id 0 is no message: callers give it
  for "none".

An id has a text when the table of default texts (core/message_ids.cpp)
holds it, or when a lookup names it with a format of its own
(LookupStringOr). The ids that still wait for a text are listed in
tools/message_texts_pending.txt, one a line; an id in neither place fails
the check, and the ids it misses are printed with the files that report
them.

Usage: check_message_texts.py [source root]  (default: this repository)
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

# The lookups that turn an id into a text, with the position of the id among
# their arguments; the reporters are found from them.
LOOKUPS = {"LookupString": {1}, "LookupMessage": {1}, "XiLookupStringArgs": {1}, "XiStringTableText": {0}}
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "static_assert",
            "assert", "defined"}
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
QUALIFIED = re.compile(r"::\s*~?$")
AFTER_PARAMETERS = re.compile(r"\s*(?:const\b\s*)?(?:noexcept\b\s*)?(?:override\b\s*)?(?:final\b\s*)?"
                              r"(?:->\s*[\w:<>*& ]+?\s*)?\{")
ID_TYPE = re.compile(r"\b(?:XiStringId|u?int(?:16|32|64)_t|int|unsigned|long)\b")
CHOICE = re.compile(r"^[^?]+\?\s*(\w+)\s*:\s*(\w+)$")
NUMBER = re.compile(r"^\d+$")
# A named number handed to a reporter; error codes (kXiErrContent) stand
# beside the ids in the same calls and are no messages.
CONSTANT = re.compile(r"^k(?!\w*Err)[A-Z]\w*$")
ANY_CONSTANT = re.compile(r"\b(k[A-Z]\w*)\s*=\s*(\d+)\b")


def without_literals(text):
    """Empties string and character literals, so that their commas and brackets
    do not split or close a call."""
    return re.sub(r"\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", '""', text)


def closing(text, start, open_char, close_char):
    """The index just past the bracket that closes the one at start, or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def split_arguments(inside):
    """The arguments of a call (the text between its brackets), trimmed."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(inside):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(inside[start:i].strip())
            start = i + 1
    last = inside[start:].strip()
    if parts or last:
        parts.append(last)
    return parts


def calls(text):
    """Yields (name, arguments) for each call in the text."""
    for m in CALL.finditer(text):
        if m.group(1) in KEYWORDS:
            continue
        end = closing(text, m.end() - 1, "(", ")")
        if end < 0:
            continue
        yield m, split_arguments(text[m.end():end - 1]), end


def parameter_name(parameter):
    """The name of a parameter that can carry an id (a whole number), else None."""
    parameter = parameter.split("=", 1)[0].strip()
    found = re.search(r"([A-Za-z_]\w*)\s*$", parameter)
    if not found or found.group(1) == parameter:
        return None
    kind = parameter[:found.start()]
    return found.group(1) if ID_TYPE.search(kind) and "*" not in kind else None


def arity(parameters):
    """The fewest and most arguments a call may give (most: None when variadic)."""
    fewest = sum(1 for p in parameters if "=" not in p and "..." not in p)
    return fewest, None if any("..." in p for p in parameters) else len(parameters)


def definitions(path, text):
    """Yields (name, parameters as written, body, local) for each function defined."""
    for m, arguments, end in calls(text):
        after = AFTER_PARAMETERS.match(text, end)
        if not after:
            continue
        body_end = closing(text, after.end() - 1, "{", "}")
        if body_end < 0:
            continue
        qualified = bool(QUALIFIED.search(text[max(0, m.start() - 3):m.start()]))
        local = path.endswith(".cpp") and not qualified
        yield m.group(1), arguments, text[after.end():body_end], local


def ids_of(argument, constants):
    """The ids an argument in an id's place can give: a number, a named number,
    or either branch of a choice between them (flag ? 530 : 531)."""
    choice = CHOICE.match(argument)
    branches = choice.groups() if choice else (argument,)
    ids = set()
    for branch in branches:
        if NUMBER.match(branch):
            ids.add(int(branch))
        elif CONSTANT.match(branch):
            ids |= constants.get(branch, set())
    return ids


def find_reporters(files):
    """Follows parameters into lookups until no new reporter turns up. Returns
    a function that gives the id positions of a call (file, name, argument
    count). Overloads are told apart by the number of arguments they take."""
    defined = []  # (path, name, parameter names, (fewest, most), calls in the body, local)
    for path, text in files:
        for name, parameters, body, is_local in definitions(path, without_literals(text)):
            inner = [(m.group(1), arguments) for m, arguments, _ in calls(body)]
            names = [parameter_name(p) for p in parameters]
            defined.append((path, name, names, arity(parameters), inner, is_local))
    shared = {name: [((0, None), set(positions))] for name, positions in LOOKUPS.items()}
    local = {}  # path -> name -> [(arity, positions)]; a name defined there hides the shared ones
    entries = []
    for path, name, names, counts, inner, is_local in defined:
        entry = (counts, set())
        if path.endswith(".cpp"):
            local.setdefault(path, {}).setdefault(name, []).append(entry)
        if not is_local:
            shared.setdefault(name, []).append(entry)
        entries.append((path, names, inner, entry[1]))

    def positions(path, name, count):
        own = local.get(path, {})
        found = set()
        for (fewest, most), ids in own[name] if name in own else shared.get(name, ()):
            if fewest <= count and (most is None or count <= most):
                found |= ids
        return found

    changed = True
    while changed:
        changed = False
        for path, names, inner, target in entries:
            for callee, arguments in inner:
                for k in positions(path, callee, len(arguments)):
                    if k < len(arguments) and arguments[k] in names:
                        index = names.index(arguments[k])
                        if index not in target:
                            target.add(index)
                            changed = True
    return positions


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

    constants = {}  # any named number, for the ids that reporters are given by name
    for path, text in files:
        for name, value in ANY_CONSTANT.findall(text):
            constants.setdefault(name, set()).add(int(value))
    positions = find_reporters(files)

    reported = {}  # id -> files that report it
    with_text = set()
    for path, text in files:
        for name in set(USE.findall(text)):
            for value in values.get(name, ()):
                reported.setdefault(value, set()).add(path)
        for value in LITERAL_LOOKUP.findall(text):
            reported.setdefault(int(value), set()).add(path)
        for m, arguments, _ in calls(without_literals(text)):
            for k in positions(path, m.group(1), len(arguments)):
                argument = arguments[k] if k < len(arguments) else ""
                for value in ids_of(argument, constants):
                    if value == 0:
                        continue  # no message: the callers' way of saying "none"
                    reported.setdefault(value, set()).add(path)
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


def use_root(root):
    """Checks the sources under root in place of this repository's."""
    global ROOT, TABLE, IDS, PENDING
    ROOT = os.path.abspath(root)
    TABLE = os.path.join(ROOT, "core", "message_ids.cpp")
    IDS = os.path.join(ROOT, "core", "message_ids.h")
    PENDING = os.path.join(ROOT, "tools", "message_texts_pending.txt")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        use_root(sys.argv[1])
    sys.exit(main())
