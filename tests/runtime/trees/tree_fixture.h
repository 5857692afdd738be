#pragma once

// A fixture of the first-generation tree's tests: the runtime application
// over the offscreen main frame with a file database of the newer kind in a
// temporary folder holding Groups (Id, Name; key Id) and Nodes (Id, Parent,
// Name; key Id), and trees read from definitions whose expressions may be
// any expression, built into windows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/trees/tree.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace treetest {

using namespace wintest;

// One property of a definition: a value, an expression or children.
struct Def {
    XiResKeywordId id;
    std::variant<std::monostate, int32_t, std::string, bool, XiExpr> value{};
    std::vector<Def> children{};
    bool composite = false;
    bool name = false; // the text is a name, not a string
};
inline Def DInt(XiResKeywordId id, int32_t v) {
    return Def{id, v};
}
inline Def DStr(XiResKeywordId id, const char* v) {
    return Def{id, std::string(v)};
}
inline Def DName(XiResKeywordId id, const char* v) {
    Def d{id, std::string(v)};
    d.name = true;
    return d;
}
inline Def DFlag(XiResKeywordId id, bool v = true) {
    return Def{id, v};
}
inline Def DExpr(XiResKeywordId id, const XiExpr& e) {
    return Def{id, e};
}
// A name where an expression stands ("Nodes.Id", "Label").
inline XiExpr Id(const char* name) {
    return XiExpr(new XiExprIdentifierImp(XiString(name)));
}
inline Def DId(XiResKeywordId id, const char* name) {
    return DExpr(id, Id(name));
}
inline Def DComp(XiResKeywordId id, std::vector<Def> children = {}) {
    Def d{id};
    d.children = std::move(children);
    d.composite = true;
    return d;
}

inline void AddDef(XiResNodeBuilder& builder, const Def& d) {
    if (d.composite) {
        ASSERT_TRUE(builder.AddProperty(d.id, kXiKindComposite));
        for (const Def& child : d.children)
            AddDef(builder, child);
        ASSERT_TRUE(builder.EndComposite(d.id));
        return;
    }
    if (const auto* number = std::get_if<int32_t>(&d.value)) {
        ASSERT_TRUE(builder.AddProperty(d.id, kXiKindInteger));
        ASSERT_TRUE(builder.SetValue(XiValue(*number)));
    } else if (const auto* text = std::get_if<std::string>(&d.value)) {
        ASSERT_TRUE(builder.AddProperty(d.id, d.name ? kXiKindName : kXiKindString));
        ASSERT_TRUE(builder.SetValue(XiValue(text->c_str())));
    } else if (const auto* flag = std::get_if<bool>(&d.value)) {
        ASSERT_TRUE(builder.AddProperty(d.id, kXiKindBoolean));
        ASSERT_TRUE(builder.SetValue(XiValue(*flag)));
    } else if (const auto* expression = std::get_if<XiExpr>(&d.value)) {
        ASSERT_TRUE(builder.AddProperty(d.id, kXiKindExpression));
        ASSERT_TRUE(builder.SetExpression(*expression));
    } else {
        ASSERT_TRUE(builder.AddProperty(d.id, kXiKindNone));
    }
}

// A node with a constant text (its key) and the further properties.
inline Def ActionNode(const char* text, std::vector<Def> more = {}) {
    more.insert(more.begin(), DStr(3000, text));
    return DComp(3607, std::move(more));
}
// A database node over the table with a filter (empty: none); its rows
// are keyed by the row's Id.
inline Def DatabaseNode(const char* table, const XiExpr& filter, std::vector<Def> more = {}) {
    std::vector<Def> view = {DName(2033, table)};
    if (filter.IsSet())
        view.push_back(DExpr(2076, filter));
    more.insert(more.begin(), DComp(3152, std::move(view)));
    more.insert(more.begin() + 1, DId(3000, (std::string(table) + ".Id").c_str()));
    return DComp(3608, std::move(more));
}

// Message texts that show their id.
class TreeIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {{3094, "3094"}, {3130, "3130"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

// One record of Nodes.
struct Row {
    int32_t id, parent;
};

// The window of the tree under test, as both generations' fixtures make it.
class TreeWindowTest : public WindowTest {
protected:
    // Makes a window holding a tree control of the kind (id 5, 400 by 300
    // pixels at the window's corner) of the definition, with the variables
    // in its context, and shows it (the tree binds and refreshes). The
    // reader of the definition lives until Show has returned.
    void ShowTreeWindow(XiResKeywordId kind, std::vector<Def> tree,
                        const std::vector<std::pair<const char*, XiValue>>& variables) {
        const std::vector<Def> place = {DInt(1050, 5), DInt(1727, 0), DInt(1728, 0), DInt(1729, 300),
                                        DInt(1730, 400)};
        tree.insert(tree.begin(), place.begin(), place.end());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("W"), -1));
        AddDef(builder, DComp(kind, std::move(tree)));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        for (const auto& [variable, value] : variables)
            AddVariable(window->GetContext(), variable, value);
        EXPECT_TRUE(window->Show());
    }
    void CloseWindow() {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window.Reset();
    }
    // The message ids that reading reported, in order.
    std::vector<std::string> ReadIds() const {
        std::vector<std::string> ids;
        for (const std::string& text : MessagesOf(*readErrors)) {
            const size_t start = text.find(' ');
            ids.push_back(start == std::string::npos ? text : text.substr(start + 1));
        }
        return ids;
    }

    XiHandle<XiCvWindowImp> window;
};

class TreeV1Test : public TreeWindowTest {
protected:
    void SetUp() override {
        TreeWindowTest::SetUp();
        XiStringTableAppend(new TreeIds);
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterRuntimeTree();
        dir = std::filesystem::temp_directory_path() / ("runtime_trees_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        XiResource reader = dbtest::ReaderOf(Schema().c_str(), fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(shop, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        ASSERT_TRUE(shop.IsSet());
        ASSERT_TRUE(shop->Create(XiString((dir / "shop").c_str()), XiString(), XiString(), XiString()));
        application->GetRootContext()->AddDatabase(shop);
        shop->FindTable(groups, XiString("Groups"));
        shop->FindTable(nodes, XiString("Nodes"));
        ASSERT_TRUE(groups.IsSet() && nodes.IsSet());
    }
    // The definition of the database; a fixture may add tables.
    virtual std::string Schema() const {
        return "Name( Shop ) Version( \"1.0\" ) Table { Name( Groups ) Field { Name( Id ) DataType( LongInt "
               ") } "
               "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } Key { Part( Id ) "
               "} "
               "} "
               "Table { Name( Nodes ) Field { Name( Id ) DataType( LongInt ) } "
               "Field { Name( Parent ) DataType( LongInt ) AllowNull( true ) } "
               "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } Key { Part( Id ) "
               "} "
               "}";
    }
    void TearDown() override {
        CloseWindow();
        groups.Reset();
        nodes.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        TreeWindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // A record of Nodes with the id and parent (its name null), to insert,
    // update or delete.
    XiDbRow NodeRecord(int32_t id, int32_t parent) const {
        XiDbRow made(new XiDbRowImp(*nodes));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        return made;
    }
    XiDbRow NodeRecord(const Row& r) const { return NodeRecord(r.id, r.parent); }
    // A record of Groups with the id and name (null: nullptr).
    XiDbRow GroupRecord(int32_t id, const char* name) const {
        XiDbRow made(new XiDbRowImp(*groups));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (name)
            (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(name));
        else
            made->ColumnAt(1)->GetValue()->SetNull(true);
        return made;
    }
    void InsertNodes(const std::vector<Row>& rows) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const Row& r : rows)
            ASSERT_TRUE(nodes->InsertRecord(*NodeRecord(r), false));
        ASSERT_TRUE(shop->EndTransaction(true));
    }
    void InsertGroups(const std::vector<int32_t>& ids) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (int32_t id : ids) {
            XiDbRow row(new XiDbRowImp(*groups));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
            ASSERT_TRUE(groups->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }
    // Runs the change in one transaction of the database and lets its
    // notices arrive; false when the change or the transaction fails.
    [[nodiscard]] bool Committed(const std::function<bool()>& change) {
        const bool done = shop->BeginTransaction(false) && change() && shop->EndTransaction(true);
        plat::PumpUntilIdle();
        return done;
    }
    // A change of the records, and the same change on the rows that the
    // expected answer is computed from.
    struct RowChange {
        const char* name;
        std::function<bool()> change;
        std::function<void()> same;
    };
    // A window holding the tree (id 5) of the definition, with the variables
    // in its context, shown (the tree binds and refreshes); null when no
    // tree was made.
    XiCvTreeImp* ShowTree(std::vector<Def> tree,
                          const std::vector<std::pair<const char*, XiValue>>& variables = {}) {
        ShowTreeWindow(kXiTypeTree, std::move(tree), variables);
        return Find<XiCvTreeImp>(window, 5);
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable groups, nodes;
};

// The lines that sqlite3 answers for the statement over the Nodes rows.
inline std::vector<std::string> Sqlite(const std::vector<Row>& rows, const std::string& select) {
    std::string sql = "CREATE TABLE n(id INTEGER, parent INTEGER);";
    for (const Row& r : rows)
        sql += "INSERT INTO n VALUES(" + std::to_string(r.id) + "," + std::to_string(r.parent) + ");";
    sql += select;
    std::vector<std::string> lines;
    FILE* pipe = popen(("/usr/bin/sqlite3 :memory: \"" + sql + "\"").c_str(), "r");
    if (!pipe)
        return lines;
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    pclose(pipe);
    return lines;
}

} // namespace treetest
