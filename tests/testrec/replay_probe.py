#!/usr/bin/python3
"""Checks the playbacks of tests/testrec/replay_probe.sh.

  replay_probe.py WORK

WORK holds recorded.ppm (the screen after the recording), unchanged.ppm and
unchanged.txt (the screen after the unchanged playback and its ReplayError
rows as testrec_suite_reader prints them), changed.ppm and changed.txt
(the same for the button that stores another value) and items.txt (the
recorded rows). Prints each finding and exits 1 when there is one.
"""
import os
import sys

from PIL import Image, ImageChops

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read_rows(path):
    rows = []
    with open(path, encoding="cp1252") as lines:
        for line in lines:
            rows.append(dict(pair.split("=", 1) for pair in line.rstrip("\n").split("\t")))
    return rows


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    work = sys.argv[1]
    at = lambda name: os.path.join(work, name)

    unchanged = read_rows(at("unchanged.txt"))
    check(not unchanged, "the unchanged playback wrote " + "; ".join(r.get("Message", "") for r in unchanged))
    recorded = Image.open(at("recorded.ppm")).convert("RGB")
    after = Image.open(at("unchanged.ppm")).convert("RGB")
    box = ImageChops.difference(recorded, after).getbbox()
    check(box is None, f"the screen after the unchanged playback differs from the recorded one in {box}")

    changed = read_rows(at("changed.txt"))
    print("changed:", " | ".join(f"{r.get('ErrorType')}: {r.get('Message')}" for r in changed))
    values = [r for r in changed if r.get("ErrorType") == "110"]
    check(values, "no value difference was found")
    check(all("don't match" in r.get("Message", "") and r.get("NodeInfo", "null") != "null" for r in values),
          "a value difference has another text or no entry: " + "; ".join(r.get("Message", "") for r in values))
    images = [r for r in changed if r.get("ErrorType") == "100"]
    if check(len(images) == 1, f"{len(images)} screen-image differences were found"):
        image = images[0]
        diff = image.get("DiffFile", "null")
        if check(diff != "null" and os.path.isfile(diff), f"the difference file {diff} is missing"):
            check_difference(Image.open(diff).convert("RGB"), read_rows(at("items.txt")))
    check(len(changed) == len(values) + len(images),
          "other findings: " + "; ".join(r.get("Message", "") for r in changed if r not in values + images))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def check_difference(diff, items):
    """The differing pixels are painted red and green; they all lie in the
    list, below the field and the button, inside the window Orders."""
    marked = [(x, y) for y in range(diff.height) for x in range(diff.width)
              if diff.getpixel((x, y)) in ((255, 0, 0), (0, 255, 0))]
    if not check(marked, "the difference file marks no pixel"):
        return
    left = min(x for x, _ in marked)
    right = max(x for x, _ in marked)
    top = min(y for _, y in marked)
    bottom = max(y for _, y in marked)
    # Where the window's client area lies in the image: the recorded click
    # into the field (window coordinates) against where it was on the screen,
    # the image's origin being the frame's client area under its menu bar.
    down = next(r for r in items if r.get("EventType") == "100" and r.get("EventMouseType") == "300")
    origin_x = 80 - int(down["EventMouseX"])
    origin_y = 110 - int(down["EventMouseY"]) - menu_height()
    # The list's rows: below the field and the button, left of the window's
    # middle, in the window's upper part.
    inside = (origin_x < left and right < origin_x + 200 and origin_y + 60 < top and bottom < origin_y + 260)
    check(inside, f"the marked pixels ({left}, {top}) to ({right}, {bottom}) are not in the list of the window "
                  f"whose client area begins at ({origin_x}, {origin_y})")


def menu_height():
    """The frame's client area begins under its menu bar: the first row of
    the recorded screen, from the top, that is the workspace's grey at the
    left edge."""
    recorded = Image.open(os.path.join(sys.argv[1], "recorded.ppm")).convert("RGB")
    for y in range(1, 60):
        if recorded.getpixel((5, y)) == (128, 128, 128):
            return y
    return 0


sys.exit(main())
