// The self-drawn tree's test fixtures: a tree of a definition shown in a
// window of the offscreen main frame, alone or over the file database of
// the first generation's fixture, and the helpers its tests share.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "runtime/trees/tree_v2.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "xi/classes/window.h"

namespace treev2test {

using namespace treetest;

inline XiExpr Constant(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}
inline Def Expanded(bool on = true) {
    return DExpr(3609, Constant(XiValue(on)));
}

// Message texts that show their id.
class V2Ids : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {729, "729"}, {3094, "3094"}, {3130, "3130"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

inline XiCvTreeScriptNodeV2Imp* NodeChild(XiCvTreeScriptNodeV2Imp& node, int32_t index) {
    return node.ChildPointer(index);
}
inline XiHandle<XiCvTreeDisplayNodeImp> Row(XiCvTreeV2Imp& tree, int32_t row) {
    XiHandle<XiCvTreeDisplayNodeImp> out;
    tree.GetDisplayRow(out, row);
    return out;
}
inline std::string TextOf(const XiCvTreeDisplayNodeImp& row) {
    return row.FindText() ? row.FindText()->GetText().c_str() : "";
}

class SelfDrawnTreeTest : public TreeWindowTest {
protected:
    void SetUp() override {
        TreeWindowTest::SetUp();
        XiStringTableAppend(new V2Ids);
        RegisterRuntimeTreeV2();
    }
    void TearDown() override {
        CloseWindow();
        TreeWindowTest::TearDown();
    }
    // A window holding the tree (id 5, 300 x 400 pixels) of the definition,
    // shown (the tree binds and refreshes); null when no tree was made.
    XiCvTreeV2Imp* ShowTree(std::vector<Def> tree, XiResKeywordId type = kXiTypeTreeV2,
                            const std::vector<std::pair<const char*, XiValue>>& variables = {}) {
        ShowTreeWindow(type, std::move(tree), variables);
        return Find<XiCvTreeV2Imp>(window, 5);
    }
};

// The same window over the file database of the first generation's fixture.
class SelfDrawnDatabaseTest : public TreeV1Test {
protected:
    void SetUp() override {
        TreeV1Test::SetUp();
        XiStringTableAppend(new V2Ids);
        RegisterRuntimeTreeV2();
    }
    XiCvTreeV2Imp* ShowV2(std::vector<Def> tree) {
        ShowTreeWindow(kXiTypeTreeV2, std::move(tree), {});
        return Find<XiCvTreeV2Imp>(window, 5);
    }
};

} // namespace treev2test
