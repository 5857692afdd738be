"""Pixels of an xwd screen or window dump, for the Xvfb probes.

  pixel FILE X Y   the colour at the point, as six hex digits
  find FILE RRGGBB the middle of every pixel of the colour, "X Y" (nothing when none)
  bands FILE       the bands of text rows, top down, as the darkest luminance
                   of each (text: pixels more than 30 darker than the most
                   common colour), inside a two-pixel border

The commands over a rectangle (L T R B: left and top inside, right and
bottom outside) measure against its background, the luminance most of its
pixels have:
  dark FILE L T R B       how many of its pixels are more than 60 darker
  standout FILE L T R B   how many differ from it by more than 60, darker or
                          lighter (text on a plain or a highlighted row)
  lastdark FILE L T R B   the rightmost column that holds a pixel more than 60
                          darker; -1 when none does
  textrows FILE L T R B   how many bands of rows hold a pixel more than 30
                          darker (the rows of text shown)
  channel FILE C L T R B  how many of its pixels are mostly of the colour
                          channel C (0 red, 1 green, 2 blue): above 150 in it,
                          below 90 in the other two
"""
import collections
import struct
import sys


def load(path):
    data = open(path, "rb").read()
    f = struct.unpack(">25I", data[:100])
    size, width, height, order, bpp, bpl, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
    offset = size + ncolors * 12
    step = bpp // 8
    endian = "little" if order == 0 else "big"

    def colour(x, y):
        start = offset + y * bpl + x * step
        return int.from_bytes(data[start:start + step], endian) & 0xFFFFFF

    return width, height, colour


def luminance(value):
    return (299 * ((value >> 16) & 255) + 587 * ((value >> 8) & 255) + 114 * (value & 255)) // 1000


def bands(width, height, colour):
    lum = lambda x, y: luminance(colour(x, y))
    values = [lum(x, y) for y in range(2, height - 2) for x in range(2, width - 2)]
    background = collections.Counter(values).most_common(1)[0][0]
    found, current = [], None
    for y in range(2, height - 2):
        dark = [lum(x, y) for x in range(2, width - 2) if background - lum(x, y) > 30]
        if dark:
            current = min(dark) if current is None else min(current, min(dark))
        elif current is not None:
            found.append(current)
            current = None
    if current is not None:
        found.append(current)
    return found


def rectangle_luminances(colour, left, top, right, bottom):
    """The luminance of each point of the rectangle, row by row from the top,
    and the rectangle's background."""
    values = {(x, y): luminance(colour(x, y)) for y in range(top, bottom) for x in range(left, right)}
    background = collections.Counter(values.values()).most_common(1)[0][0]
    return values, background


def text_rows(colour, left, top, right, bottom):
    values, background = rectangle_luminances(colour, left, top, right, bottom)
    count, inside = 0, False
    for y in range(top, bottom):
        dark = any(background - values[(x, y)] > 30 for x in range(left, right))
        count += dark and not inside
        inside = dark
    return count


def mostly_of_channel(colour, channel, left, top, right, bottom):
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            v = colour(x, y)
            rgb = (v >> 16 & 255, v >> 8 & 255, v & 255)
            if rgb[channel] > 150 and all(c < 90 for i, c in enumerate(rgb) if i != channel):
                count += 1
    return count


def rectangle_command(command, colour, numbers):
    if command == "channel":
        return mostly_of_channel(colour, *numbers)
    if command == "textrows":
        return text_rows(colour, *numbers)
    values, background = rectangle_luminances(colour, *numbers)
    if command == "dark":
        return sum(1 for v in values.values() if background - v > 60)
    if command == "standout":
        return sum(1 for v in values.values() if abs(background - v) > 60)
    dark = [x for (x, y), v in values.items() if background - v > 60]
    return max(dark) if dark else -1


def main(argv):
    width, height, colour = load(argv[2])
    if argv[1] == "pixel":
        print("%06X" % colour(int(argv[3]), int(argv[4])))
    elif argv[1] == "find":
        wanted = int(argv[3], 16)
        hits = [(x, y) for y in range(height) for x in range(width) if colour(x, y) == wanted]
        if hits:
            print(sum(p[0] for p in hits) // len(hits), sum(p[1] for p in hits) // len(hits))
    elif argv[1] == "bands":
        print(" ".join(str(b) for b in bands(width, height, colour)))
    elif argv[1] in ("dark", "standout", "lastdark", "textrows", "channel"):
        print(rectangle_command(argv[1], colour, [int(v) for v in argv[3:]]))
    else:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(64)


main(sys.argv)
