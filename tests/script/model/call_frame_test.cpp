#include <gtest/gtest.h>

#include <functional>

#include "script/model/class_def.h"
#include "script/model/user_function_call.h"

// The type a method's "this" takes for a call: a frame serves its last one
// again only where no one could tell it from a new one.

namespace {

TEST(CallFrameTest, ThisTypeServesAgainOnlyWhileNothingElseHoldsOrChangedIt) {
    const XiResClassDef a = XiMake<XiResClassDefImp>(XiString("A"));
    const XiResClassDef b = XiMake<XiResClassDefImp>(XiString("B"));
    const struct {
        const char* name;
        // Done with the type of the first call before the second call; true
        // when the second call must get a new type.
        std::function<bool(const XiValueType& first, XiValueType& kept)> between;
        XiResClassDefImp* secondClass;
    } rows[] = {
        {"NothingHappened", [](const XiValueType&, XiValueType&) { return false; }, a.Get()},
        {"SomeoneKeptIt",
         [](const XiValueType& first, XiValueType& kept) {
             kept = first;
             return true;
         },
         a.Get()},
        {"SomeoneHeldItForAWhile",
         [](const XiValueType& first, XiValueType&) {
             XiValueType held = first;
             return false;
         },
         a.Get()},
        {"ItWasNamed",
         [](const XiValueType& first, XiValueType&) {
             first->SetName(XiString("T"));
             return true;
         },
         a.Get()},
        {"ItsDecimalsChanged",
         [](const XiValueType& first, XiValueType&) {
             first->SetDecimals(2);
             return true;
         },
         a.Get()},
        {"ItsWidthWasSet",
         [](const XiValueType& first, XiValueType&) {
             first->SetDisplayWidth(12);
             return true;
         },
         a.Get()},
        {"ItWasGivenAnotherClass",
         [&](const XiValueType& first, XiValueType&) {
             first->SetClassDef(b);
             return true;
         },
         a.Get()},
        {"AnotherClassCalls", [](const XiValueType&, XiValueType&) { return true; }, b.Get()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XiResCallFrame frame;
        const XiValueTypeImp* first = frame.ThisType(a.Get()).Get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetTypeCode(), kXiTypeObject);
        EXPECT_EQ(first->GetClassDefPointer(), a.Get());
        XiValueType kept;
        const bool renewed = row.between(XiValueType(const_cast<XiValueTypeImp*>(first)), kept);
        const XiValueType& second = frame.ThisType(row.secondClass);
        EXPECT_EQ(second.Get() != first, renewed);
        // Whatever was given is a plain Object type of the calling class.
        EXPECT_EQ(second->GetClassDefPointer(), row.secondClass);
        EXPECT_EQ(second->GetName().GetLength(), 0);
        EXPECT_EQ(second->GetDecimals(), 0);
        EXPECT_FALSE(second->HasExplicitWidth());
        if (kept.IsSet()) {
            EXPECT_EQ(kept->GetClassDefPointer(), a.Get()); // the kept one is left alone
        }
    }
}

} // namespace
