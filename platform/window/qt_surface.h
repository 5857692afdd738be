#pragma once

#include <QWidget>

#include "platform/window/win_types.h"

// Private to the window layer: the Qt widget that shows one window and
// turns the window system's input into queued messages. Included only by
// the layer's own .cpp files.
//
// A top-level window's surface covers its client area (the desktop's
// window manager draws the frame around it); a child window's surface
// covers its whole window rectangle inside its parent's surface.
namespace plat::detail {

class Surface : public QWidget {
public:
    Surface(HWND hwnd, QWidget* parent, bool top_level, bool frameless);
    // Forgets the window: events after this are ignored.
    void Detach() { hwnd_ = nullptr; }
    HWND hwnd() const { return hwnd_; }
    // Set while this layer moves the widget, so that the resulting resize
    // and move events are not taken for the user's.
    bool syncing = false;

protected:
    bool event(QEvent* e) override;

private:
    void OnMouse(QEvent* e);
    void OnWheel(QEvent* e);
    void OnDrag(QEvent* e);
    void OnKey(QEvent* e);
    void OnGeometry();
    void OnWindowState();

    HWND hwnd_;
    bool top_level_;
};

// Shows the window's backing store over the exposed region (paint.cpp).
void PaintSurface(Surface& s, const QRegion& exposed);

} // namespace plat::detail
