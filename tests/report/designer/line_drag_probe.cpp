// The line tree on a real X server, driven by line_drag_probe.sh with
// xdotool: a tree view set up as the designer's (single selection, internal
// move, drop indicator) over the lines Begin, Query Open A (Detail x, Query
// Close), Detail y, End. The probe reports where the Query Open and the
// Detail y rows are ("places ax ay yx yy"); once the Query Open row stands
// after Detail y, or after a time-out, it prints the report's lines in
// order ("result ...") and saves a grab of the window to the path given.

#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <string>

#include "core/xin_services.h"
#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/designer/line_model.h"
#include "report/doc/detail_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/simple_lines.h"
#include "runtime/app/application.h"
#include "tests/report/designer/designer_probe_support.h"
#include "xin/dialogs.h"

namespace {

std::string LineText(const XiRwReportLineImp& line, int32_t id) {
    XiValue value;
    line.GetProperty(value, id);
    return value.IsSet() ? value.AsString().c_str() : "";
}

// The report's lines in order: B, E, C, Q:name, D:text.
std::string Lines(const XiRwReportLineGroupImp& group) {
    std::string out;
    for (int i = 0; i < group.GetLineCount(); ++i) {
        const XiRwReportLineImp& line = *group.LineAt(i);
        std::string label = std::string(1, "QCPHDBES"[line.GetKind()]);
        if (line.GetKind() == kRwLineQueryOpen)
            label += ":" + LineText(line, kRwQueryQueryName);
        if (line.GetKind() == kRwLineDetail)
            label += ":" + LineText(line, 0);
        out += (i ? " " : "") + label;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: line_drag_probe screenshot.png\n");
        return 2;
    }
    auto* application = new XiCvApplication;
    XinDialogsInstall();
    int result = 1;
    {
        const auto report = XiMake<XiRwReportImp>(uint8_t{0});
        ProbeReportLines reportLines(report);
        XiRwReportLineGroupImp& group = reportLines.group;
        auto query = XiMake<XiRwReportQueryOpenImp>(reportLines.owner);
        query->SetText(kRwQueryQueryName, XiString("A"));
        reportLines.Append(query);
        auto inner = XiMake<XiRwReportDetailImp>(reportLines.owner, int32_t{kRwDetailDetail});
        inner->SetProperty(0, XiValue("x"));
        reportLines.Append(inner);
        reportLines.Append(XiMake<XiRwReportQueryCloseImp>(reportLines.owner));
        auto outer = XiMake<XiRwReportDetailImp>(reportLines.owner, int32_t{kRwDetailDetail});
        outer->SetProperty(0, XiValue("y"));
        reportLines.Append(outer);

        RWDelegate delegate;
        QTreeView view;
        view.setWindowTitle("Line Drag Probe");
        auto* model = new TreeModel(QString(), report, 0, &view);
        view.setModel(model);
        view.setItemDelegate(&delegate);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setDragEnabled(true);
        view.viewport()->setAcceptDrops(true);
        view.setDragDropMode(QAbstractItemView::InternalMove);
        view.setDragDropOverwriteMode(false);
        view.setDropIndicatorShown(true);
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.expandAll();
        view.resize(900, 400);
        view.move(0, 0);
        view.show();

        int ticks = 0;
        bool placed = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (!placed && ticks > 10) {
                const QRect a = view.visualRect(model->index(1, 0));
                const QRect y = view.visualRect(model->index(2, 0));
                const QPoint ap = view.viewport()->mapToGlobal(a.center());
                const QPoint yp = view.viewport()->mapToGlobal(y.center());
                std::printf("places %d %d %d %d\n", ap.x(), ap.y(), yp.x(), yp.y());
                std::fflush(stdout);
                placed = true;
                return;
            }
            XiHandle<XiRwReportLineImp> third;
            const bool moved = model->rowCount() == 4 &&
                               XiRwLineOfData(model->index(2, 0).data(Qt::EditRole), third) &&
                               third->GetKind() == kRwLineQueryOpen;
            if (placed && (moved || ticks > 300)) {
                view.expandAll();
                QApplication::processEvents();
                view.grab().save(QString::fromLocal8Bit(argv[1]));
                std::printf("result %s\n", Lines(group).c_str());
                std::fflush(stdout);
                result = moved ? 0 : 1;
                app.exit(0);
            }
        });
        timer.start(50);
        app.exec();
    }
    delete application;
    return result;
}
