// The field and variable menu a context builds for the report editors.

#include <string>

#include "core/values/value_type.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/classes/menu.h"

namespace runtimetest {
namespace {

// The items beneath the record as "text:id[children]", children in order.
std::string Tree(const XinMenuItem& item) {
    // The record itself is not printed, and a missing text counts as empty. The number is the
    // item's tag, so the strings below check order, nesting and numbering together.
    std::string out;
    for (int32_t i = 0; i < item.child_count; ++i) {
        const XinMenuItem& child = item.children[i];
        out += std::string(i ? " " : "") + (child.text ? child.text : "") + ":" + std::to_string(child.tag);
        if (child.child_count > 0)
            out += "[" + Tree(child) + "]";
    }
    return out;
}

class FieldMenuTest : public RuntimeTest {
protected:
    XiHandle<XiMenuItemImp> Root() {
        return XiMake<XiMenuItemImp>(XiString("root"), XiString(), 0, true, false, false);
    }
    void AddVariable(XiCvContextImp& context, const char* name, const XiValueType& type) {
        ASSERT_TRUE(context.AddVariable(XiMake<XiResVariableImp>(XiString(name), type), false));
    }
};

TEST_F(FieldMenuTest, LongListsOverflowIntoNestedSubmenus) {
    auto context = XiMake<XiCvContextImp>();
    auto table = MemoryTable("T", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"});
    context->PushRowScope(GroupOf("Row", *table), XiDbView(), XiDbClient(), XiError(), XiResAction());
    AddVariable(*context, "n", XiMake<XiValueTypeImp>(kXiTypeLongInt));
    AddVariable(*context, "list", XiMake<XiValueTypeImp>(kXiTypeArray));
    AddVariable(*context, "thing", XiMake<XiValueTypeImp>(kXiTypeObject));
    auto root = Root();
    int32_t id = 100;
    // With at most 5 entries a level, four fields and a submenu fit. Row takes 100, F1 to F4 take
    // 101 to 104, the submenu 105, and so on to F9 with 111 and n with 112; id ends at the next
    // free number. The array and object variables are left out and use no number.
    ASSERT_TRUE(context->BuildFieldVariableMenu(root, id, 5));
    EXPECT_EQ(Tree(*root->GetRecord()),
              "Row:100[More Fields:105[More Fields:110[F9:111] F5:106 F6:107 F7:108 F8:109] "
              "F1:101 F2:102 F3:103 F4:104] n:112");
    EXPECT_EQ(id, 113);
    // Index 1 is F1, because the overflow submenu stands first although it is numbered after the
    // four fields.
    const XinMenuItem& first = root->GetRecord()->children[0].children[1];
    EXPECT_STREQ(first.help_text, "Row.F1");
}

TEST_F(FieldMenuTest, RowsAndVariablesShareTheTopLevel) {
    auto context = XiMake<XiCvContextImp>();
    auto table = MemoryTable("T", {"Id"});
    for (const char* name : {"A", "B"})
        context->PushRowScope(GroupOf(name, *table), XiDbView(), XiDbClient(), XiError(), XiResAction());
    AddVariable(*context, "v", XiMake<XiValueTypeImp>(kXiTypeLongInt));
    auto root = Root();
    int32_t id = 1;
    ASSERT_TRUE(context->BuildFieldVariableMenu(root, id, 3));
    // Two rows leave one of the three places, which goes to the submenu even for a single
    // variable.
    EXPECT_EQ(Tree(*root->GetRecord()), "More Variables:5[v:6] A:1[Id:2] B:3[Id:4]");

    auto empty = XiMake<XiCvContextImp>();
    AddVariable(*empty, "list", XiMake<XiValueTypeImp>(kXiTypeArray));
    auto nothing = Root();
    id = 1;
    // With nothing to offer, the call fails and leaves both the menu and the counter as they were.
    EXPECT_FALSE(empty->BuildFieldVariableMenu(nothing, id, 3));
    EXPECT_EQ(Tree(*nothing->GetRecord()), "");
    EXPECT_EQ(id, 1);
}

} // namespace
} // namespace runtimetest
