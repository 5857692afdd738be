#include "platform/window/qt_surface.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "platform/os/text_1252.h"
#include "platform/window/drag_drop.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat::detail {
namespace {

UINT ModifiersOf(Qt::KeyboardModifiers m) {
    UINT out = 0;
    if (m & Qt::ShiftModifier) {
        out |= MOD_SHIFT;
    }
    if (m & Qt::ControlModifier) {
        out |= MOD_CONTROL;
    }
    if (m & Qt::AltModifier) {
        out |= MOD_ALT;
    }
    if (m & Qt::MetaModifier) {
        out |= MOD_WIN;
    }
    return out;
}

WPARAM ButtonsOf(Qt::MouseButtons b) {
    WPARAM out = 0;
    if (b & Qt::LeftButton) {
        out |= MK_LBUTTON;
    }
    if (b & Qt::RightButton) {
        out |= MK_RBUTTON;
    }
    if (b & Qt::MiddleButton) {
        out |= MK_MBUTTON;
    }
    return out;
}

WPARAM KeyFlags(WPARAM buttons, UINT modifiers) {
    return buttons | ((modifiers & MOD_SHIFT) ? MK_SHIFT : 0) | ((modifiers & MOD_CONTROL) ? MK_CONTROL : 0);
}

// The screen position of a surface's (0, 0).
POINT SurfaceOrigin(const WindowData& w) {
    if (IsTopLevel(w)) {
        POINT o = ClientOriginOnScreen(w);
        return POINT{o.x, o.y - SurfaceTopInset(w)};
    }
    RECT r;
    GetWindowRect(w.hwnd, &r);
    return POINT{r.left, r.top};
}

// Where input over a window goes: a disabled child passes it to its
// parent; a disabled top-level window takes none (null), except over a
// child that takes input while it is disabled (SetInputWhileDisabled).
HWND InputTarget(HWND hwnd) {
    HWND target = hwnd;
    bool exempt = false;
    for (WindowData* w = Find(hwnd); w != nullptr && w->hwnd != State().desktop; w = Find(w->parent)) {
        exempt = exempt || w->input_while_disabled;
        if (w->style & WS_DISABLED) {
            if (IsTopLevel(*w)) {
                return exempt ? target : nullptr;
            }
            if (!exempt) {
                target = w->parent;
            }
        }
    }
    return target;
}

// Some window below w takes input while its top-level window is disabled.
bool HoldsInputWhileDisabled(const WindowData& w) {
    for (HWND child : w.children) {
        const WindowData* c = Find(child);
        if (c != nullptr && (c->input_while_disabled || HoldsInputWhileDisabled(*c))) {
            return true;
        }
    }
    return false;
}

UINT ClientMessage(QEvent::Type type, Qt::MouseButton button, bool dblclks) {
    int base = button == Qt::RightButton    ? WM_RBUTTONDOWN
               : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                            : WM_LBUTTONDOWN;
    switch (type) {
    case QEvent::MouseButtonPress:
        return static_cast<UINT>(base);
    case QEvent::MouseButtonRelease:
        return static_cast<UINT>(base + 1);
    case QEvent::MouseButtonDblClick:
        return static_cast<UINT>(dblclks ? base + 2 : base);
    default:
        return WM_MOUSEMOVE;
    }
}

struct KeyCode {
    int vk;
    int ch; // the 1252 character the key makes, 0 for none
};

KeyCode FromQtKey(int key, bool keypad) {
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) {
        return {VK_NUMPAD0 + (key - Qt::Key_0), key};
    }
    if (keypad) {
        switch (key) {
        case Qt::Key_Asterisk:
            return {VK_MULTIPLY, '*'};
        case Qt::Key_Plus:
            return {VK_ADD, '+'};
        case Qt::Key_Minus:
            return {VK_SUBTRACT, '-'};
        case Qt::Key_Period:
            return {VK_DECIMAL, '.'};
        case Qt::Key_Slash:
            return {VK_DIVIDE, '/'};
        default:
            break;
        }
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return {key, key};
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return {VK_F1 + (key - Qt::Key_F1), 0};
    }
    static const struct {
        int qt;
        KeyCode code;
    } kTable[] = {
        {Qt::Key_Backspace, {VK_BACK, 0}},
        {Qt::Key_Tab, {VK_TAB, 0}},
        {Qt::Key_Backtab, {VK_TAB, 0}},
        {Qt::Key_Return, {VK_RETURN, 0}},
        {Qt::Key_Enter, {VK_RETURN, 0}},
        {Qt::Key_Shift, {VK_SHIFT, 0}},
        {Qt::Key_Control, {VK_CONTROL, 0}},
        {Qt::Key_Alt, {VK_MENU, 0}},
        {Qt::Key_Pause, {VK_PAUSE, 0}},
        {Qt::Key_CapsLock, {VK_CAPITAL, 0}},
        {Qt::Key_Escape, {VK_ESCAPE, 0}},
        {Qt::Key_Space, {VK_SPACE, ' '}},
        {Qt::Key_PageUp, {VK_PRIOR, 0}},
        {Qt::Key_PageDown, {VK_NEXT, 0}},
        {Qt::Key_End, {VK_END, 0}},
        {Qt::Key_Home, {VK_HOME, 0}},
        {Qt::Key_Left, {VK_LEFT, 0}},
        {Qt::Key_Up, {VK_UP, 0}},
        {Qt::Key_Right, {VK_RIGHT, 0}},
        {Qt::Key_Down, {VK_DOWN, 0}},
        {Qt::Key_Print, {VK_SNAPSHOT, 0}},
        {Qt::Key_Insert, {VK_INSERT, 0}},
        {Qt::Key_Delete, {VK_DELETE, 0}},
        {Qt::Key_Help, {VK_HELP, 0}},
        {Qt::Key_Meta, {VK_LWIN, 0}},
        {Qt::Key_Menu, {VK_APPS, 0}},
        {Qt::Key_NumLock, {VK_NUMLOCK, 0}},
        {Qt::Key_ScrollLock, {VK_SCROLL, 0}},
        // Symbols: the key that makes them on the US layout.
        {Qt::Key_Exclam, {'1', '!'}},
        {Qt::Key_At, {'2', '@'}},
        {Qt::Key_NumberSign, {'3', '#'}},
        {Qt::Key_Dollar, {'4', '$'}},
        {Qt::Key_Percent, {'5', '%'}},
        {Qt::Key_AsciiCircum, {'6', '^'}},
        {Qt::Key_Ampersand, {'7', '&'}},
        {Qt::Key_Asterisk, {'8', '*'}},
        {Qt::Key_ParenLeft, {'9', '('}},
        {Qt::Key_ParenRight, {'0', ')'}},
        {Qt::Key_Semicolon, {VK_OEM_1, ';'}},
        {Qt::Key_Colon, {VK_OEM_1, ':'}},
        {Qt::Key_Equal, {VK_OEM_PLUS, '='}},
        {Qt::Key_Plus, {VK_OEM_PLUS, '+'}},
        {Qt::Key_Comma, {VK_OEM_COMMA, ','}},
        {Qt::Key_Less, {VK_OEM_COMMA, '<'}},
        {Qt::Key_Minus, {VK_OEM_MINUS, '-'}},
        {Qt::Key_Underscore, {VK_OEM_MINUS, '_'}},
        {Qt::Key_Period, {VK_OEM_PERIOD, '.'}},
        {Qt::Key_Greater, {VK_OEM_PERIOD, '>'}},
        {Qt::Key_Slash, {VK_OEM_2, '/'}},
        {Qt::Key_Question, {VK_OEM_2, '?'}},
        {Qt::Key_QuoteLeft, {VK_OEM_3, '`'}},
        {Qt::Key_AsciiTilde, {VK_OEM_3, '~'}},
        {Qt::Key_BracketLeft, {VK_OEM_4, '['}},
        {Qt::Key_BraceLeft, {VK_OEM_4, '{'}},
        {Qt::Key_Backslash, {VK_OEM_5, '\\'}},
        {Qt::Key_Bar, {VK_OEM_5, '|'}},
        {Qt::Key_BracketRight, {VK_OEM_6, ']'}},
        {Qt::Key_BraceRight, {VK_OEM_6, '}'}},
        {Qt::Key_Apostrophe, {VK_OEM_7, '\''}},
        {Qt::Key_QuoteDbl, {VK_OEM_7, '"'}},
    };
    for (const auto& e : kTable) {
        if (e.qt == key) {
            return e.code;
        }
    }
    unsigned char c = key > 0x7F && key <= 0xFFFF ? Cp1252FromUnicode(static_cast<uint32_t>(key)) : 0;
    return {c ? VK_OEM_8 : 0, c};
}

void PostInput(const QueuedMessage& q) {
    PostQueued(GetCurrentThreadId(), q);
}

} // namespace

Surface::Surface(HWND hwnd, QWidget* parent, bool top_level, bool frameless)
    : QWidget(parent, top_level ? (frameless ? Qt::Window | Qt::FramelessWindowHint : Qt::Window)
                                : Qt::WindowFlags()),
      hwnd_(hwnd), top_level_(top_level) {
    setMouseTracking(true);
    setFocusPolicy(top_level ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
}

// A drag over the surface goes to the registered window under it; the
// window system is told the action the target chose.
void Surface::OnDrag(QEvent* e) {
    const WindowData* self = Find(hwnd_);
    POINT origin = SurfaceOrigin(*self);
    if (e->type() == QEvent::DragLeave) {
        DragDispatch(hwnd_, DragPhase::kLeave, nullptr, 0, origin);
        return;
    }
    auto* de = static_cast<QDropEvent*>(e);
    QPoint local = de->position().toPoint();
    POINT screen{origin.x + local.x(), origin.y + local.y()};
    DWORD keys = static_cast<DWORD>(ButtonsOf(de->buttons()));
    UINT modifiers = ModifiersOf(de->modifiers());
    if (modifiers & MOD_SHIFT) {
        keys |= MK_SHIFT;
    }
    if (modifiers & MOD_CONTROL) {
        keys |= MK_CONTROL;
    }
    DragPhase phase = e->type() == QEvent::DragEnter  ? DragPhase::kEnter
                      : e->type() == QEvent::DragMove ? DragPhase::kOver
                                                      : DragPhase::kDrop;
    DWORD effect = DragDispatch(hwnd_, phase, de->mimeData(), keys, screen);
    if (phase == DragPhase::kEnter) {
        // Moves keep coming while the pointer is over the surface, even
        // after a refused enter; the target answers each of them.
        de->setDropAction(effect == DROPEFFECT_NONE  ? Qt::IgnoreAction
                          : effect & DROPEFFECT_COPY ? Qt::CopyAction
                                                     : Qt::MoveAction);
        de->accept();
        return;
    }
    if (phase == DragPhase::kDrop ? effect != 0 : effect != DROPEFFECT_NONE) {
        de->setDropAction(phase == DragPhase::kOver && (effect & DROPEFFECT_COPY) ? Qt::CopyAction
                                                                                  : Qt::MoveAction);
        de->accept();
    } else {
        de->ignore();
    }
}

bool Surface::event(QEvent* e) {
    if (hwnd_ == nullptr || !IsWindow(hwnd_)) {
        return QWidget::event(e);
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        OnMouse(e);
        return true;
    case QEvent::Wheel:
        OnWheel(e);
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::DragLeave:
        OnDrag(e);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        OnKey(e);
        return true;
    case QEvent::Close:
        e->ignore();
        PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::Resize:
    case QEvent::Move:
        if (top_level_ && !syncing) {
            OnGeometry();
        }
        return QWidget::event(e);
    case QEvent::WindowStateChange:
        if (top_level_ && !syncing) {
            OnWindowState();
        }
        return QWidget::event(e);
    case QEvent::Paint:
        PaintSurface(*this, static_cast<QPaintEvent*>(e)->region());
        return true;
    default:
        return QWidget::event(e);
    }
}

void Surface::OnMouse(QEvent* e) {
    auto* me = static_cast<QMouseEvent*>(e);
    const WindowData* self = Find(hwnd_);
    POINT origin = SurfaceOrigin(*self);
    QPoint local = me->position().toPoint();
    POINT screen{origin.x + local.x(), origin.y + local.y()};
    if (me->type() != QEvent::MouseButtonPress && me->type() != QEvent::MouseButtonDblClick &&
        OwnScrollBarTrack(me->type() == QEvent::MouseButtonRelease, screen)) {
        return; // the scroll bar being dragged takes the mouse until release
    }
    QueuedMessage q;
    q.input = true;
    q.modifiers = ModifiersOf(me->modifiers());
    q.buttons = ButtonsOf(me->buttons());
    HWND target = State().capture;
    bool captured = IsWindow(target);
    if (!captured && (target = InputTarget(hwnd_)) == nullptr) {
        return; // a disabled frame takes no mouse input
    }
    const WindowData* t = Find(target);
    UINT message = ClientMessage(me->type(), me->button(), (t->cls->wc.style & CS_DBLCLKS) != 0);
    POINT client = screen;
    ScreenToClient(target, &client);
    int hit =
        captured
            ? HTCLIENT
            : static_cast<int>(DefWindowProc(target, WM_NCHITTEST, 0, MakePointLParam(screen.x, screen.y)));
    q.hit = hit;
    if (hit == HTCLIENT || captured) {
        q.msg = MSG{target, message, KeyFlags(q.buttons, q.modifiers), MakePointLParam(client.x, client.y),
                    0,      screen};
    } else {
        q.msg = MSG{target,
                    message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE),
                    static_cast<WPARAM>(hit),
                    MakePointLParam(screen.x, screen.y),
                    0,
                    screen};
    }
    q.mouse_message = q.msg.message;
    q.msg.time = GetTickCount();
    PostInput(q);
}

void Surface::OnWheel(QEvent* e) {
    auto* we = static_cast<QWheelEvent*>(e);
    const WindowData* self = Find(hwnd_);
    POINT origin = SurfaceOrigin(*self);
    QPoint local = we->position().toPoint();
    POINT screen{origin.x + local.x(), origin.y + local.y()};
    HWND target = GetFocus();
    const WindowData* f = Find(target);
    if (f == nullptr || !IsEnabledChain(*f)) {
        target = InputTarget(hwnd_);
    }
    if (target == nullptr) {
        return;
    }
    QueuedMessage q;
    q.input = true;
    q.modifiers = ModifiersOf(we->modifiers());
    q.buttons = ButtonsOf(we->buttons());
    auto delta = static_cast<SHORT>(we->angleDelta().y());
    q.msg = MSG{target,
                WM_MOUSEWHEEL,
                MAKEWPARAM(static_cast<WORD>(KeyFlags(q.buttons, q.modifiers)), static_cast<WORD>(delta)),
                MakePointLParam(screen.x, screen.y),
                GetTickCount(),
                screen};
    q.mouse_message = WM_MOUSEWHEEL;
    PostInput(q);
}

void Surface::OnKey(QEvent* e) {
    auto* ke = static_cast<QKeyEvent*>(e);
    bool press = e->type() == QEvent::KeyPress;
    KeyCode code = FromQtKey(ke->key(), (ke->modifiers() & Qt::KeypadModifier) != 0);
    if (code.vk == 0) {
        return;
    }
    UINT modifiers = ModifiersOf(ke->modifiers());
    if (press) {
        if (const HotKey* hk = FindHotKey(static_cast<UINT>(code.vk), modifiers)) {
            QueuedMessage q;
            q.msg = MSG{hk->hwnd,
                        WM_HOTKEY,
                        static_cast<WPARAM>(hk->id),
                        MAKELPARAM(static_cast<WORD>(modifiers), static_cast<WORD>(code.vk)),
                        GetTickCount(),
                        {}};
            PostInput(q);
            return;
        }
    }
    HWND target = GetFocus();
    bool system = (modifiers & MOD_ALT) && !(modifiers & MOD_CONTROL);
    const WindowData* f = Find(target);
    if (f == nullptr) {
        target = GetActiveWindow();
        f = Find(target);
        system = true;
    }
    if (f == nullptr || !IsEnabledChain(*f)) {
        return;
    }
    UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t lparam = 1 | (static_cast<uint32_t>(code.ch & 0xFF) << 16);
    if (modifiers & MOD_ALT) {
        lparam |= 1u << 29;
    }
    if (!press || ke->isAutoRepeat()) {
        lparam |= 1u << 30;
    }
    if (!press) {
        lparam |= 1u << 31;
    }
    QueuedMessage q;
    q.input = true;
    q.modifiers = modifiers;
    q.msg = MSG{target,
                message,
                static_cast<WPARAM>(code.vk),
                static_cast<LPARAM>(static_cast<int32_t>(lparam)),
                GetTickCount(),
                {}};
    PostInput(q);
}

// The window manager maximised, minimised or restored the window (its
// buttons, a double click on its caption): the window follows, as after the
// system command of the same name.
void Surface::OnWindowState() {
    const Qt::WindowStates state = windowState();
    const WPARAM command = (state & Qt::WindowMinimized)   ? SC_MINIMIZE
                           : (state & Qt::WindowMaximized) ? SC_MAXIMIZE
                                                           : SC_RESTORE;
    PostMessage(hwnd_, WM_SYSCOMMAND, command, 0);
}

void Surface::OnGeometry() {
    WindowData* w = Find(hwnd_);
    if (w == nullptr) {
        return;
    }
    RECT client = ClientRectInParent(*w);
    client.top -= SurfaceTopInset(*w);
    QRect g = geometry();
    if (g.x() == client.left && g.y() == client.top && g.width() == client.right - client.left &&
        g.height() == client.bottom - client.top) {
        return;
    }
    // The surface holds the menu bar above the client area (the inset), as
    // SyncSurfaceGeometry placed it: the client area is what lies below it.
    // Taken as the client area, a frame that the window manager maximised
    // would lay its status bar out below the screen's bottom.
    const int inset = SurfaceTopInset(*w);
    Margins m = MarginsOf(*w);
    SetWindowPos(hwnd_, nullptr, g.x() - m.left, g.y() + inset - m.top, g.width() + m.left + m.right,
                 std::max(0, g.height() - inset) + m.top + m.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The bridge calls of window_system.h.

void EnsureApplication() {
    if (QApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "qncorvel";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool RealScreenSize(int* cx, int* cy) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return false;
    }
    *cx = screen->geometry().width();
    *cy = screen->geometry().height();
    return true;
}

Surface* CreateSurface(WindowData& w) {
    if (w.hwnd == State().desktop) {
        return nullptr;
    }
    bool top = IsTopLevel(w);
    const WindowData* p = Find(w.parent);
    QWidget* parent = top || p == nullptr ? nullptr : p->surface;
    bool frameless = (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION;
    w.surface = new Surface(w.hwnd, parent, top, frameless);
    SyncSurfaceText(w);
    SyncSurfaceGeometry(w);
    SyncSurfaceEnabled(w);
    if (w.menu != nullptr) {
        SyncMenuBar(w.hwnd);
    }
    return w.surface;
}

void DestroySurface(WindowData& w) {
    if (w.surface == nullptr) {
        return;
    }
    w.surface->Detach();
    // Qt repaints the parent's area under a child it destroys even when the
    // child was never shown; a hidden window (a page-sized print window, made
    // anew for every page) took nothing from the screen and gives nothing
    // back, so it leaves with no area.
    if (!w.surface->isVisible() && !w.surface->isWindow())
        w.surface->setGeometry(QRect());
    w.surface->hide();
    w.surface->deleteLater();
    w.surface = nullptr;
}

namespace {

Qt::WindowStates WantedState(const WindowData& w) {
    return w.show_state == ShowState::kMinimized   ? Qt::WindowMinimized
           : w.show_state == ShowState::kMaximized ? Qt::WindowMaximized
                                                   : Qt::WindowNoState;
}

// Only an X server has a window manager that carries out states; the
// offscreen platform of the tests would place the window itself.
bool ManagerCarriesStates() {
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

// A top-level window's state is the window manager's to carry out: a
// maximised window is asked for as maximised (so the manager fits it and
// its decoration to the screen) rather than placed over the whole screen,
// where the manager's caption would lie above the screen's top.
void SyncSurfaceState(const WindowData& w, Surface& s) {
    if (!ManagerCarriesStates()) {
        return;
    }
    const Qt::WindowStates want = WantedState(w);
    if ((s.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) != want) {
        s.syncing = true;
        s.setWindowState(want);
        s.syncing = false;
    }
}

// Keeps a placed top-level window's decoration on the screen: the place of
// a window is that of its client area, and a client area at the screen's
// top edge would put the manager's caption above it, out of reach.
QRect WithFrameOnScreen(const Surface& s, QRect g) {
    const QRect frame = s.frameGeometry();
    const QRect client = s.geometry();
    const int top = client.top() - frame.top();
    const int left = client.left() - frame.left();
    if (top <= 0 && left <= 0) {
        return g; // no decoration known (none, or not yet mapped)
    }
    QScreen* screen = s.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty()) {
        return g;
    }
    if (g.top() - top < area.top()) {
        g.moveTop(area.top() + top);
    }
    if (g.left() - left < area.left()) {
        g.moveLeft(area.left() + left);
    }
    return g;
}

} // namespace

void SyncSurfaceGeometry(const WindowData& w) {
    Surface* s = w.surface;
    if (s == nullptr) {
        return;
    }
    QRect g;
    if (IsTopLevel(w)) {
        // Once the manager has maximised the window, its size is the
        // manager's: placing it again would undo the state.
        if (w.show_state == ShowState::kMaximized && ManagerCarriesStates() &&
            (s->windowState() & Qt::WindowMaximized)) {
            return;
        }
        RECT c = ClientRectInParent(w);
        c.top -= SurfaceTopInset(w);
        g = QRect(c.left, c.top, std::max(1, static_cast<int>(c.right - c.left)),
                  std::max(1, static_cast<int>(c.bottom - c.top)));
        if (w.show_state == ShowState::kNormal && ManagerCarriesStates()) {
            g = WithFrameOnScreen(*s, g);
        }
    } else {
        const WindowData* p = Find(w.parent);
        Margins pm = (p && !IsTopLevel(*p)) ? MarginsOf(*p) : Margins{};
        if (p && IsTopLevel(*p)) {
            pm.top = SurfaceTopInset(*p);
        }
        g = QRect(w.rect.left + pm.left, w.rect.top + pm.top, w.rect.right - w.rect.left,
                  w.rect.bottom - w.rect.top);
    }
    if (s->geometry() != g) {
        s->syncing = true;
        s->setGeometry(g);
        s->syncing = false;
    }
    if (IsTopLevel(w)) {
        SyncSurfaceState(w, *s);
    }
}

void SyncSurfaceVisible(const WindowData& w) {
    Surface* s = w.surface;
    if (s == nullptr) {
        return;
    }
    bool visible = (w.style & WS_VISIBLE) != 0;
    if (visible && IsTopLevel(w)) {
        SyncSurfaceState(w, *s); // before the window is mapped: the manager sees it at once
    }
    s->syncing = true;
    if (visible && IsTopLevel(w) && w.show_state == ShowState::kMinimized && !ManagerCarriesStates()) {
        s->showMinimized();
    } else if (s->isHidden() == visible) {
        // Asked whether it is hidden itself, not whether it shows: a child
        // of a hidden parent never shows, and one hidden before its parent
        // is shown would otherwise appear with it, as an empty box.
        s->setVisible(visible);
    }
    if (visible && IsTopLevel(w) && State().active == w.hwnd) {
        s->raise();
    }
    s->syncing = false;
}

void SyncSurfaceEnabled(const WindowData& w) {
    if (w.surface != nullptr) {
        // A disabled top-level window that holds a child taking input stays
        // enabled for Qt, so that the child gets the mouse; InputTarget
        // keeps the input from the rest of the window.
        const bool disabled = (w.style & WS_DISABLED) && !(IsTopLevel(w) && HoldsInputWhileDisabled(w));
        w.surface->setEnabled(!disabled);
    }
}

void SyncSurfaceText(const WindowData& w) {
    if (w.surface != nullptr && IsTopLevel(w)) {
        w.surface->setWindowTitle(QString::fromStdString(Utf8From1252(w.text)));
    }
}

void SetSurfaceCursor(HWND hwnd, int shape) {
    if (const WindowData* w = Find(hwnd); w && w->surface) {
        w->surface->setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
    }
}

void ProcessSurfaceEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WaitSurfaceEvents(int ms) {
    if (ms == 0) {
        return;
    }
    QTimer timer;
    if (ms > 0) {
        timer.setSingleShot(true);
        timer.start(ms);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void WakeGuiThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread())) {
            d->wakeUp();
        }
    }
}

} // namespace plat::detail

namespace plat::test {
namespace {

using detail::Find;
using detail::Surface;

Qt::MouseButtons injected_buttons;

Qt::KeyboardModifiers QtModifiers(UINT m) {
    Qt::KeyboardModifiers out;
    if (m & MOD_SHIFT) {
        out |= Qt::ShiftModifier;
    }
    if (m & MOD_CONTROL) {
        out |= Qt::ControlModifier;
    }
    if (m & MOD_ALT) {
        out |= Qt::AltModifier;
    }
    return out;
}

Qt::MouseButton QtButton(WPARAM b) {
    return b == MK_RBUTTON   ? Qt::RightButton
           : b == MK_MBUTTON ? Qt::MiddleButton
           : b == MK_LBUTTON ? Qt::LeftButton
                             : Qt::NoButton;
}

// The surface of hwnd and the surface position of a client point.
Surface* SurfaceAt(HWND hwnd, int x, int y, QPointF* local, QPointF* global) {
    const detail::WindowData* w = Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return nullptr;
    }
    POINT screen{x, y};
    ClientToScreen(hwnd, &screen);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    POINT origin = detail::IsTopLevel(*w) ? detail::ClientOriginOnScreen(*w) : POINT{wr.left, wr.top};
    if (detail::IsTopLevel(*w)) {
        origin.y -= detail::SurfaceTopInset(*w);
    }
    *local = QPointF(screen.x - origin.x, screen.y - origin.y);
    *global = QPointF(screen.x, screen.y);
    return w->surface;
}

} // namespace

BOOL InjectMouse(HWND hwnd, MouseAction action, int x, int y, WPARAM button, UINT modifiers) {
    QPointF local, global;
    Surface* s = SurfaceAt(hwnd, x, y, &local, &global);
    if (s == nullptr) {
        return FALSE;
    }
    Qt::MouseButton b = QtButton(button);
    QEvent::Type type = QEvent::MouseMove;
    switch (action) {
    case MouseAction::kPress:
        type = QEvent::MouseButtonPress;
        injected_buttons |= b;
        break;
    case MouseAction::kDoubleClick:
        type = QEvent::MouseButtonDblClick;
        injected_buttons |= b;
        break;
    case MouseAction::kRelease:
        type = QEvent::MouseButtonRelease;
        injected_buttons &= ~b;
        break;
    case MouseAction::kMove:
        b = Qt::NoButton;
        break;
    }
    QMouseEvent e(type, local, global, b, injected_buttons, QtModifiers(modifiers));
    QCoreApplication::sendEvent(s, &e);
    return TRUE;
}

DWORD InjectDrag(HWND hwnd, detail::DragPhase phase, int x, int y, const QMimeData* mime, WPARAM buttons,
                 UINT modifiers) {
    QPointF local, global;
    Surface* s = SurfaceAt(hwnd, x, y, &local, &global);
    if (s == nullptr) {
        return DROPEFFECT_NONE;
    }
    Qt::MouseButtons qt_buttons;
    if (buttons & MK_LBUTTON) {
        qt_buttons |= Qt::LeftButton;
    }
    if (buttons & MK_RBUTTON) {
        qt_buttons |= Qt::RightButton;
    }
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    auto answer = [](const QDropEvent& e) -> DWORD {
        if (!e.isAccepted() || e.dropAction() == Qt::IgnoreAction) {
            return DROPEFFECT_NONE;
        }
        return e.dropAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    };
    switch (phase) {
    case detail::DragPhase::kEnter: {
        QDragEnterEvent e(local.toPoint(), actions, mime, qt_buttons, QtModifiers(modifiers));
        QCoreApplication::sendEvent(s, &e);
        return answer(e);
    }
    case detail::DragPhase::kOver: {
        QDragMoveEvent e(local.toPoint(), actions, mime, qt_buttons, QtModifiers(modifiers));
        QCoreApplication::sendEvent(s, &e);
        return answer(e);
    }
    case detail::DragPhase::kDrop: {
        QDropEvent e(local, actions, mime, qt_buttons, QtModifiers(modifiers));
        QCoreApplication::sendEvent(s, &e);
        return e.isAccepted() ? 1 : 0;
    }
    default: {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(s, &e);
        return DROPEFFECT_NONE;
    }
    }
}

BOOL InjectClick(HWND hwnd, int x, int y, WPARAM button, bool double_click) {
    BOOL ok = InjectMouse(hwnd, MouseAction::kPress, x, y, button, 0) &&
              InjectMouse(hwnd, MouseAction::kRelease, x, y, button, 0);
    if (ok && double_click) {
        ok = InjectMouse(hwnd, MouseAction::kDoubleClick, x, y, button, 0) &&
             InjectMouse(hwnd, MouseAction::kRelease, x, y, button, 0);
    }
    return ok;
}

BOOL InjectWheel(HWND hwnd, int x, int y, int notches, UINT modifiers) {
    QPointF local, global;
    Surface* s = SurfaceAt(hwnd, x, y, &local, &global);
    if (s == nullptr) {
        return FALSE;
    }
    QWheelEvent e(local, global, QPoint(), QPoint(0, notches * WHEEL_DELTA), injected_buttons,
                  QtModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(s, &e);
    return TRUE;
}

BOOL InjectKey(HWND hwnd, int qt_key, UINT modifiers, bool press, bool keypad) {
    const detail::WindowData* w = Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return FALSE;
    }
    Qt::KeyboardModifiers m = QtModifiers(modifiers);
    if (keypad) {
        m |= Qt::KeypadModifier;
    }
    // An open popup menu holds the keyboard, as it does for real keys.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QString text = qt_key >= Qt::Key_Space && qt_key <= Qt::Key_AsciiTilde && !(modifiers & MOD_CONTROL)
                           ? QString(QChar(qt_key)).toLower()
                           : QString();
        QKeyEvent pe(press ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, m, text);
        QCoreApplication::sendEvent(popup, &pe);
        return TRUE;
    }
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, m);
    QCoreApplication::sendEvent(w->surface, &e);
    return TRUE;
}

BOOL InjectClose(HWND hwnd) {
    const detail::WindowData* w = Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return FALSE;
    }
    QCloseEvent e;
    QCoreApplication::sendEvent(w->surface, &e);
    return TRUE;
}

void ResetWindowSystem() {
    detail::WindowSystem& s = detail::State();
    std::vector<HWND> tops = detail::Find(s.desktop)->children;
    for (HWND h : tops) {
        DestroyWindow(h);
    }
    detail::ResetQueues();
    std::fill(std::begin(s.key_state), std::end(s.key_state), BYTE{0});
    s.focus = s.active = s.capture = s.mouse_window = nullptr;
    s.hot_keys.clear();
    s.cursor_pos = POINT{};
    injected_buttons = Qt::NoButton;
    detail::ResetCursor();
    detail::ResetCaret();
    detail::ResetScrollBars();
    detail::ProcessSurfaceEvents();
}

} // namespace plat::test

namespace plat {

uint32_t GetWindowSystemId(HWND hwnd) {
    const detail::WindowData* w = detail::Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return 0;
    }
    // A child surface that is no native window of its own is shown by its
    // top-level window; asking it for an id would make it native.
    QWidget* shown = w->surface->internalWinId() != 0 ? w->surface : w->surface->window();
    return static_cast<uint32_t>(shown->winId());
}

} // namespace plat
