#include "platform/window/drag_drop.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

#include <map>
#include <memory>
#include <utility>

#include "platform/os/text_1252.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

struct DragState {
    std::map<HWND, DropTarget*> targets;
    std::map<UINT, std::string> mimes; // registered clipboard formats
    HWND over = nullptr;               // the registered window the drag is over now
    DWORD effect = DROPEFFECT_NONE;    // what it answered last
    test::DragRunner runner;           // a test's stand-in for the window system's drag
};

DragState& Drags() {
    static DragState state;
    return state;
}

// The innermost registered window at hwnd or above it.
HWND RegisteredAt(HWND hwnd) {
    for (HWND h = hwnd; h != nullptr && IsWindow(h); h = GetParent(h)) {
        if (Drags().targets.count(h)) {
            return h;
        }
    }
    return nullptr;
}

// The deepest visible child of hwnd under the screen point.
HWND DeepestAt(HWND hwnd, POINT screen) {
    for (;;) {
        detail::WindowData* w = detail::Find(hwnd);
        if (w == nullptr) {
            return hwnd;
        }
        HWND next = nullptr;
        for (HWND child : w->children) {
            RECT r;
            if (!IsWindowVisible(child) || !GetWindowRect(child, &r) || !PtInRect(&r, screen)) {
                continue;
            }
            next = child;
            break;
        }
        if (next == nullptr) {
            return hwnd;
        }
        hwnd = next;
    }
}

} // namespace

bool DragData::Has(UINT format) const {
    if (mime_ == nullptr) {
        return false;
    }
    if (format == kDragTextFormat) {
        return mime_->hasText();
    }
    std::string type = DragMimeOf(format);
    return !type.empty() && mime_->hasFormat(QString::fromStdString(type));
}

std::string DragData::Get(UINT format) const {
    if (!Has(format)) {
        return {};
    }
    if (format == kDragTextFormat) {
        return Cp1252FromUtf8(mime_->text().toStdString());
    }
    QByteArray bytes = mime_->data(QString::fromStdString(DragMimeOf(format)));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string DragMimeOf(UINT format) {
    auto it = Drags().mimes.find(format);
    return it == Drags().mimes.end() ? std::string() : it->second;
}

void DragFormatMimeSet(UINT format, const std::string& mime) {
    Drags().mimes[format] = mime;
}

DWORD DoDragDrop(const DragOffer& offer, DWORD allowed) {
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : offer) {
        if (format == kDragTextFormat) {
            mime->setText(QString::fromStdString(Utf8From1252(bytes)));
            continue;
        }
        const std::string type = DragMimeOf(format);
        if (!type.empty())
            mime->setData(QString::fromStdString(type),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    if (mime->formats().isEmpty())
        return DROPEFFECT_NONE;
    if (Drags().runner) {
        // A copy of the runner: it may replace itself while it runs.
        const test::DragRunner runner = Drags().runner;
        return runner(DragData(mime.get()), allowed) & allowed;
    }
    Qt::DropActions actions;
    if (allowed & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (allowed & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (allowed & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    // Without a window system there is no drag to run.
    if (QGuiApplication::instance() == nullptr)
        return DROPEFFECT_NONE;
    // The drag owns the data; it runs its own loop until the button is released.
    auto* drag = new QDrag(QGuiApplication::instance());
    drag->setMimeData(mime.release());
    const Qt::DropAction taken =
        drag->exec(actions, (allowed & DROPEFFECT_MOVE) ? Qt::MoveAction : Qt::CopyAction);
    // A program the rows were dropped on fetches the data after the loop
    // has ended: the window system's drag deletes the object once that drop
    // is through (a cancelled drag's goes with the application).
    switch (taken) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

BOOL RegisterDragDrop(HWND hwnd, DropTarget* target) {
    if (!IsWindow(hwnd) || target == nullptr) {
        return FALSE;
    }
    Drags().targets[hwnd] = target;
    return TRUE;
}

void RevokeDragDrop(HWND hwnd) {
    Drags().targets.erase(hwnd);
    if (Drags().over == hwnd) {
        Drags().over = nullptr;
    }
}

namespace detail {

DWORD DragDispatch(HWND hwnd, DragPhase phase, const QMimeData* mime, DWORD keys, POINT screen) {
    DragState& s = Drags();
    if (phase == DragPhase::kLeave) {
        HWND over = std::exchange(s.over, nullptr);
        if (over != nullptr && s.targets.count(over)) {
            s.targets[over]->OnDragLeave(over);
        }
        return DROPEFFECT_NONE;
    }
    HWND target = RegisteredAt(DeepestAt(hwnd, screen));
    if (target != s.over) {
        // The pointer moved to another window: the old one is left and the new one entered.
        if (s.over != nullptr && s.targets.count(s.over)) {
            s.targets[s.over]->OnDragLeave(s.over);
        }
        s.over = target;
        if (target != nullptr && phase == DragPhase::kOver) {
            phase = DragPhase::kEnter;
        }
    }
    if (target == nullptr) {
        return DROPEFFECT_NONE;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    DragData data(mime);
    DropTarget* t = s.targets[target];
    switch (phase) {
    case DragPhase::kEnter:
        return s.effect = t->OnDragEnter(target, data, keys, client);
    case DragPhase::kOver:
        return s.effect = t->OnDragOver(target, data, keys, client);
    default: {
        // The effect of a drop is what the last move over the window gave.
        DWORD effect = std::exchange(s.effect, DROPEFFECT_NONE);
        s.over = nullptr;
        if (effect == DROPEFFECT_NONE) {
            t->OnDragLeave(target);
            return 0;
        }
        return t->OnDrop(target, data, effect, client) ? 1 : 0;
    }
    }
}

} // namespace detail

namespace test {

void SetDragRunner(DragRunner runner) {
    Drags().runner = std::move(runner);
}

} // namespace test
} // namespace plat
