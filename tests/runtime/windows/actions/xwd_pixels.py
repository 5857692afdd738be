"""Pixels of an xwd screen or window dump, for the Xvfb probes.

  pixel FILE X Y   the colour at the point, as six hex digits
  find FILE RRGGBB the middle of every pixel of the colour, "X Y" (nothing when none)
  bands FILE       the bands of text rows, top down, as the darkest luminance
                   of each (text: pixels more than 30 darker than the most
                   common colour), inside a two-pixel border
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


main(sys.argv)
