#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/qt_surface.h"
#include "platform/window/test_answerer.h"
#include "platform/os/text_1252.h"
#include "platform/window/window_system.h"

// The Qt side of menus: the QMenuBar of a top-level window's surface, the
// QMenus of its popups and of tracked popups, filled from the menu items
// each time they open (after WM_INITMENUPOPUP, so the owner's changes show).
namespace plat::detail {
namespace {

const char* const kMenuProperty = "qn_hmenu";
const char* const kSystemProperty = "qn_system";

QString QtText(const std::string& text) {
    return QString::fromStdString(Utf8From1252(text));
}

HMENU MenuOf(const QObject* o) {
    return reinterpret_cast<HMENU>(o->property(kMenuProperty).value<qulonglong>());
}

// The window that a chosen item of this menu goes to, and how.
void PostChoice(HWND owner, HMENU menu, UINT id) {
    const MenuData* m = FindMenu(menu);
    if (m != nullptr && m->system_of != nullptr) {
        PostMessage(m->system_of, WM_SYSCOMMAND, id, 0);
        return;
    }
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void Fill(QMenu* qmenu, HMENU menu, HWND owner, bool post);

void SendMenuSelect(HWND owner, HMENU holder, QAction* action) {
    if (action == nullptr || action->isSeparator() || !IsWindow(owner)) {
        return;
    }
    const MenuData* m = FindMenu(holder);
    if (m == nullptr) {
        return;
    }
    int index = action->property("qn_index").toInt();
    if (index < 0 || static_cast<size_t>(index) >= m->items.size()) {
        return;
    }
    const MenuItem& it = m->items[static_cast<size_t>(index)];
    UINT flags = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP);
    if (m->system_of != nullptr) {
        flags |= MF_SYSMENU;
    }
    WORD word = it.popup ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(word, static_cast<WORD>(flags | MF_HILITE)),
                reinterpret_cast<LPARAM>(holder));
}

// A popup of menu opens: the owner may change its items first.
void Opening(QMenu* qmenu, HWND owner, HMENU parent, int position, bool post) {
    HMENU popup = MenuOf(qmenu);
    const MenuData* m = FindMenu(popup);
    BOOL system = m && m->system_of != nullptr;
    (void)parent;
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                MAKELPARAM(static_cast<WORD>(position), static_cast<WORD>(system)));
    if (IsMenu(popup)) {
        Fill(qmenu, popup, owner, post);
    }
}

QMenu* SubMenu(QMenu* parent_qmenu, HMENU parent, int position, const MenuItem& item, HWND owner, bool post) {
    auto* sub = new QMenu(QtText(item.text), parent_qmenu);
    sub->setProperty(kMenuProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(item.popup)));
    QObject::connect(sub, &QMenu::aboutToShow, sub,
                     [sub, owner, parent, position, post] { Opening(sub, owner, parent, position, post); });
    QObject::connect(sub, &QMenu::hovered, sub,
                     [sub, owner](QAction* a) { SendMenuSelect(owner, MenuOf(sub), a); });
    return sub;
}

// Fills a QMenu with the items of a menu. post: a chosen item posts its
// command (the bar); otherwise the caller reads QMenu::exec's answer.
void Fill(QMenu* qmenu, HMENU menu, HWND owner, bool post) {
    qmenu->clear();
    const MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        QAction* a = nullptr;
        if (it.flags & MF_SEPARATOR) {
            a = qmenu->addSeparator();
        } else if (it.popup != nullptr) {
            a = qmenu->addMenu(SubMenu(qmenu, menu, static_cast<int>(i), it, owner, post));
        } else {
            a = qmenu->addAction(QtText(it.text));
            a->setData(QVariant::fromValue(static_cast<uint>(it.id)));
            a->setProperty(kMenuProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(menu)));
            a->setCheckable((it.flags & MF_CHECKED) != 0);
            a->setChecked((it.flags & MF_CHECKED) != 0);
            if (post) {
                UINT id = static_cast<UINT>(it.id);
                QObject::connect(a, &QAction::triggered, qmenu,
                                 [owner, menu, id] { PostChoice(owner, menu, id); });
            }
        }
        a->setProperty("qn_index", static_cast<int>(i));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    }
}

// The choosable items of a menu as paths, with their menus and ids.
struct Choice {
    std::string path;
    HMENU menu;
    UINT id;
};

void Choices(HMENU menu, const std::string& prefix, std::vector<Choice>* out) {
    const MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return;
    }
    for (const MenuItem& it : m->items) {
        if (it.popup != nullptr && !(it.flags & (MF_GRAYED | MF_DISABLED))) {
            Choices(it.popup, prefix + PlainText(it.text) + "/", out);
        } else if (IsChoosable(it)) {
            out->push_back(Choice{prefix + PlainText(it.text), menu, static_cast<UINT>(it.id)});
        }
    }
}

std::vector<std::string> Paths(const std::vector<Choice>& choices) {
    std::vector<std::string> out;
    for (const Choice& c : choices) {
        out.push_back(c.path);
    }
    return out;
}

// An answer: a command id in decimal, or a path; the choice or null.
const Choice* Match(const std::vector<Choice>& choices, const std::string& answer) {
    if (answer.empty()) {
        return nullptr;
    }
    bool digits = answer.find_first_not_of("0123456789") == std::string::npos;
    for (const Choice& c : choices) {
        if (digits ? c.id == static_cast<UINT>(std::strtoul(answer.c_str(), nullptr, 10))
                   : c.path == answer) {
            return &c;
        }
    }
    return nullptr;
}

// The menu bar of one window.
class BarWidget : public QMenuBar {
public:
    BarWidget(HWND hwnd, QWidget* surface) : QMenuBar(surface), hwnd_(hwnd) {
        setNativeMenuBar(false);
        surface->installEventFilter(this);
    }

    void Rebuild();
    // While a popup is open the bar is not rebuilt under it; it is afterwards.
    void RequestRebuild() {
        if (open_ > 0) {
            rebuild_pending_ = true;
            return;
        }
        Rebuild();
    }
    void Place() {
        QWidget* s = parentWidget();
        setGeometry(0, 0, s->width(), GetSystemMetrics(SM_CYMENU));
    }
    QAction* ActionAt(int position) const {
        QList<QAction*> list = actions();
        return position >= 0 && position < list.size() ? list[position] : nullptr;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parentWidget() && e->type() == QEvent::Resize) {
            Place();
        }
        return QMenuBar::eventFilter(o, e);
    }

private:
    void Opened(QMenu* qmenu, int position);
    void Closed();
    void AskAnswerer(QMenu* qmenu);

    HWND hwnd_;
    int open_ = 0;
    bool rebuild_pending_ = false;
};

std::map<HWND, QPointer<BarWidget>>& Bars() {
    static std::map<HWND, QPointer<BarWidget>> bars; // GUI thread only
    return bars;
}

void BarWidget::Rebuild() {
    rebuild_pending_ = false;
    clear();
    HMENU menu = GetMenu(hwnd_);
    const MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        auto position = static_cast<int>(i);
        QAction* a = nullptr;
        if (it.popup != nullptr) {
            auto* sub = new QMenu(QtText(it.text), this);
            sub->setProperty(kMenuProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(it.popup)));
            connect(sub, &QMenu::aboutToShow, this, [this, sub, position] { Opened(sub, position); });
            connect(sub, &QMenu::aboutToHide, this, [this] { Closed(); });
            connect(sub, &QMenu::hovered, this,
                    [this, sub](QAction* act) { SendMenuSelect(hwnd_, MenuOf(sub), act); });
            a = addMenu(sub);
        } else if (!(it.flags & MF_SEPARATOR)) {
            a = addAction(QtText(it.text));
            UINT id = static_cast<UINT>(it.id);
            HWND owner = hwnd_;
            connect(a, &QAction::triggered, this, [owner, menu, id] { PostChoice(owner, menu, id); });
        } else {
            a = addSeparator();
        }
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    }
}

void BarWidget::Opened(QMenu* qmenu, int position) {
    if (open_++ == 0) {
        SendMessage(hwnd_, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(hwnd_)), 0);
    }
    Opening(qmenu, hwnd_, GetMenu(hwnd_), position, true);
    if (IsTestMode() && HasTestAnswerer()) {
        QPointer<QMenu> guard(qmenu);
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (guard && guard->isVisible())
                    AskAnswerer(guard);
            },
            Qt::QueuedConnection);
    }
}

void BarWidget::Closed() {
    if (open_ > 0 && --open_ == 0) {
        SendMessage(hwnd_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        if (rebuild_pending_) {
            QPointer<BarWidget> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self)
                        self->Rebuild();
                },
                Qt::QueuedConnection);
        }
    }
}

void BarWidget::AskAnswerer(QMenu* qmenu) {
    HMENU popup = MenuOf(qmenu);
    std::string title = PlainText(qmenu->title().toStdString());
    std::vector<Choice> choices;
    Choices(popup, title + "/", &choices);
    TestQuestion q{TestQuestionKind::kMenuBar, hwnd_, title, Paths(choices)};
    const Choice* c = Match(choices, AskTestAnswerer(q));
    if (c == nullptr) {
        return;
    }
    HMENU menu = c->menu;
    UINT id = c->id;
    qmenu->hide();
    setActiveAction(nullptr);
    PostChoice(hwnd_, menu, id);
}

// Messages of this thread keep flowing while a tracked popup runs. The menu's
// own loop waits until this returns, so it returns as soon as the menu has
// closed: a timer whose procedure takes longer than its interval is always
// due again, and would otherwise keep the choice from being carried out.
void PumpQueue(const QMenu& menu) {
    MSG msg;
    while (menu.isVisible() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

UINT RunPopup(HMENU menu, HWND owner, int x, int y) {
    QMenu qmenu;
    qmenu.setProperty(kMenuProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(menu)));
    Fill(&qmenu, menu, owner, false);
    QObject::connect(&qmenu, &QMenu::hovered, &qmenu,
                     [&qmenu, owner](QAction* a) { SendMenuSelect(owner, MenuOf(&qmenu), a); });
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, &pump, [&qmenu] { PumpQueue(qmenu); });
    pump.start(10);
    QAction* chosen = qmenu.exec(QPoint(x, y));
    pump.stop();
    if (chosen == nullptr || !chosen->data().isValid()) {
        return 0;
    }
    auto id = chosen->data().toUInt();
    // The item may have changed while the menu was open.
    MenuItem* it = LocateItem(menu, id, MF_BYCOMMAND);
    return it != nullptr && IsChoosable(*it) ? id : 0;
}

UINT AnswerPopup(HMENU menu, HWND owner, HMENU* holder) {
    std::vector<Choice> choices;
    Choices(menu, "", &choices);
    TestQuestion q{TestQuestionKind::kPopupMenu, owner, "", Paths(choices)};
    const Choice* c = Match(choices, AskTestAnswerer(q));
    if (c == nullptr) {
        return 0;
    }
    *holder = c->menu;
    return c->id;
}

} // namespace

int SurfaceTopInset(const WindowData& w) {
    return w.menu != nullptr && IsTopLevel(w) ? GetSystemMetrics(SM_CYMENU) : 0;
}

int MenuInset(HWND hwnd) {
    const WindowData* w = Find(hwnd);
    return w ? SurfaceTopInset(*w) : 0;
}

void SyncMenuBar(HWND hwnd) {
    WindowData* w = Find(hwnd);
    if (w == nullptr || w->surface == nullptr || w->menu == nullptr) {
        DropMenuBar(hwnd);
        return;
    }
    QPointer<BarWidget>& bar = Bars()[hwnd];
    if (!bar) {
        bar = new BarWidget(hwnd, w->surface);
        bar->Place();
        bar->show();
    }
    bar->RequestRebuild();
}

void DropMenuBar(HWND hwnd) {
    auto it = Bars().find(hwnd);
    if (it == Bars().end()) {
        return;
    }
    if (it->second) {
        it->second->hide();
        it->second->deleteLater();
    }
    Bars().erase(it);
}

BOOL OpenMenuBarPopup(HWND hwnd, char ch) {
    auto it = Bars().find(hwnd);
    const MenuData* m = FindMenu(GetMenu(hwnd));
    if (it == Bars().end() || !it->second || m == nullptr) {
        return FALSE;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if ((ch != 0 && MnemonicOf(item.text) != ch) ||
            (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) {
            continue;
        }
        if (item.popup == nullptr) {
            PostChoice(hwnd, m->handle, static_cast<UINT>(item.id));
            return TRUE;
        }
        QAction* a = it->second->ActionAt(static_cast<int>(i));
        if (a == nullptr) {
            return FALSE;
        }
        it->second->setActiveAction(a);
        return TRUE;
    }
    return FALSE;
}

} // namespace plat::detail

namespace plat {

using namespace detail;

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* out) {
    WindowData* w = Find(hwnd);
    auto it = Bars().find(hwnd);
    if (w == nullptr || out == nullptr || menu == nullptr || menu != w->menu || it == Bars().end() ||
        !it->second) {
        return FALSE;
    }
    QAction* a = it->second->ActionAt(static_cast<int>(position));
    if (a == nullptr) {
        return FALSE;
    }
    QRect g = it->second->actionGeometry(a);
    POINT o = ClientOriginOnScreen(*w);
    int top = o.y - SurfaceTopInset(*w);
    *out = RECT{o.x + g.left(), top + g.top(), o.x + g.right() + 1, top + g.bottom() + 1};
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
    (void)reserved;
    (void)rect;
    if (FindMenu(menu) == nullptr || !IsWindow(owner)) {
        return FALSE;
    }
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    if (!IsMenu(menu)) {
        return FALSE;
    }
    HMENU holder = menu;
    UINT id = 0;
    if (IsTestMode()) {
        id = AnswerPopup(menu, owner, &holder);
    } else {
        id = RunPopup(menu, owner, x, y);
        LocateItem(menu, id, MF_BYCOMMAND, &holder);
    }
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(id);
    }
    if (id == 0) {
        return FALSE;
    }
    PostChoice(owner, holder, id);
    return TRUE;
}

} // namespace plat
