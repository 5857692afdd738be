#!/usr/bin/python3
"""Fails when a source file includes a file of a higher layer.

Every .h/.cpp/.c file of the repository (tests and benchmarks included) is
mapped to a layer by its folder, as tools/layers.txt says; every quoted
#include is resolved (first beside the including file, then from the
repository root) and its layer must be the including file's own or one that
layer uses. Unmapped files and unresolved includes are errors too.

The order of the lines is checked as well: a subfolder stands below (after)
the line of its nearest listed parent folder, and the Layout of
docs/layout.md lists the module folders in the order of tools/layers.txt.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_ENDINGS = (".h", ".cpp", ".c")
SKIPPED_TOP = {"build", ".git", "examples", "tools"}
TOP_LAYER = "*"  # may use every layer
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(path):
    folders, uses, order = {}, {}, []
    listed = []  # folders in the order of their lines
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, rest = line.partition(":")
            name = name.strip()
            left, _, right = rest.partition("<")
            if not name or not left.split():
                sys.exit(f"{path}:{number}: error: a layer needs a name and a folder")
            if name in uses:
                sys.exit(f"{path}:{number}: error: layer {name} is listed twice")
            for used in right.split():
                if used not in uses:
                    sys.exit(f"{path}:{number}: error: {name} uses {used}, which is not listed above it")
            for folder in left.split():
                folders[folder.strip("/")] = name
                listed.append(folder.strip("/"))
            uses[name] = set(right.split())
            order.append(name)
    # Close the relation: a layer may use what the layers it uses may use.
    reach = {}
    for name in order:
        closed = set(uses[name])
        for used in uses[name]:
            closed |= reach[used]
        reach[name] = closed
    return folders, reach, listed


def order_errors(listed):
    """A subfolder listed before its nearest listed parent folder."""
    errors = []
    position = {folder: i for i, folder in enumerate(listed)}
    for i, folder in enumerate(listed):
        parent = folder.split("/")[:-1]
        while parent and "/".join(parent) not in position:
            parent = parent[:-1]
        if parent and position["/".join(parent)] > i:
            errors.append(f"tools/layers.txt: error: {folder} is listed before its parent {'/'.join(parent)}")
    return errors


README_ENTRY = re.compile(r"^- `([a-z0-9_/]+)/`:")


def readme_errors(listed):
    """docs/layout.md's Layout must name the module folders in the order of tools/layers.txt."""
    path = os.path.join(ROOT, "docs", "layout.md")
    named, inside = [], False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == "## Layout"
                continue
            if inside and line.startswith("Outside the layers"):
                break
            match = README_ENTRY.match(line) if inside else None
            if match:
                named.append(match.group(1))
    modules = [folder for folder in listed if os.path.isdir(os.path.join(ROOT, folder))]
    if named == modules:
        return []
    for i, (a, b) in enumerate(zip(named, modules)):
        if a != b:
            return [f"docs/layout.md: error: Layout entry {i + 1} is {a}, tools/layers.txt has {b} there"]
    return [f"docs/layout.md: error: Layout names {len(named)} folders, tools/layers.txt lists {len(modules)}"]


def layer_of(relpath, folders):
    """The layer of a repository-relative path, or None when unmapped."""
    parts = relpath.split("/")
    if parts[0] in ("bench", "app", "fuzz"):
        return TOP_LAYER
    if parts[0] == "tests":
        parts = parts[1:]
        if parts and parts[0] in ("data", "fuzz", "app"):
            return TOP_LAYER
    folder = parts[:-1]
    while folder:
        name = folders.get("/".join(folder))
        if name:
            return name
        folder = folder[:-1]
    return None


def source_files():
    for top in sorted(os.listdir(ROOT)):
        if top in SKIPPED_TOP or top.startswith("."):
            continue
        base = os.path.join(ROOT, top)
        if os.path.isfile(base):
            continue
        for folder, subfolders, files in os.walk(base):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def resolve(relpath, target):
    beside = os.path.normpath(os.path.join(os.path.dirname(relpath), target))
    if os.path.isfile(os.path.join(ROOT, beside)):
        return beside
    if os.path.isfile(os.path.join(ROOT, target)):
        return os.path.normpath(target)
    return None


def main():
    folders, reach, listed = read_layers(os.path.join(ROOT, "tools", "layers.txt"))
    errors = 0
    for message in order_errors(listed) + readme_errors(listed):
        print(message)
        errors += 1
    checked = 0
    for relpath in source_files():
        checked += 1
        own = layer_of(relpath, folders)
        if own is None:
            print(f"{relpath}:1: error: no layer in tools/layers.txt holds this folder")
            errors += 1
            continue
        with open(os.path.join(ROOT, relpath), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(relpath, match.group(1))
                if target is None:
                    print(f'{relpath}:{number}: error: cannot find "{match.group(1)}"')
                    errors += 1
                    continue
                other = layer_of(target, folders)
                if other is None:
                    print(f"{relpath}:{number}: error: {target} is in no layer")
                    errors += 1
                elif own != TOP_LAYER and other != own and other not in reach[own]:
                    print(f"{relpath}:{number}: error: {own} may not include {other}")
                    errors += 1
    print(f"layers: {checked} files checked, {errors} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
