// Another program's windows through its X server: the process id comes from
// each window's _NET_WM_PID, the stacking order from the window manager's
// client list, and the requests are the ones EWMH and ICCCM define, so the
// window manager carries them out as a user's click would.
#include "platform/window/process_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// One open display for one request; closed on every way out.
class OpenDisplay {
public:
    OpenDisplay() : display_(std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr) {}
    ~OpenDisplay() {
        if (display_)
            XCloseDisplay(display_);
    }
    OpenDisplay(const OpenDisplay&) = delete;
    OpenDisplay& operator=(const OpenDisplay&) = delete;
    ::Display* Get() const noexcept { return display_; }

private:
    ::Display* display_;
};

// The 32-bit items of a window property of the type; empty when it has none.
std::vector<unsigned long> Cardinals(::Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

bool OwnedBy(::Display* d, Window w, Atom pidAtom, uint32_t processId) {
    const std::vector<unsigned long> pid = Cardinals(d, w, pidAtom, XA_CARDINAL);
    return !pid.empty() && static_cast<uint32_t>(pid[0]) == processId;
}

// The program's top-level window nearest the top: the manager's stacking
// list, else the root's children (a window manager that reparents puts
// each client one level below its frame).
Window FindWindowOf(::Display* d, uint32_t processId) {
    const Window root = DefaultRootWindow(d);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const std::vector<unsigned long> stacking =
        Cardinals(d, root, XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (OwnedBy(d, static_cast<Window>(*it), pidAtom, processId))
            return static_cast<Window>(*it);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = count; i-- > 0 && found == None;) {
        if (OwnedBy(d, children[i], pidAtom, processId)) {
            found = children[i];
            break;
        }
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(d, children[i], &rootReturn, &parent, &inner, &innerCount)) {
            for (unsigned int k = innerCount; k-- > 0;)
                if (OwnedBy(d, inner[k], pidAtom, processId)) {
                    found = inner[k];
                    break;
                }
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// A client message about the window, to the root (for the manager) or to
// the window itself.
void Send(::Display* d, Window to, Window about, Atom type, long a, long b = 0, long c = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = about;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = a;
    e.xclient.data.l[1] = b;
    e.xclient.data.l[2] = c;
    e.xclient.data.l[3] = 1; // the request comes from an application
    const long mask = to == DefaultRootWindow(d) ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask;
    XSendEvent(d, to, False, mask, &e);
}

constexpr long kStateRemove = 0, kStateAdd = 1;

void SetMaximized(::Display* d, Window w, long how) {
    Send(d, DefaultRootWindow(d), w, XInternAtom(d, "_NET_WM_STATE", False), how,
         static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
         static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)));
}

void Activate(::Display* d, Window w) {
    XMapRaised(d, w);
    Send(d, DefaultRootWindow(d), w, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 1, CurrentTime);
}

} // namespace

bool ControlProcessWindow(uint32_t processId, ProcessWindowAction action) {
    const OpenDisplay display;
    ::Display* d = display.Get();
    if (!d)
        return false;
    const Window w = FindWindowOf(d, processId);
    if (w == None)
        return false;
    switch (action) {
    case ProcessWindowAction::kShowNormal:
        Activate(d, w);
        break;
    case ProcessWindowAction::kMinimize:
        XIconifyWindow(d, w, DefaultScreen(d));
        break;
    case ProcessWindowAction::kMaximize:
        Activate(d, w);
        SetMaximized(d, w, kStateAdd);
        break;
    case ProcessWindowAction::kRestore:
        SetMaximized(d, w, kStateRemove);
        Activate(d, w);
        break;
    case ProcessWindowAction::kClose: {
        const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        Send(d, w, w, protocols, static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False)), CurrentTime);
        break;
    }
    }
    XFlush(d);
    return true;
}

} // namespace plat
