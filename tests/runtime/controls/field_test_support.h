#pragma once

// Windows of runtime fields over a record of a newer-file-database table
// in a temporary folder. Field expressions may be script text (Code),
// read as project files read them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/rules/validation/validation_kinds.h"
#include "db/views/domain_reader.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/form.h"
#include "runtime/controls/query_field.h"
#include "script/reader/text_source_value.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/lib/xi_obj.h"
#include "xi/text/field.h"
#include "xin/services/scroll_clipboard.h"

namespace fieldtest {

using namespace shown;

// An expression property given as script text.
inline Prop Code(XiResKeywordId id, const char* text) {
    return Prop{id, Name{std::string("\x01") + text}};
}

// As the windows' own property writer, with Code texts parsed.
inline void AddProp(XiResNodeBuilder& builder, const Prop& p) {
    const auto* name = std::get_if<Name>(&p.value);
    if (!name || name->text.empty() || name->text[0] != '\x01') {
        if (!p.composite) {
            Add(builder, p);
            return;
        }
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindComposite));
        for (const Prop& child : p.children)
            AddProp(builder, child);
        ASSERT_TRUE(builder.EndComposite(p.id));
        return;
    }
    XiExpr parsed;
    XiResTextSource source(XiError(XiMake<XiErrorGroupImp>()), XiString(name->text.c_str() + 1),
                           XiMake<XiResScopeImp>());
    source.ParseValue(parsed);
    ASSERT_TRUE(parsed.IsSet()) << name->text.c_str() + 1;
    ASSERT_TRUE(builder.AddProperty(p.id, kXiKindExpression));
    ASSERT_TRUE(builder.SetExpression(parsed));
}

// The texts of the field's messages, showing their arguments.
class FieldIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 3009:
            return XiString("Yours %s, now %s");
        case 3010:
            return XiString("Take");
        case 3011:
            return XiString("Keep");
        case 3298:
            return XiString("3298 %s %s");
        case 626:
            return XiString("626 %s %s");
        case 3241:
            return XiString("3241");
        case 3079:
            return XiString("3079");
        case 2115:
            return XiString("2115 %s");
        default:
            return XiString();
        }
    }
};

// A Shop database with the domain Money, whose two colour rules both hold
// above 100, and a table Items of every field kind the tests bind.
class FieldWindowTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        XiStringTableAppend(new FieldIds);
        // Templates and pictures, once for the program: the kinds register
        // into lists that only grow.
        static const bool validation = (XiDbRegisterValidationKinds(), true);
        (void)validation;
        XiDbInstallViewReaders();
        RegisterKFS2Database(kXiDbTypeFile);
        dir = std::filesystem::temp_directory_path() / ("runtime_fields_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        shop = runtimetest::NewFileDatabase(
            *application,
            "Name( Shop ) Version( \"1.0\" ) "
            "Domain { Name( Money ) DataType( LongInt ) "
            "  Color { If( Money > 100 ) Text( 255 ) Back( 65280 ) } "
            "  Color { If( Money > 10 ) Text( 128 ) Back( 16711680 ) } } "
            "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( FALSE ) } "
            "Field { Name( Qty ) DataType( LongInt ) } "
            "Field { Name( Price ) Domain( Money ) AllowNull( TRUE ) } "
            "Field { Name( Note ) DataType( VarString ) Length( 30 ) AllowNull( TRUE ) } "
            "Key { Part( Id ) } }",
            Schema(), dir / "shop", dbErrors);
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AddDatabase(shop);
        shop->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        application->GetRootContext()->CloseDatabases();
        ShownControlsTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    static XiHandle<XiResCompositePropertyImp> Schema() {
        auto root = fileengtest::FileDatabaseSchema();
        auto domain = dbtest::Group("Domain", 2039);
        domain->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
        domain->AddProperty(dbtest::Keywords("DataType", 2012, {{"LongInt", 2002}, {"VarString", 2009}}), 0);
        domain->AddProperty(dbtest::Simple("Number", 2081, kXiKindInteger), 0);
        auto color = dbtest::Group("Color", 2233);
        color->AddProperty(dbtest::Simple("If", 2234, kXiKindExpression), 0);
        color->AddProperty(dbtest::Simple("Text", 2235, kXiKindExpression), 0);
        color->AddProperty(dbtest::Simple("Back", 2236, kXiKindExpression), 0);
        domain->AddProperty(XiResProperty(color.Get()), 0);
        root->AddProperty(XiResProperty(domain.Get()), 0);
        return root;
    }
    // A window of the controls over the record Shown of Items, with the
    // variables; shown unless show is false; opened by the action when one
    // is given.
    XiHandle<XiCvWindowImp> OpenOver(const std::vector<Prop>& controls,
                                     const std::vector<std::pair<const char*, XiValue>>& variables = {},
                                     bool show = true, const XiResAction& opener = XiResAction()) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Definition"), -1));
        for (const Prop& p : controls)
            AddProp(builder, p);
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
        auto window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), opener,
                                            XiResAction());
        group = runtimetest::GroupOf("Shown", *items);
        window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        // A window's own row scopes are read with its definition, before
        // the controls hear that it is built: told again with this one.
        window->GetCvInterface().AnnounceWindowBuilt();
        for (const auto& [variable, value] : variables)
            AddVariable(window->GetContext(), variable, value);
        if (show) {
            EXPECT_TRUE(window->Show());
        }
        return window;
    }
    // The column of the shown record.
    XiValue Column(const char* name) const {
        return group->AccessRowAt(0)->GetRow()->FindColumn(XiString(name))->GetValue();
    }
    static XiColor Background(XiCvFieldImp& field) {
        return XiColor(static_cast<XiFieldData*>(field.GetCObject()->data)->stx->back_color);
    }
    static XiColor Foreground(XiCvFieldImp& field) {
        return XiColor(static_cast<XiFieldData*>(field.GetCObject()->data)->stx->fore_color);
    }
    static std::string Shown(const XiCvFieldImp& field) {
        XiString text;
        field.GetText(text);
        return text.c_str();
    }
    // The user types the text: shown and marked changed.
    static void Type(XiCvFieldImp& field, const char* text) {
        field.XiResFieldImp::SetText(XiString(text));
        field.OnChange(XiHandle<XiControlImp>(&field));
    }
    static bool Leave(XiCvFieldImp& field, int32_t code = 0) {
        XiFocusEvent record;
        record.control = XiHandle<XiControlImp>(&field);
        record.argument = code;
        return field.OnLoseFocus(record);
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable items;
    XiDbRowGroup group;
};

} // namespace fieldtest
