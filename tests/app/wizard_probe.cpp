// The wizard project run as the executable runs it, on a real X server, for
// wizard_probe.sh to work with xdotool. The project's start opens the Orders
// window; the probe watches every 100 ms and tells the script where to
// press next, each line once, as each step has come about:
//
//   "place wizard <x> <y>"     the Orders window's Report Wizard button
//   "place orders <x> <y>"     the wizard window's Orders button (base table)
//   "place add-tables <x> <y>" the top node's "Add Tables"
//   "place customers <x> <y>"  Customers in the tables list, once offered
//   "place add-table <x> <y>"  the button that joins the chosen table
//   "place tick <Table.Field> <x> <y>"  the Included cell of the field's row,
//                              for the four fields the script ticks, and
//   "place conjure <x> <y>"    the Conjure button, once Customers is joined
//   "ticked <n>"               whenever the count of ticked fields changes
//   "row <text>|<text>|..."    each Detail row of the preview, its columns'
//                              texts, once the preview shows every row; then
//   "grabbed <n>"              the text rows a grab of the preview's view shows
//   "wizard <open|closed>"     whether the wizard window is still open
//   "preview"
//
// When the go file appears the probe closes the preview and ends; "timeout"
// and exit 1 when the steps did not end within a minute.
//
// Usage: app_wizard_probe <project.qnb> <go file>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "host/app.h"
#include "platform/window/message_queue.h"
#include "report/designer/designer_types.h"
#include "report/designer/preview_dialog.h"
#include "report/doc/output_line.h"
#include "report/wizard/view_tree.h"
#include "report/wizard/wizard_window.h"
#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xin/geometry.h"

namespace {

// The fields the script ticks, two of each table.
const std::set<std::string> kTicked = {"Customers.City", "Customers.Name", "Orders.Amount", "Orders.OrderNo"};
constexpr int32_t kIncludedColumn = 2; // of the field list: Table, Field, Report

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Place(const std::string& what, const XiPoint& at) {
    Say("place " + what + " " + std::to_string(at.horizontal) + " " + std::to_string(at.vertical));
}

// The middle of a rectangle of the window's client area, on the screen.
XiPoint OnScreen(XiWindowImp& window, const XiRect& r) {
    XinRect client{};
    XinWindowClientRectGet(window.GetNativeWindow(), &client);
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &client);
    return XiPoint{(r.top + r.bottom) / 2 + client.top, (r.left + r.right) / 2 + client.left};
}

XiControlImp* Control(XiCvWindowImp& window, int32_t id) {
    XiHandle<XiControlImp> found;
    window.GetCvInterface().FindById(found, id);
    return found.Get();
}

XiPoint ControlMiddle(XiCvWindowImp& window, int32_t id) {
    XiRect r{};
    if (XiControlImp* control = Control(window, id))
        control->GetRect(r);
    return OnScreen(window, r);
}

XiRwWizardWindowImp* WizardWindow() {
    for (XiHandle<XiWindowImp> w; w.IsEmpty() ? XiWindowImp::FirstWindow(w) : XiWindowImp::NextWindow(w);)
        if (w->IsKindOf(XiRwWizardWindowImp::StaticTypeId()) && !w->IsClosed() && w->GetNativeWindow())
            return static_cast<XiRwWizardWindowImp*>(w.Get());
    return nullptr;
}

std::string Text(const XiDbRowImp& row, const char* column) {
    const XiDbColumn found = row.FindColumn(XiString(column));
    if (found.IsEmpty() || found->GetValue().IsEmpty() || found->GetValue()->IsNull())
        return "";
    return found->GetValue().AsString().c_str();
}

// The "<Table>.<Field>" of each shown row of a list over the field list, or
// "<Table>.<ForeignKey>" over the tables table, with the middle of the
// row's cell in the column given.
struct ShownRow {
    std::string name;
    XiPoint cell;
};
std::vector<ShownRow> ShownRows(XiCvWindowImp& window, int32_t id, const char* first, const char* second,
                                int32_t column) {
    std::vector<ShownRow> out;
    auto* list = dynamic_cast<XiCvListImp*>(Control(window, id));
    LM lm = list ? XiListLm(list->GetCObject()) : nullptr;
    int32_t top = -1, last = -1, lastFull = -1;
    if (!lm || lm_get_visible_rows(lm, &top, &last, &lastFull) <= 0)
        return out;
    for (int32_t r = top; r <= lastFull; ++r) {
        const XiCvListRow* row = list->RowWindow().RowRecordAtXiRow(r);
        if (!row || row->GetRecord().IsEmpty())
            continue;
        const XiDbRow& record = row->GetRecord()->GetFirstRow();
        XiRect cell{};
        lm_get_cell_rect(&cell, lm, r, column, true, true);
        out.push_back({Text(*record, first) + "." + Text(*record, second), OnScreen(window, cell)});
    }
    return out;
}

// How many rows of the field list are ticked.
int32_t TickedCount(XiDbTableImp& fields) {
    int32_t count = 0;
    XiDbRowGroup group(new XiDbRowGroupImp(fields));
    XiHandle<XiDbRangeImp> range;
    fields.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbColumn included = group->GetFirstRow()->FindColumn(XiString("Included"));
        count += included.IsSet() && !included->GetValue()->IsNull() && included->GetValue().AsBoolean();
    }
    return count;
}

// The Detail rows of the preview, every one fetched, in order.
void PreviewRows(QTreeView& view, const QModelIndex& parent, std::vector<std::string>& out) {
    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    while (model->canFetchMore(parent))
        model->fetchMore(parent);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const auto line = index.data(Qt::DisplayRole).value<XiRwOutputLine>();
        if (line.IsSet() && line->GetKind() == kRwOutDetail && !line->AllColumnsEmpty()) {
            std::string text;
            for (int32_t c = 0; c < line->GetColumnCount(); ++c)
                text += (c > 0 ? "|" : "") + std::string(line->ColumnAt(c)->Text().c_str());
            out.push_back(text);
        }
        PreviewRows(view, index, out);
    }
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

RWPreview* ShownPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<RWPreview*>(widget); preview && preview->isVisible())
            return preview;
    return nullptr;
}

// The steps, each reported once it has come about.
class Watcher {
public:
    explicit Watcher(std::string goFile) : goFile_(std::move(goFile)) {}

    // Answers false once the probe is done.
    bool Step() {
        if (RWPreview* preview = ShownPreview())
            return Preview(*preview);
        if (step_ == 0)
            return Orders();
        XiRwWizardWindowImp* wizard = WizardWindow();
        if (!wizard)
            return true;
        if (step_ == 1) {
            Place("orders", ControlMiddle(*wizard, 32));
            step_ = 2;
        } else if (step_ == 2) {
            AddTables(*wizard);
        } else if (step_ == 3) {
            Customers(*wizard);
        } else if (step_ == 4) {
            Ticks(*wizard);
        }
        if (XiDbTableImp* fields = wizard->FindFieldsTable(); fields && step_ >= 4) {
            const int32_t ticked = TickedCount(*fields);
            if (ticked != ticked_)
                Say("ticked " + std::to_string(ticked));
            ticked_ = ticked;
        }
        return true;
    }

private:
    bool Orders() {
        XiHandle<XiWindowImp> orders;
        XiCvFindWindowByName(orders, XiString("Orders"));
        if (orders.IsEmpty() || !orders->GetNativeWindow())
            return true;
        Place("wizard", ControlMiddle(static_cast<XiCvWindowImp&>(*orders), 60));
        step_ = 1;
        return true;
    }

    // Once the base table's node stands at the top, its "Add Tables".
    void AddTables(XiRwWizardWindowImp& wizard) {
        XiRwViewTreeImp* tree = wizard.GetViewTree();
        if (!tree || tree->RootNode().GetChildCount() != 1)
            return;
        XiCvTreeAbstractNodeImp* top = tree->RootNode().ChildNodeAt(0);
        const XiRect area = tree->GetVisibleArea();
        const int32_t dv = area.top - tree->GetPaneScroll(), dh = area.left - tree->GetHorizontalScroll();
        const XiRect& r = top->GetRect();
        const XiRect row{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh};
        for (int32_t i = 0; i < top->GetElementCount(); ++i)
            if (top->ElementAt(i)->IsKindOf(XiRwViewNodeTextAddButtonElementImp::StaticTypeId())) {
                Place("add-tables", OnScreen(wizard, top->ElementBox(i, row)));
                step_ = 3;
            }
    }

    // Once the tables list offers Customers through Buyer.
    void Customers(XiRwWizardWindowImp& wizard) {
        for (const ShownRow& row : ShownRows(wizard, 13, "Table", "ForeignKey", 0))
            if (row.name == "Customers.Buyer") {
                Place("customers", row.cell);
                Place("add-table", ControlMiddle(wizard, 35));
                step_ = 4;
            }
    }

    // Once Customers is joined and the field list shows the four fields.
    void Ticks(XiRwWizardWindowImp& wizard) {
        XiRwViewTreeImp* tree = wizard.GetViewTree();
        if (ticksPlaced_ || !tree || tree->GetView().IsEmpty() ||
            tree->GetView()->GetRowGroup()->GetAccessRowCount() != 2)
            return;
        std::vector<ShownRow> chosen;
        for (const ShownRow& row : ShownRows(wizard, 12, "TableName", "FieldName", kIncludedColumn))
            if (kTicked.count(row.name))
                chosen.push_back(row);
        if (chosen.size() != kTicked.size())
            return;
        for (const ShownRow& row : chosen)
            Place("tick " + row.name, row.cell);
        Place("conjure", ControlMiddle(wizard, 30));
        ticksPlaced_ = true;
    }

    // Every row of the preview once, then waits for the go file.
    bool Preview(RWPreview& preview) {
        if (!previewed_) {
            std::vector<std::string> rows;
            PreviewRows(*preview.rpt_view, QModelIndex(), rows);
            for (const std::string& row : rows)
                Say("row " + row);
            QTreeView& view = *preview.rpt_view;
            Say("grabbed " + std::to_string(GrabbedTextRows(view.viewport()->grab().toImage())));
            Say(std::string("wizard ") + (WizardWindow() ? "open" : "closed"));
            Say("preview");
            previewed_ = true;
        }
        if (access(goFile_.c_str(), F_OK) != 0)
            return true;
        preview.reject();
        return false;
    }

    std::string goFile_;
    int step_ = 0;             // the next step to report: 0 the Orders window ... 4 the ticks
    bool ticksPlaced_ = false; // the Included cells and Conjure were reported
    bool previewed_ = false;   // the preview's rows were reported
    int32_t ticked_ = -1;      // the count last reported
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: app_wizard_probe project.qnb go-file\n");
        return 2;
    }
    char* args[] = {argv[0], argv[1]};
    CVUROZAApp app;
    app.CommandLineSet(2, args);
    RegisterRuntimeTypes(nullptr);
    app.register_types = RegisterRuntimeTypes;
    if (!app.InitInstance())
        return 1;
    Watcher watcher(argv[2]);
    int result = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks > 600) {
            Say("timeout");
            result = 1;
        } else if (watcher.Step()) {
            return;
        }
        timer.stop();
        plat::PostQuitMessage(0);
    });
    timer.start(100);
    const int code = app.Run();
    delete XiCvApplication::Get();
    ReleaseRuntimeGlobals();
    return result != 0 ? result : code;
}
