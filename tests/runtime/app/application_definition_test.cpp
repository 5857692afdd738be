#include <gtest/gtest.h>

#include <string>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "runtime/app/application.h"
#include "runtime/app/application_settings.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/lib/preferences.h"

namespace {

using dbtest::AddSimple;

using dbtest::Simple;

// The Application definition with the properties these tests give.
XiHandle<XiResCompositePropertyImp> ApplicationSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Application"), 3594);
    AddSimple(*root,
              {{"StartWindow", 3488, kXiKindName},
               {"MinimizeBox", 3069, kXiKindBoolean},
               {"FlagD", 3070, kXiKindBoolean},
               {"FlagE", 3071, kXiKindBoolean}},
              dbtest::kSharedOrdinal);
    auto flags = XiMake<XiResKeywordPropertyImp>(XiString("WindowFlags"), 3728);
    flags->AddKeyword(XiMake<XiResKeywordImp>(XiString("OnlyD"), 3070));
    flags->AddKeyword(XiMake<XiResKeywordImp>(XiString("OnlyE"), 3071));
    flags->AddKeyword(XiMake<XiResKeywordImp>(XiString("Neither"), 3655));
    flags->AddKeyword(XiMake<XiResKeywordImp>(XiString("Other"), 3653));
    flags->SetRepeatable(true);
    root->AddProperty(XiResProperty(flags), 1);
    AddSimple(*root,
              {{"Confirm", 3915, kXiKindBoolean},
               {"NoWatching", 3972, kXiKindBoolean},
               {"ReportOption", 3081, kXiKindBoolean},
               {"OptionWord", 3933, kXiKindInteger},
               {"Unknown", 4999, kXiKindInteger},
               {"NullKey", 3331, kXiKindInteger},
               {"Beep", 3458, kXiKindBoolean},
               {"LimitInput", 3094, kXiKindBoolean}},
              dbtest::kSharedOrdinal);
    auto mode = XiMake<XiResKeywordPropertyImp>(XiString("ImportMode"), 2213);
    mode->AddKeyword(XiMake<XiResKeywordImp>(XiString("Replace"), 2214));
    mode->AddKeyword(XiMake<XiResKeywordImp>(XiString("Wrong"), 2216));
    mode->SetRepeatable(true);
    root->AddProperty(XiResProperty(mode), 1);
    return root;
}

class ApplicationDefinitionTest : public runtimetest::RuntimeTest {
protected:
    // Reads each property of the text; the ids of the properties not taken.
    std::string Read(const char* text) {
        auto reader = dbtest::ReaderOf(text, ApplicationSchema(), XiMake<XiResVariableContextImp>(), errors);
        std::string refused;
        XiString title;
        while (reader->Next())
            if (!application->ReadApplicationProperty(*reader, nullptr, title))
                refused += std::to_string(reader->GetKeywordId()) + " ";
        return refused;
    }
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
};

TEST_F(ApplicationDefinitionTest, TheWindowFlagsKeywordSetsBothFlags) {
    struct Case {
        const char* text;
        bool d, e;
    } cases[] = {
        {"FlagD(TRUE) FlagE(TRUE) WindowFlags(OnlyD)", true, false},
        {"FlagD(TRUE) FlagE(TRUE) WindowFlags(OnlyE)", false, true},
        {"FlagD(TRUE) FlagE(TRUE) WindowFlags(Neither)", false, false},
        {"FlagD(TRUE) FlagE(TRUE) WindowFlags(Other)", true, true}, // any other keyword changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), "");
        EXPECT_EQ(GetApplicationSettings().taskWindowFlags[3], c.d);
        EXPECT_EQ(GetApplicationSettings().taskWindowFlags[4], c.e);
    }
}

TEST_F(ApplicationDefinitionTest, PropertiesThatActWhateverTheirValue) {
    EXPECT_TRUE(application->Watch().IsWatchingFiles());
    application->WatchFile(XiString("."), XiString("watched"));
    EXPECT_EQ(Read("Confirm(FALSE) NoWatching(FALSE) ReportOption(FALSE)"), "");
    EXPECT_EQ(xi_get_pref(58), 2); // false stores 2, not 0
    EXPECT_FALSE(application->Watch().IsWatchingFiles());
    EXPECT_EQ(application->Watch().GetWatchedFileCount(), 0);
    EXPECT_TRUE(application->Definition().GetReportOption());
    EXPECT_EQ(Read("Confirm(TRUE)"), "");
    EXPECT_EQ(xi_get_pref(58), 1);
}

TEST_F(ApplicationDefinitionTest, WindowOptionsStartWindowAndWhatNothingTakes) {
    EXPECT_EQ(Read("MinimizeBox(FALSE) StartWindow(First) StartWindow(Second) OptionWord(7) Unknown(1)"),
              "4999 ");
    EXPECT_EQ(application->Definition().GetWindowOption(4), 0);
    EXPECT_STREQ(application->Definition().GetStartWindowName().c_str(), "Second");
    EXPECT_EQ(application->Definition().GetWindowOption(2), 1);
    EXPECT_EQ(application->Definition().GetOptionWord(), 7);
}

TEST_F(ApplicationDefinitionTest, TheInputSettingsOfFieldsAndCells) {
    EXPECT_EQ(application->Definition().GetNullKey(), 335);
    EXPECT_FALSE(application->Definition().GetBeepOnInvalidInput());
    EXPECT_FALSE(application->Definition().GetLimitInputDefault());
    EXPECT_EQ(Read("NullKey(340) Beep(TRUE) LimitInput(TRUE)"), "");
    EXPECT_EQ(application->Definition().GetNullKey(), 340);
    EXPECT_TRUE(application->Definition().GetBeepOnInvalidInput());
    EXPECT_TRUE(application->Definition().GetLimitInputDefault());
}

TEST_F(ApplicationDefinitionTest, TheImportModeTakesOnlyItsKeywords) {
    EXPECT_EQ(Read("ImportMode(Replace)"), "");
    EXPECT_EQ(GetApplicationSettings().importMode, 2);
    EXPECT_EQ(errors->GetErrorCount(), 0);
    EXPECT_EQ(Read("ImportMode(Wrong)"), "");
    EXPECT_EQ(GetApplicationSettings().importMode, 2);
    EXPECT_EQ(errors->GetErrorCount(), 1); // an invalid value at the property
}

} // namespace
