/*
 * Sets up five known rows, a project whose window "Browse" can be redefined, and helpers that turn
 * a browser statement's outcome into strings a test can compare. A test gets a statement from
 * Make, already bound to the root context, runs it with Open, fetches the window with Window, and
 * reads the lists back with Ids and ColumnRows. The statement finds its row through the table
 * scope that SetUp pushes on the root context, so that scope has to be there before Make binds.
 * SqliteWhere answers the same conditions over the same rows, as an independent expectation.
 */
#pragma once

// A fixture of the browser's tests: the list fixture's file database with
// Items in the root context's rows, and a project whose window "Browse"
// holds the browser's record list (20) and column list (21).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/lists/browser_lists.h"
#include "runtime/windows/actions/browser_window_action.h"
#include "runtime/windows/window.h"
#include "script/model/expr_parser.h"
#include "tests/runtime/lists/list_fixture.h"

namespace browsertest {

using namespace listtest;

// The second and third numbers hold no duplicates and neither follows the ids, so a sort shows
// clearly: ascending by the second gives ids 4, 2, 5, 3, 1, by the third 1, 4, 3, 5, 2.
inline const std::vector<Item> kItems = {
    {1, 50, 100}, {2, 20, 500}, {3, 40, 300}, {4, 10, 200}, {5, 30, 400}};

// Gives these texts their own id as content, so that a message in a test shows which text was
// chosen; the two with %s also show the argument put into them.
class BrowserIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {2115, "2115 %s"}, {3028, "3028 %s"}, {3037, "3037"}, {3038, "3038"}};
        const auto found = formats.find(id);
        // An id outside the map gets an empty text.
        return XiString(found == formats.end() ? "" : found->second);
    }
};

inline std::string FieldName(XiStringId id) {
    XiString text;
    // The name comes from the string table, so ColumnRows follows whatever names the column
    // table's fields have there.
    LookupString(text, id);
    return text.c_str();
}

// "row.column" of each position.
inline std::vector<std::string> Positions(const XiCvActionBrowserWindowImp& statement) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < statement.GetColumnCount(); ++i) {
        const auto position = statement.GetColumnAt(i);
        // Row index 0 with column index 2 becomes "0.2".
        out.push_back(std::to_string(position->GetRowIndex()) + "." +
                      std::to_string(position->GetColumnIndex()));
    }
    return out;
}

class BrowserWindowTest : public ListTest {
protected:
    void SetUp() override {
        // The base class goes first, because the application and the items table used below come
        // from it.
        ListTest::SetUp();
        XiStringTableAppend(new BrowserIds);
        RegisterBrowserLists();
        Insert(kItems);
        // The test keeps its own handle beside the application's, so it can change the project's
        // resources after it became the main project.
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
        DefineBrowseWindow(0);
        project->readerErrors = listErrors;
        // The browsed row: an access row named after Items in the root context.
        application->GetRootContext()->PushTableScope(items, XiDbClient());
    }
    void TearDown() override {
        // Windows close and their pending messages are handled while the application still stands;
        // only then does the base class take the rest down.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        ListTest::TearDown();
    }
    // The window "Browse": the record list 20 (with the maximum column
    // width) and the column list 21.
    void DefineBrowseWindow(int32_t maxWidth) {
        // Assigning replaces an earlier definition, so a test can call this again with another
        // width before it opens the window.
        project->resources["Browse"] = {
            kXiKwWindowStatement,
            {Composite(kXiTypeBrowserList,
                       {Int(1050, 20), Int(1731, 300), Int(1732, 200), Int(3356, maxWidth)}),
             Composite(kXiTypeBrowserColumnList,
                       {Int(1050, 21), Int(1731, 300), Int(1732, 200), Text(3340, "BrowserColumns")})}};
    }
    // The statement read from the properties (plus a filter and a width
    // factor when given) and bound in the root context.
    XiHandle<XiCvActionBrowserWindowImp> Make(std::vector<Prop> properties, const XiExpr& filter = XiExpr(),
                                              double factor = 0) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Definition"), -1));
        EXPECT_TRUE(builder.AddProperty(kXiKwBrowserWindowStatement, kXiKindComposite));
        for (const Prop& p : properties)
            Add(builder, p);
        // An unset filter leaves the property out altogether, which differs from giving an empty
        // one.
        if (filter.IsSet()) {
            EXPECT_TRUE(builder.AddProperty(kXiKwBrowserFilter, kXiKindExpression));
            EXPECT_TRUE(builder.SetExpression(filter));
        }
        // Zero stands for "not given", so a factor of 0 cannot be passed through this helper.
        if (factor != 0) {
            EXPECT_TRUE(builder.AddProperty(kXiKwBrowserWidthFactor, kXiKindDouble));
            EXPECT_TRUE(builder.SetValue(XiValue(factor)));
        }
        EXPECT_TRUE(builder.EndComposite(kXiKwBrowserWindowStatement));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        // The root is only a wrapper; this step moves the reader onto the statement composite
        // inside it, where the constructor expects to read.
        EXPECT_TRUE(reader->NextInOrder());
        auto statement =
            XiMake<XiCvActionBrowserWindowImp>(*reader, XiResVariableContext(application->GetRootContext()));
        statement->Bind(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()));
        return statement;
    }
    // Runs the statement; its result.
    bool Open(XiCvActionBrowserWindowImp& statement) {
        // Starts at false, so a run that never sets a result reports false. Execute has to answer
        // go-on in either case; success is told by the value alone.
        const XiValue result(false);
        EXPECT_EQ(
            statement.Execute(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()), result),
            kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // The open browser window; empty when none.
    static XiHandle<XiCvWindowImp> Window() {
        XiHandle<XiWindowImp> w;
        // Closed windows can still turn up in this walk and are skipped. The type check makes the
        // static_cast below valid.
        for (bool more = XiWindowImp::FirstWindow(w); more; more = XiWindowImp::NextWindow(w))
            if (w->GetName().CompareString(XiString("Browse"), true) == 0 && !w->IsClosed() &&
                w->IsKindOf(XiCvWindowImp::StaticTypeId()))
                return XiHandle<XiCvWindowImp>(static_cast<XiCvWindowImp*>(w.Get()));
        return XiHandle<XiCvWindowImp>();
    }
    static std::vector<std::string> Ids(XiDbViewImp& view) {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        for (bool more = view.First(record); more && record.IsSet();) {
            ids.push_back(IdOf(record));
            // Next gets a handle of its own, since record is still needed as the position to step
            // from.
            XiDbRowGroup next;
            more = view.Next(record, next);
            record = next;
        }
        return ids;
    }
    // "row|column|name|id|value" of each column-list record, in key order.
    static std::vector<std::string> ColumnRows(XiCvBrowserColumnListImp& list) {
        std::vector<std::string> out;
        // Reads through a fresh view of the table, so the list's own view and its position stay as
        // they are.
        XiDbView all = XiMake<XiDbViewImp>(*list.GetTable());
        XiDbRowGroup record;
        for (bool more = all->First(record); more && record.IsSet();) {
            std::string line;
            // The order of these ids sets the order of the parts in the line; it is not numeric.
            for (XiStringId id : {3019, 3020, 3024, 3022, 3025}) {
                const XiValue v = record->FindColumn(XiString(FieldName(id).c_str()), false)->GetValue();
                // NULL is written as "null" to tell it from an empty text.
                line += (line.empty() ? "" : "|") + std::string(v->IsNull() ? "null" : v.AsString().c_str());
            }
            out.push_back(line);
            XiDbRowGroup next;
            more = all->Next(record, next);
            record = next;
        }
        return out;
    }
    static XiExpr Field(const char* name) { return XiExpr(new XiExprIdentifierImp(XiString(name))); }
    static XiExpr Number(int32_t n) { return XiExpr(XiMake<XiExprValueImp>(XiValue(n))); }

    XiHandle<TableProject> project;
    // Passed to the project as its readerErrors in SetUp, apart from the readErrors that Make
    // uses.
    XiError listErrors = XiError(XiMake<XiErrorGroupImp>());
};

// The ids that sqlite3 answers for the condition over the rows, in id order.
inline std::vector<std::string> SqliteWhere(const std::string& where) {
    // The condition goes into the SQL as it is, so it must be written in SQLite's syntax. The
    // order by id matches a view that runs in key order.
    return SqliteLines(SqliteTable(kItems) + "SELECT id FROM t WHERE " + where + " ORDER BY id;");
}

} // namespace browsertest
