// The designer window on a real X server, driven by designer_probe.sh with
// xdotool: a report of a page header, a Standard query Orders, a section
// and a detail line of three columns with their closes. The probe reports
// where the detail and Query Open items are ("places dx dy qx qy"), where
// the detail editor's second column is once it is open ("column x y"), and,
// once the Query Open item is current and the detail editor has gone, the
// number of yellow pixels in the current item's left margin and the detail
// line's column 1 text ("result yellow text"). It saves a grab of the
// window to the path given.

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

#include "core/xin_services.h"
#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/designer/line_model.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/simple_lines.h"
#include "runtime/app/application.h"
#include "tests/report/designer/designer_probe_support.h"
#include "xin/dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: designer_probe screenshot.png\n");
        return 2;
    }
    auto* application = new XiCvApplication;
    XinDialogsInstall();
    {
        QNRW window;
        ProbeReportLines reportLines(window.GetReport());
        auto header = XiMake<XiRwReportDetailImp>(reportLines.owner, int32_t{kRwDetailPageHeader});
        header->SetProperty(0, XiValue("Orders by customer"));
        reportLines.Append(header);
        auto query = XiMake<XiRwReportQueryOpenImp>(reportLines.owner);
        query->SetText(kRwQueryTableName, XiString("Orders"));
        query->SetText(kRwQueryQueryName, XiString("Orders"));
        reportLines.Append(query);
        reportLines.Append(XiMake<XiRwReportSectionOpenImp>(reportLines.owner));
        auto detail = XiMake<XiRwReportDetailImp>(reportLines.owner, int32_t{kRwDetailDetail});
        detail->InsertColumn(true, 0);
        detail->InsertColumn(true, 1);
        const uint16_t widths[] = {100, 250, 100};
        const char* texts[] = {"Customer", "{Orders.Amount}", "end"};
        for (int i = 0; i < 3; ++i) {
            detail->SetColumnWidth(i, widths[i]);
            detail->SetProperty(i, XiValue(texts[i]));
        }
        reportLines.Append(detail);
        reportLines.Append(XiMake<XiRwReportQueryCloseImp>(reportLines.owner));
        reportLines.Append(XiMake<XiRwReportQueryCloseImp>(reportLines.owner));

        TreeModel* model = ShowDesignerWindow(window);

        const QModelIndex detailIndex = LineIndexOf(model, detail.Get());
        const QModelIndex queryIndex = LineIndexOf(model, query.Get());
        int state = 0, ticks = 0, result = 1;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QTreeView* view = window.view;
            if (ticks > 400) { // 20 seconds
                std::printf("timeout in state %d\n", state);
                std::fflush(stdout);
                app.exit(1);
                return;
            }
            if (state == 0 && ticks > 10) {
                const QRect d = view->visualRect(detailIndex), q = view->visualRect(queryIndex);
                const QPoint dp = view->viewport()->mapToGlobal(QPoint(d.x() + 40, d.y() + 5));
                const QPoint qp = view->viewport()->mapToGlobal(QPoint(q.x() + 30, q.y() + 4));
                std::printf("places %d %d %d %d\n", dp.x(), dp.y(), qp.x(), qp.y());
                std::fflush(stdout);
                state = 1;
            } else if (state == 1) {
                QWidget* editor = view->indexWidget(detailIndex);
                auto* splitter = editor ? editor->findChild<QSplitter*>() : nullptr;
                if (splitter && splitter->count() == 3 && splitter->widget(1)->isVisible()) {
                    QWidget* column = splitter->widget(1);
                    const QPoint c = column->mapToGlobal(column->rect().center());
                    std::printf("column %d %d\n", c.x(), c.y());
                    std::fflush(stdout);
                    state = 2;
                }
            } else if (state == 2 && view->currentIndex() == queryIndex && !view->indexWidget(detailIndex)) {
                state = 3;
                ticks = 380; // a moment for the repaint
            } else if (state == 3 && ticks >= 390) {
                const QImage grab = view->viewport()->grab().toImage();
                const QRect q = view->visualRect(queryIndex);
                int yellow = 0;
                for (int y = q.top() + 1; y < q.bottom(); ++y)
                    for (int x = q.left() + 1; x < q.left() + 70; ++x)
                        yellow += grab.pixelColor(x, y) == QColor(Qt::yellow);
                window.grab().save(QString::fromLocal8Bit(argv[1]));
                XiValue text;
                detail->GetProperty(text, 1);
                std::printf("result %d %s\n", yellow, text.AsString().c_str());
                std::fflush(stdout);
                result = 0;
                app.exit(0);
            }
        });
        timer.start(50);
        app.exec();
        window.setReportChanged();
        // Leaves without the close prompt: the probe saves nothing.
        window.hide();
        delete application;
        return result;
    }
}
