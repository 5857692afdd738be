#!/usr/bin/python3
"""Asks a top-level window to close as a window manager does: a
WM_DELETE_WINDOW client message of the WM_PROTOCOLS type.

Usage: wm_close.py WINDOW_ID   (decimal or 0x hexadecimal, as xwininfo prints it)
Needs Debian's python3-xlib (the system's python3, not one on a personal PATH).
"""
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    shown = display.Display()
    window = shown.create_resource_object("window", int(sys.argv[1], 0))
    protocols = shown.intern_atom("WM_PROTOCOLS")
    delete = shown.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A round trip before the connection closes: a server may drop the
    # requests of a client that closes right after writing them (about a
    # quarter of these messages were lost to Xvfb 21.1 after a bare flush).
    shown.sync()
    shown.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
