#include "platform/window/qt_host.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "platform/window/window_system.h"

namespace plat {
namespace {

QKeySequence::StandardKey QtKey(StandardKey key) {
    switch (key) {
    case StandardKey::kCut:
        return QKeySequence::Cut;
    case StandardKey::kCopy:
        return QKeySequence::Copy;
    case StandardKey::kPaste:
        return QKeySequence::Paste;
    case StandardKey::kUndo:
        return QKeySequence::Undo;
    case StandardKey::kRedo:
        return QKeySequence::Redo;
    case StandardKey::kSelectAll:
        return QKeySequence::SelectAll;
    }
    return QKeySequence::UnknownKey;
}

// The five edit operations in the order they are compared; each that
// matches exactly is done (an edit widget of either kind).
template <typename Edit> void EditKeyDo(Edit* edit, const QKeySequence& key) {
    auto matches = [&key](QKeySequence::StandardKey standard) {
        return key.matches(QKeySequence(standard)) == QKeySequence::ExactMatch;
    };
    if (matches(QKeySequence::Copy))
        edit->copy();
    if (matches(QKeySequence::Paste))
        edit->paste();
    if (matches(QKeySequence::Cut))
        edit->cut();
    if (matches(QKeySequence::Undo))
        edit->undo();
    if (matches(QKeySequence::Redo))
        edit->redo();
}

} // namespace

void QtShortcutDispatch(StandardKey standard) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        return;
    }
    const QKeySequence key(QtKey(standard));
    QWidget* focus = window->focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        EditKeyDo(line, key);
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        EditKeyDo(text, key);
        return;
    }
    // Copied first: a triggered action may change the window's list.
    const QList<QAction*> actions = window->actions();
    for (QAction* action : actions) {
        if (action->shortcut() == key) {
            action->trigger();
        }
    }
}

void QtWidgetShow(void* widget, bool show) {
    if (widget != nullptr) {
        static_cast<QWidget*>(widget)->setVisible(show);
    }
}

void QtOutputEventsProcess() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

namespace test {
namespace {

struct EditWindow {
    QWidget* window = nullptr;
    QWidget* edit = nullptr;
    QPushButton* plain = nullptr;
    std::vector<int> triggered;
};

EditWindow& Edit() {
    static EditWindow edit;
    return edit;
}

void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

} // namespace

void QtEditWindowOpen(bool multi_line, const char* text) {
    detail::EnsureApplication();
    QtEditWindowClose();
    EditWindow& e = Edit();
    e.window = new QWidget;
    auto* layout = new QVBoxLayout(e.window);
    const QString value = QString::fromUtf8(text ? text : "");
    if (multi_line) {
        auto* edit = new QTextEdit(e.window);
        edit->setPlainText(value);
        edit->selectAll();
        e.edit = edit;
    } else {
        auto* edit = new QLineEdit(value, e.window);
        edit->selectAll();
        e.edit = edit;
    }
    e.plain = new QPushButton("plain", e.window);
    layout->addWidget(e.edit);
    layout->addWidget(e.plain);
    Activate(e.window);
    e.edit->setFocus();
    QCoreApplication::processEvents();
}

void QtEditFocusLeave() {
    if (Edit().plain) {
        Edit().plain->setFocus();
        QCoreApplication::processEvents();
    }
}

int QtWindowActionAdd(StandardKey key) {
    EditWindow& e = Edit();
    if (e.window == nullptr) {
        return -1;
    }
    const int number = static_cast<int>(e.triggered.size());
    e.triggered.push_back(0);
    auto* action = new QAction(e.window);
    action->setShortcut(QKeySequence(QtKey(key)));
    QObject::connect(action, &QAction::triggered, [number] { ++Edit().triggered[number]; });
    e.window->addAction(action);
    return number;
}

int QtWindowActionTriggered(int number) {
    const EditWindow& e = Edit();
    return number >= 0 && number < static_cast<int>(e.triggered.size()) ? e.triggered[number] : 0;
}

std::string QtEditText() {
    QWidget* edit = Edit().edit;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        return line->text().toStdString();
    }
    if (auto* text = qobject_cast<QTextEdit*>(edit)) {
        return text->toPlainText().toStdString();
    }
    return std::string();
}

std::string QtClipboardText() {
    detail::EnsureApplication();
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtClipboardTextSet(const char* text) {
    detail::EnsureApplication();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text ? text : ""));
}

void* QtEditWindow() {
    return Edit().window;
}

bool QtEditWindowVisible() {
    return Edit().window != nullptr && Edit().window->isVisible();
}

void QtEditWindowClose() {
    EditWindow& e = Edit();
    if (e.window != nullptr) {
        if (QApplication::activeWindow() == e.window) {
            QApplication::setActiveWindow(nullptr);
        }
        delete e.window;
    }
    e = EditWindow{};
    QCoreApplication::processEvents();
}

} // namespace test
} // namespace plat
