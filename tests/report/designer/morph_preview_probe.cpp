// The designer window and its preview dialog on a real X server, driven by
// morph_preview_probe.sh with xdotool. The report: a Standard query Orders
// and, after its block, the headers Alpha and Beta with a detail line each.
//
// The probe makes the Query Open item current and reports where the item is
// ("places x y"); the script right-clicks there. Once the context menu is up
// the probe reports its "Morph Query to..." entry ("menu x y"), once the
// submenu is up its Script entry ("submenu x y"); the script hovers and
// clicks them. When the query's style is Script the probe compares the
// item's pixels with those before ("morphed style changed-pixels"), opens
// the preview dialog and reports its Expand Level box ("combo x y"), then
// the box's "None" entry ("none x y"). Once "None" is the level it counts
// the text rows of a grab of the preview and the rows the model shows
// ("rows grabbed expected"), saves a grab of the dialog to the path given
// and ends.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>

#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/designer/line_model.h"
#include "report/designer/preview_dialog.h"
#include "report/doc/detail_line.h"
#include "report/doc/output_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/simple_lines.h"
#include "runtime/app/application.h"
#include "tests/report/designer/designer_probe_support.h"
#include "xin/dialogs.h"

namespace {

void Say(const char* what, const QPoint& at) {
    std::printf("%s %d %d\n", what, at.x(), at.y());
    std::fflush(stdout);
}

QAction* ActionOf(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text || action->objectName() == text)
            return action;
    return nullptr;
}

// The rows of the preview that paint text and that the view shows (every
// parent expanded).
int ShownTextRows(const QTreeView& view, const QModelIndex& parent = QModelIndex()) {
    const QAbstractItemModel* model = view.model();
    int rows = 0;
    for (int row = 0; model && row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const auto line = index.data(Qt::DisplayRole).value<XiRwOutputLine>();
        if (line.IsSet() && (line->GetKind() == kRwOutDetail || line->GetKind() == kRwOutPageHeader) &&
            !line->AllColumnsEmpty())
            ++rows;
        if (view.isExpanded(index))
            rows += ShownTextRows(view, index);
    }
    return rows;
}

// Runs of scan lines with dark pixels right of the branch marks: one per
// text row on screen.
int GrabbedTextRows(const QImage& grab) {
    int runs = 0;
    bool inked = false;
    for (int y = 0; y < grab.height(); ++y) {
        bool dark = false;
        for (int x = 14; x < grab.width() && x < 400 && !dark; ++x)
            dark = grab.pixelColor(x, y).lightness() < 110;
        runs += dark && !inked;
        inked = dark;
    }
    return runs;
}

int DifferentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: morph_preview_probe screenshot.png\n");
        return 2;
    }
    auto* application = new XiCvApplication;
    XinDialogsInstall();
    int result = 1;
    {
        QNRW window;
        const XiHandle<XiRwReportImp> report = window.GetReport();
        ProbeReportLines reportLines(report);
        XiRwReportLineGroupImp& group = reportLines.group;
        auto query = XiMake<XiRwReportQueryOpenImp>(reportLines.owner);
        query->SetText(kRwQueryTableName, XiString("Orders"));
        query->SetText(kRwQueryQueryName, XiString("Orders"));
        reportLines.Append(query);
        reportLines.Append(XiMake<XiRwReportQueryCloseImp>(reportLines.owner));
        for (const char* text : {"Alpha", "xrow", "Beta", "yrow"}) {
            auto detail = XiMake<XiRwReportDetailImp>(reportLines.owner, int32_t{kRwDetailDetail});
            detail->SetColumnWidth(0, 300);
            detail->SetProperty(0, XiValue(text));
            if (text[0] >= 'A' && text[0] <= 'Z')
                detail->SetPreviewName(text);
            reportLines.Append(detail);
        }

        TreeModel* model = ShowDesignerWindow(window);

        const QModelIndex queryIndex = model->index(1, 0);
        QImage before;
        RWPreview* dialog = nullptr;
        int state = 0, ticks = 0, lines = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QTreeView* view = window.view;
            if (ticks > 600) { // 30 seconds
                std::printf("timeout in state %d\n", state);
                std::fflush(stdout);
                timer.stop();
                if (dialog)
                    dialog->reject();
                app.exit(1);
                return;
            }
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (state == 0 && ticks > 10) {
                view->setCurrentIndex(queryIndex);
                state = 1;
            } else if (state == 1 && ticks > 20) {
                const QRect q = view->visualRect(queryIndex);
                before = view->viewport()->grab(q).toImage();
                Say("places", view->viewport()->mapToGlobal(QPoint(q.x() + 3, q.y() + 3)));
                state = 2;
            } else if (state == 2 && popup) {
                if (QAction* morph = ActionOf(*popup, "Morph Query to...")) {
                    Say("menu", popup->mapToGlobal(popup->actionGeometry(morph).center()));
                    state = 3;
                }
            } else if (state == 3 && popup && ActionOf(*popup, "actionMorphToScript")) {
                QAction* script = ActionOf(*popup, "actionMorphToScript");
                Say("submenu", popup->mapToGlobal(popup->actionGeometry(script).center()));
                state = 4;
            } else if (state == 4 && !popup && query->GetStyle() == kRwStyleScript) {
                state = 5;
                ticks = 560; // a moment for the repaint
            } else if (state == 5 && ticks >= 570) {
                const QImage after = view->viewport()->grab(view->visualRect(queryIndex)).toImage();
                std::printf("morphed %d %d\n", query->GetStyle(), DifferentPixels(before, after));
                std::fflush(stdout);
                lines = group.GetLineCount();
                state = 10;
            } else if (state == 10 && group.GetLineCount() == lines + 1) {
                // Ctrl+I, R: a detail line first inside the current query.
                std::printf("inserted %d\n", group.LineAt(2)->GetKind());
                std::fflush(stdout);
                state = 11;
            } else if (state == 11 && group.IndexOf(query.Get()) < 0) {
                // Ctrl+R, R took the query and its Close: the probe has no
                // database for it to run on. Now the preview, modally; this
                // timer goes on inside it.
                std::printf("deleted %d\n", group.GetLineCount());
                std::fflush(stdout);
                state = 6;
                ticks = 0;
                QTimer::singleShot(0, &window, [&] { window.reportPreview(); });
            } else if (state == 6 && (dialog = qobject_cast<RWPreview*>(QApplication::activeModalWidget())) &&
                       dialog->isVisible() && ticks > 10) {
                QComboBox* combo = dialog->expand_select;
                Say("combo", combo->mapToGlobal(combo->rect().center()));
                state = 7;
            } else if (state == 7 && dialog->expand_select->view()->isVisible()) {
                QAbstractItemView* list = dialog->expand_select->view();
                const QModelIndex none = list->model()->index(1, 0);
                Say("none", list->viewport()->mapToGlobal(list->visualRect(none).center()));
                state = 8;
            } else if (state == 8 && report->defaultExpandLevel == "None") {
                state = 9;
                ticks = 0;
            } else if (state == 9 && ticks > 10) {
                QTreeView* rows = dialog->rpt_view;
                const int grabbed = GrabbedTextRows(rows->viewport()->grab().toImage());
                std::printf("rows %d %d\n", grabbed, ShownTextRows(*rows));
                std::fflush(stdout);
                dialog->grab().save(QString::fromLocal8Bit(argv[1]));
                result = 0;
                timer.stop();
                dialog->reject();
                app.exit(0);
            }
        });
        timer.start(50);
        app.exec();
        // Leaves without the close prompt: the probe saves nothing.
        window.hide();
    }
    delete application;
    return result;
}
