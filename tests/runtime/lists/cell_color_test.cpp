// The cell colour item: what it reads and how far it depends on a change.

#include <gtest/gtest.h>

#include <vector>

#include "core/expr/expr_node.h"
#include "runtime/lists/cell_color.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;

// An expression that answers a fixed dependency.
class FixedDependency : public XiExprImp {
    XI_TYPE_KIND(FixedDependency, XiExprImp)

public:
    // The one number serves as both the dependency reported and the value evaluated to.
    explicit FixedDependency(int32_t answer) : answer_(answer) {}
    int32_t GetTypeCode() const override { return kXiTypeLongInt; }
    void RenderText(XiString& out, const XiExprTextInfo& info) override {
        (void)info;
        out = XiString("fixed");
    }
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override {
        (void)list;
        (void)context;
        (void)lookup;
        return answer_;
    }
    // Equality is identity here, so a clone does not equal its original.
    bool Equals(const XiExpr& other) const override { return other.Get() == this; }
    bool TypeCheck(const XiError& errors) override {
        (void)errors;
        return true;
    }
    void Evaluate(XiValue& out, const XiExprContext& context) override {
        (void)context;
        out = XiValue(answer_);
    }
    bool WriteBinary(const XiHandle<XiResOutputImp>& output) override {
        (void)output;
        return false;
    }
    void Clone(XiExpr& out) const override { out = XiExpr(new FixedDependency(answer_)); }

private:
    int32_t answer_;
};

// A colour item whose value expression the test sets.
class TestColour : public XiCvCellColorImp {
public:
    // The item keeps its condition in the inherited value_, which a test can set only from a
    // derived class.
    void SetValue(const XiExpr& expression) { value_.Set(expression); }
};

// A negative answer gives an empty expression, the way an unset condition or colour looks to the
// item.
XiExpr Fixed(int32_t answer) {
    return answer < 0 ? XiExpr() : XiExpr(new FixedDependency(answer));
}

// The item's answer is the largest of the three: 0 for no dependency, 1 for one through the row, 2
// for a whole one. With 1 for the value, 0 for the first colour and 2 for the second it is 2, and
// unset parts count as 0.
TEST(CellColorTest, TheStrongestDependencyOfTheConditionAndTheColoursWins) {
    const struct {
        const char* name;
        int32_t value, first, second; // -1: not set
        int32_t answer;
    } cases[] = {
        {"the value expression wholly", 2, 0, 0, 2},
        {"the first colour wholly", 0, 2, -1, 2},
        {"the second colour wholly over a row dependency", 1, 0, 2, 2},
        {"a colour through the row", 0, 1, -1, 1},
        {"the second through the row", 0, 0, 1, 1},
        {"colours that do not depend leave the base's answer", 1, 0, 0, 1},
        {"nothing set", -1, -1, -1, 0},
    };
    XiChangedVariableList changed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestColour item;
        item.SetValue(Fixed(c.value));
        item.SetFirstColour(Fixed(c.first));
        item.SetSecondColour(Fixed(c.second));
        // The change list and both contexts can be empty, since FixedDependency looks at none of
        // them.
        EXPECT_EQ(item.DependsOn(changed, XiExprContext(), XiExprContext()), c.answer);
    }
}

TEST(CellColorTest, AnItemWithOnlyABackgroundLeavesTheTextColourUnset) {
    auto errors = XiMake<XiErrorGroupImp>();
    // Only the second colour, the background, is given; the item must not fill in a first colour
    // for it.
    XiResource reader = PropertyReader(Composite(3045, {Int(kXiKwCellSecondColour, 255)}), errors);
    XiCvCellColorImp item(*reader);
    EXPECT_FALSE(item.IsFirstColourSet());
    EXPECT_TRUE(item.IsSecondColourSet());
    // An empty context is enough, as there is no condition to evaluate in it.
    EXPECT_TRUE(item.Applies(XiExprContext())) << "no condition";
    XiResource unknown = PropertyReader(Composite(3045, {Int(3999, 1)}), errors);
    XiCvCellColorImp other(*unknown);
    // Both readers report to the same group, so a count of 1 also shows that the first item was
    // read without an error.
    EXPECT_EQ(errors->GetErrorCount(), 1) << "a property it does not take is reported";
}

} // namespace
