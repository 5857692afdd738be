#!/usr/bin/python3
"""Writes what the X screen shows as an xwd file, for the Xvfb probes.

  xvfb_screen.py FILE

Reads the root window with one plain GetImage (Debian's python3-xlib), which
gives the pixels the screen holds. `xwd -root` is not used: where top-level
windows with a colormap of their own overlap (Qt's windows do), it puts
black in place of the upper window's pixels although the screen shows them.
The file is a 24-bit TrueColor xwd image as xwd writes one (version 7,
ZPixmap, 32 bits a pixel, least significant byte first), so the probes'
readers of xwd files read it unchanged.
"""
import struct
import sys

from Xlib import X, display


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    screen = display.Display().screen()
    width, height = screen.width_in_pixels, screen.height_in_pixels
    image = screen.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    if image.depth != 24 or len(image.data) != width * height * 4:
        print("not a 24-bit screen of 32-bit pixels", file=sys.stderr)
        return 1
    name = b"xvfb_screen\0"
    header = struct.pack(
        ">25I",
        100 + len(name),  # header size
        7,  # file version
        2,  # ZPixmap
        24,  # depth
        width, height,
        0,  # x offset
        0,  # byte order: least significant first
        32, 0, 32,  # bitmap unit, bit order, pad
        32,  # bits per pixel
        width * 4,  # bytes per line
        4,  # TrueColor
        0xFF0000, 0x00FF00, 0x0000FF,
        8,  # bits per RGB
        0,  # colormap entries
        0,  # colours that follow
        width, height, 0, 0, 0)
    with open(sys.argv[1], "wb") as out:
        out.write(header + name + bytes(image.data))
    return 0


sys.exit(main())
