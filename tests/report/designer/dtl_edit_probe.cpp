// The detail column editors on a real X server, driven by dtl_edit_probe.sh
// with xdotool: a splitter of two RWDtlEdit columns ("first", "second").
// The probe reports the first column's centre ("places x y"), and once a
// third column stands in the splitter, that column's centre ("inserted x
// y"). When a dialog opens it prints the columns' texts, the column that
// had the focus last and the dialog's title ("result ..."), saves a grab of
// the window to the path given, closes the dialog and ends; after a
// time-out it prints what it has and fails.

#include <QApplication>
#include <QDialog>
#include <QSplitter>
#include <QTimer>

#include <cstdio>
#include <string>

#include "report/designer/text_editors.h"

namespace {

std::string Columns(const QSplitter& splitter) {
    std::string out;
    for (int i = 0; i < splitter.count(); ++i) {
        const auto* column = qobject_cast<const QTextEdit*>(splitter.widget(i));
        out += (i ? "|" : "") + (column ? column->toPlainText().toStdString() : std::string("?"));
    }
    return out;
}

QPoint Centre(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dtl_edit_probe screenshot.png\n");
        return 2;
    }
    QSplitter splitter;
    splitter.setWindowTitle("Column Editor Probe");
    auto* first = new RWDtlEdit(&splitter);
    auto* second = new RWDtlEdit(&splitter);
    splitter.addWidget(first);
    splitter.addWidget(second);
    first->setPlainText("first");
    second->setPlainText("second");
    splitter.resize(600, 80);
    splitter.move(0, 0);
    splitter.show();

    int ticks = 0;
    bool placed = false, inserted = false;
    int focused = -1;
    int result = 1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!placed && ticks > 10) {
            const QPoint p = Centre(first);
            std::printf("places %d %d\n", p.x(), p.y());
            std::fflush(stdout);
            placed = true;
        }
        for (int i = 0; i < splitter.count(); ++i)
            if (QApplication::focusWidget() == splitter.widget(i))
                focused = i;
        if (placed && !inserted && splitter.count() == 3) {
            const QPoint p = Centre(splitter.widget(1));
            std::printf("inserted %d %d\n", p.x(), p.y());
            std::fflush(stdout);
            inserted = true;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog || ticks > 400) {
            splitter.grab().save(QString::fromLocal8Bit(argv[1]));
            std::printf("result columns %s focus %d dialog %s\n", Columns(splitter).c_str(), focused,
                        dialog ? dialog->windowTitle().toStdString().c_str() : "none");
            std::fflush(stdout);
            result = dialog ? 0 : 1;
            if (dialog)
                dialog->reject();
            timer.stop();
            QTimer::singleShot(0, &app, [&app] { app.exit(0); });
        }
    });
    timer.start(50);
    app.exec();
    return result;
}
