#!/usr/bin/python3
"""Checks the recording of tests/testrec/record_probe.sh.

  record_probe.py ITEMS CYCLES SCREEN.ppm FIELD_X,FIELD_Y ADD_X,ADD_Y

ITEMS and CYCLES are the TestSubItem and TestCycleSubItem rows as
testrec_suite_reader prints them; SCREEN is the grab taken right after the
screen-image checkpoint; the two points are where the field and the button
Add were clicked, on the screen. Prints each finding and exits 1 when there
is one.
"""
import os
import struct
import sys

from PIL import Image

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read_rows(path):
    rows = []
    with open(path, encoding="cp1252") as lines:
        for line in lines:
            fields = dict(pair.split("=", 1) for pair in line.rstrip("\n").split("\t"))
            rows.append(fields)
    return rows


def number(row, name):
    value = row.get(name, "null")
    return None if value == "null" else int(value)


def point(text):
    x, y = text.split(",")
    return int(x), int(y)


def check_bitmap(path, screen):
    """The checkpoint's file is a 24-bit uncompressed bottom-up bitmap of
    the main frame, whose pixels on the screen equal the grab's."""
    with open(path, "rb") as f:
        data = f.read()
    if not check(len(data) >= 54 and data[:2] == b"BM", "the screen image is no bitmap"):
        return
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    check(bits == 24, f"the screen image has {bits} bits a pixel")
    check(compression == 0, f"the screen image is compressed ({compression})")
    check(height > 0, "the screen image is not bottom-up")
    check(len(data) == 54 + ((width * 3 + 3) // 4 * 4) * height,
          "the screen image's length does not match its header")
    image = Image.open(path).convert("RGB")
    grab = Image.open(screen).convert("RGB")
    check(len(image.getcolors(1 << 16) or []) > 4, "the screen image shows no window")
    # The frame's client area begins under its menu bar, which is no part of
    # it; the bitmap has the size of the whole frame, so only what lies on
    # the screen can be compared.
    for top in range(0, 41):
        shown = (min(width, grab.width), min(height, grab.height - top))
        bitmap_part = image.crop((0, 0) + shown)
        screen_part = grab.crop((0, top, shown[0], top + shown[1]))
        if bitmap_part.tobytes() == screen_part.tobytes():
            return
    failures.append("the screen image differs from the grab of the frame at every place under its menu")


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    rows = read_rows(sys.argv[1])
    cycles = read_rows(sys.argv[2])
    field = point(sys.argv[4])
    add = point(sys.argv[5])
    if not check(rows, "no row was recorded"):
        return report()
    types = [number(r, "EventType") for r in rows]
    print("rows:", " ".join(f"{t}/{number(r, 'EventMouseType') or number(r, 'EventKey') or ''}"
                            for t, r in zip(types, rows)))

    # The recording's keys, its numbers, one cycle row for each.
    numbers = [number(r, "TestSubItemSequenceNbr") for r in rows]
    check(all(n % 10 == 0 for n in numbers) and numbers == sorted(set(numbers)) and numbers[0] == 10,
          f"the sequence numbers are {numbers}")
    check(all((r["TestClassID"], r["TestItemID"], r["ApplicationID"]) == ("Probe", "Add", "Orders") for r in rows),
          "a row has other ids than the recording's")
    check(sorted(number(c, "TestSubItemSequenceNbr") for c in cycles) == numbers,
          "the cycle rows are not one for each row")
    check(all(c["TestStatus"] == "Not Tested" and c["TestCycleID"] == "Cycle" and c["BuildID"] == "Build"
              for c in cycles), "a cycle row has another status, cycle or build")
    # Timing mode 3: every row has its time since the start, in order.
    times = [number(r, "EventTime") for r in rows]
    check(None not in times and times == sorted(times), f"the event times are {times}")

    # The application state at the start.
    first = rows[0]
    check(types[0] == 210, f"the first row is {types[0]}, not the application state")
    name = first.get("FileName", "")
    check(os.path.basename(os.path.dirname(name)) == "TestSuiteData" and os.path.basename(name).startswith("app")
          and name.endswith(".tmp") and os.path.isfile(name), f"the application state's file is {name}")
    check((first["EventWindow"], number(first, "EventWindowInstance")) == ("TaskWindow", -1),
          "the application state is not the task window's")

    # The click into the field: button down and up at one point of the
    # window's client area, inside the field; a later move to the button
    # lies as far from it as on the screen.
    def mouse(kind):
        return [r for r in rows if number(r, "EventType") == 100 and number(r, "EventMouseType") == kind]

    downs, ups = mouse(300), mouse(400)
    if check(downs and ups, "no button down and up was recorded"):
        down, up = downs[0], ups[0]
        at = (number(down, "EventMouseX"), number(down, "EventMouseY"))
        check((number(up, "EventMouseX"), number(up, "EventMouseY")) == at, "button down and up lie apart")
        check((down["EventWindow"], number(down, "EventWindowInstance")) == ("Orders", 1),
              "the click is not the window Orders'")
        check(0 < at[0] < 200 and 0 < at[1] < 40, f"the click at {at} is not inside the field")
        moves = [r for r in mouse(100) if number(r, "TestSubItemSequenceNbr") > number(up, "TestSubItemSequenceNbr")]
        delta = (add[0] - field[0], add[1] - field[1])
        check(any((number(m, "EventMouseX") - at[0], number(m, "EventMouseY") - at[1]) == delta for m in moves),
              "no move to the button lies where the screen has it")

    # The keys: '4' and '2' as characters, then Tab; the key map makes Tab
    # a character (9) as well.
    characters = [number(r, "EventKey") for r in rows if number(r, "EventType") == 110]
    check(characters[:3] == [ord("4"), ord("2"), 9], f"the characters are {characters}")
    keys = [number(r, "EventKey") for r in rows if number(r, "EventType") == 170]
    check(keys[:2] == [ord("4"), ord("2")], f"the keys down are {keys}")

    # The button: its control event after the keys.
    tab = next((i for i, r in enumerate(rows) if number(r, "EventKey") == 9), len(rows))
    check(any(number(r, "EventType") == 280 and number(r, "EventControlID") == 11 for r in rows[tab:]),
          "the button Add has no control row after the Tab")

    # The screen image, and no menu row of the commands that took the
    # checkpoint and ended the recording.
    images = [r for r in rows if number(r, "EventType") == 260]
    if check(len(images) == 1, f"{len(images)} screen images were recorded"):
        image = images[0]
        check(number(image, "EventKeyMode") == 0, "the screen image is not the main frame's")
        check((image["EventWindow"], number(image, "EventWindowInstance")) == ("TaskWindow", -1),
              "the screen image is not the task window's")
        name = image.get("FileName", "")
        if check(os.path.basename(name).startswith("bmp") and os.path.isfile(name),
                 f"the screen image's file is {name}"):
            check_bitmap(name, sys.argv[3])
    menus = [number(r, "EventMenuTag") for r in rows if number(r, "EventType") == 120]
    check(32145 not in menus and 32142 not in menus, f"the menu rows {menus} were kept")
    return report()


def report():
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
