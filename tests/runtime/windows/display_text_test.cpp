/*
 * Checks that a value's display text goes through the domain formatter when its domain has a
 * validation definition, and is the plain text otherwise. A marking formatter puts angle brackets
 * around what it handles, so 1234 turns into <1234> and the path taken can be read from the text.
 * Both FormatValueText and XiCvValueDisplayText must agree on each case.
 */
#include "runtime/windows/display_text.h"

#include <gtest/gtest.h>

#include "db/core/domain.h"

namespace {

// A validation definition of no kind in particular: the formatter decides.
class AnyRules : public XiImp {
    XI_TYPE_OWN(AnyRules)
};

// A domain formatter that marks what it formatted, standing in for the
// validation layer's rules.
void MarkFormatter(XiString& out, const XiHandle<XiImp>&, const XiHandle<XiValueImp>& value) {
    XiString plain;
    XiValue(value).AsString(plain);
    out = XiString((std::string("<") + plain.c_str() + ">").c_str());
}

class DisplayTextTest : public ::testing::Test {
protected:
    // The formatter is shared by the whole process, so it is removed again after each test.
    void SetUp() override { XiDbDomainImp::SetFormatter(&MarkFormatter); }
    void TearDown() override { XiDbDomainImp::SetFormatter(nullptr); }
};

TEST_F(DisplayTextTest, ADomainValueShowsThroughItsValidationAnyOtherAsItsPlainText) {
    auto withRules = XiMake<XiDbDomainImp>(XiString("Amount"), kXiTypeLongInt, 0);
    withRules->SetValidateDef(XiMake<AnyRules>());
    auto withoutRules = XiMake<XiDbDomainImp>(XiString("Count"), kXiTypeLongInt, 0);

    XiValue plain(int32_t{1234});
    XiValue ruled{XiHandle<XiValueTypeImp>(withRules)};
    (void)ruled->AssignFrom(plain);
    XiValue unruled{XiHandle<XiValueTypeImp>(withoutRules)};
    (void)unruled->AssignFrom(plain);

    struct Case {
        const char* name;
        XiValue value;
        const char* text;
    } cases[] = {
        {"plain LongInt", plain, "1234"},
        {"domain with validation", ruled, "<1234>"},
        {"domain without validation", unruled, "1234"},
        {"no value", XiValue(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so the case without a value also proves that old text is cleared.
        XiString out("stale");
        EXPECT_STREQ(FormatValueText(out, c.value).c_str(), c.text);
        XiString again;
        EXPECT_STREQ(XiCvValueDisplayText(again, c.value).c_str(), c.text);
    }
}

} // namespace
