#pragma once

// Fixtures of the designer tests: a default database Shop (Customers;
// Orders with three indexes; DropDownTable; the hidden table Secret), a
// second database Old (Orders with one index), a hidden database Ghost, the
// project views Cust and Orders, and a report whose lines the tests append.
// A tree view over the report's model puts editors where the view would.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "platform/window/window_system.h"
#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/designer/line_model.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/designer/designer_probe_support.h"
#include "tests/report/doc/report_fixture.h"

namespace designertest {

// Before the toolkit starts (at the program's start): the designer's fonts,
// whose lists hold "Arial", and the offscreen platform unless one is asked
// for, whatever the environment the program was started in.
inline const bool kDesignerEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_DESIGNER_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

class DesignerTest : public reporttest::ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        plat::detail::EnsureApplication();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbViewImp::RegisterWithContexts();
        dir = std::filesystem::temp_directory_path() / ("report_designer_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shop = MakeDatabase(
            "Name( Shop ) Version( \"1.0\" ) "
            "Table { Name( Customers ) Field { Name( CustNo ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( String ) Length( 20 ) } Key { Part( CustNo ) } } "
            "Table { Name( Orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
            "Field { Name( CustNo ) DataType( LongInt ) } Field { Name( Amount ) DataType( LongInt ) } "
            "Key { Part( OrderNo ) } Index { Name( ByCust ) Part( CustNo ) } "
            "Index { Name( ByNumber ) Part( OrderNo ) } "
            "Index { Name( ByAmount ) Part( Amount ) } } "
            "Table { Name( DropDownTable ) Field { Name( Code ) DataType( LongInt ) } Key { Part( Code ) } } "
            "Table { Name( Secret ) Field { Name( Code ) DataType( LongInt ) } Key { Part( Code ) } }",
            "shop");
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        XiDbTable secret;
        shop->FindTable(secret, XiString("Secret"));
        ASSERT_TRUE(secret.IsSet());
        secret->SetHidden(true);
        old = MakeDatabase("Name( Old ) Version( \"1.0\" ) "
                           "Table { Name( Orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
                           "Field { Name( CustNo ) DataType( LongInt ) } Key { Part( OrderNo ) } "
                           "Index { Name( OldByCust ) Part( CustNo ) } }",
                           "old");
        ASSERT_TRUE(old.IsSet());
        ghost = MakeDatabase(
            "Name( Ghost ) Version( \"1.0\" ) "
            "Table { Name( Phantom ) Field { Name( Code ) DataType( LongInt ) } Key { Part( Code ) } }",
            "ghost");
        ASSERT_TRUE(ghost.IsSet());
        ghost->SetHidden(true);
        for (const char* text :
             {"View { Name( Orders ) Table( Orders ) }", "View { Name( Cust ) Table( Customers ) }"}) {
            XiHandle<XiResCompositePropertyImp> schema;
            XiRwGetViewDefinitionSchema(schema);
            XiResource view = dbtest::ReaderOf(text, schema, application->GetRootContext(), viewErrors);
            ASSERT_TRUE(view->Next());
            application->GetRootContext()->AddViewDefinition(*view, shop.Get());
        }
        report = reporttest::NewReport();
    }
    void TearDown() override {
        tree.reset();
        report.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        old.Reset();
        ghost.Reset();
        XiRwReportQueryOpenImp::ReleaseSchema();
        XiDbContextImp::SetViewFactory(nullptr);
        ReportTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    XiDbDatabase MakeDatabase(const char* text, const char* file) {
        XiResource reader = dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), dbErrors);
        XiDbDatabase database;
        CreateDatabase(database, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (database.IsSet() &&
            !database->Create(XiString((dir / file).c_str()), XiString(), XiString(), XiString()))
            database.Reset();
        return database;
    }

    // ---- Lines, appended before Report End ----
    XiRwReportLineGroupImp& Group() { return report->Lines(); }
    XiHandle<XiRwReportLineGroupImp> GroupHandle() { return XiHandle<XiRwReportLineGroupImp>(&Group()); }
    template <class T> XiHandle<T> Append(const XiHandle<T>& line) {
        Group().InsertAt(line, Group().GetLineCount() - 1);
        return line;
    }
    XiHandle<XiRwReportQueryOpenImp> Query(int16_t style, const char* table = "", const char* name = "") {
        auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
        line->SetStyle(style);
        line->SetText(kRwQueryTableName, XiString(table));
        line->SetText(kRwQueryQueryName, XiString(name));
        return Append(line);
    }
    XiHandle<XiRwReportSectionOpenImp> Section() {
        return Append(XiMake<XiRwReportSectionOpenImp>(GroupHandle()));
    }
    // A detail line with columns of these widths, texts and alignments.
    XiHandle<XiRwReportDetailImp> Detail(const std::vector<uint16_t>& widths,
                                         const std::vector<std::string>& texts = {},
                                         const std::vector<uint32_t>& alignments = {}) {
        auto line = XiMake<XiRwReportDetailImp>(GroupHandle(), int32_t{kRwDetailDetail});
        for (size_t i = 1; i < widths.size(); ++i)
            line->InsertColumn(true, static_cast<int32_t>(i) - 1);
        for (size_t i = 0; i < widths.size(); ++i) {
            line->SetColumnWidth(static_cast<int32_t>(i), widths[i]);
            if (i < texts.size())
                line->SetProperty(static_cast<int32_t>(i), XiValue(texts[i].c_str()));
            if (i < alignments.size())
                line->SetColumnAlignment(static_cast<int32_t>(i), alignments[i]);
        }
        return Append(line);
    }
    void Close() { Append(XiMake<XiRwReportQueryCloseImp>(GroupHandle())); }
    // Lines by the labels of Label (below), separated by blanks, before Report End.
    void AddLines(const std::string& labels) {
        std::istringstream words(labels);
        for (std::string word; words >> word;) {
            if (word.rfind("Q:", 0) == 0)
                Query(kRwStyleStandard, "", word.c_str() + 2);
            else if (word.rfind("D:", 0) == 0)
                Detail({100}, {word.substr(2)});
            else if (word == "S")
                Section();
            else
                Close();
        }
    }

    // ---- The view ----
    // A tree view over a model of the report, with the delegate, shown.
    void ShowTree(int mode = 0) {
        tree = std::make_unique<QTreeView>();
        model = new TreeModel(QString(), report, mode, tree.get());
        tree->setModel(model);
        tree->setItemDelegate(&delegate);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->resize(1200, 700);
        tree->expandAll();
        tree->show();
    }
    // The model index of the line at the group position (every line shown).
    QModelIndex IndexOf(const XiRwReportLineImp* line) const { return LineIndexOf(model, line); }
    // An editor made and filled for the line, made current first, as the
    // view makes one.
    QFrame* OpenEditor(const XiRwReportLineImp* line) {
        const QModelIndex index = IndexOf(line);
        tree->setCurrentIndex(index);
        QStyleOptionViewItem option;
        option.rect = tree->visualRect(index);
        QWidget* editor = delegate.createEditor(tree->viewport(), option, index);
        delegate.setEditorData(editor, index);
        return qobject_cast<QFrame*>(editor);
    }
    // Commits the editor; the number of setRptChanged signals it gave.
    int Commit(QWidget* editor, const XiRwReportLineImp* line) {
        int count = 0;
        const auto connection = QObject::connect(&delegate, &RWDelegate::setRptChanged, [&] { ++count; });
        EXPECT_TRUE(static_cast<bool>(connection));
        delegate.setModelData(editor, model, IndexOf(line));
        QObject::disconnect(connection);
        return count;
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiHandle<XiErrorGroupImp> viewErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop, old, ghost;
    XiHandle<XiRwReportImp> report;
    RWDelegate delegate;
    std::unique_ptr<QTreeView> tree;
    TreeModel* model = nullptr;
};

// The entries of a combo box, in order.
inline std::vector<std::string> Entries(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemText(i).toStdString());
    return out;
}

template <class T> T* Child(const QObject* frame, int position) {
    return position < frame->children().size() ? qobject_cast<T*>(frame->children().at(position)) : nullptr;
}

inline std::string Text(const XiRwReportLineImp& line, int32_t id) {
    XiValue value;
    line.GetProperty(value, id);
    return value.IsSet() ? value.AsString().c_str() : "";
}

// A line as the tests name it: a kind letter (B Begin, E End, Q Query Open,
// S Section Open, C Close, P Page Break, H Clear Headers, D Detail), for a
// query its name and for a detail its first column's text after a colon.
inline std::string Label(const XiRwReportLineImp& line) {
    switch (line.GetKind()) {
    case kRwLineQueryOpen:
        return "Q:" + Text(line, kRwQueryQueryName);
    case kRwLineDetail:
        return "D:" + Text(line, 0);
    default:
        return std::string(1, "QCPHDBES"[line.GetKind()]);
    }
}

// "B Q:A[D:1 C] E": each row's line by its label, children in brackets.
inline std::string TreeShape(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex()) {
    std::string out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        XiHandle<XiRwReportLineImp> line;
        out +=
            (out.empty() ? "" : " ") + (XiRwLineOfData(index.data(Qt::EditRole), line) ? Label(*line) : "?");
        if (model.rowCount(index) > 0)
            out += "[" + TreeShape(model, index) + "]";
    }
    return out;
}

// The tree's lines depth-first.
inline std::string TreeLineOrder(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex()) {
    std::string out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        XiHandle<XiRwReportLineImp> line;
        if (XiRwLineOfData(index.data(Qt::EditRole), line))
            out += (out.empty() ? "" : " ") + Label(*line);
        const std::string inner = TreeLineOrder(model, index);
        out += inner.empty() ? "" : " " + inner;
    }
    return out;
}

// The group's lines in order.
inline std::string LineOrder(const XiRwReportLineGroupImp& group) {
    std::string out;
    for (int i = 0; i < group.GetLineCount(); ++i)
        out += (i ? " " : "") + Label(*group.LineAt(i));
    return out;
}

} // namespace designertest
