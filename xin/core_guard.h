#pragma once

class XinWCore;

// A mark on the stack while a core calls out (a handler, SetFocus): when the
// window object and with it the core is deleted meanwhile, the core's
// destructor clears the mark, so the caller touches nothing of it afterwards.
struct XinCoreGuard {
    explicit XinCoreGuard(XinWCore* c) : core(c), prev(top) { top = this; }
    ~XinCoreGuard() { top = prev; }
    XinCoreGuard(const XinCoreGuard&) = delete;
    XinCoreGuard& operator=(const XinCoreGuard&) = delete;
    static void CoreGone(XinWCore* gone) {
        for (XinCoreGuard* g = top; g; g = g->prev) {
            if (g->core == gone)
                g->core = nullptr;
        }
    }

    XinWCore* core;
    XinCoreGuard* prev;
    static XinCoreGuard* top;
};
