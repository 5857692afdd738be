/*
 * Checks that sections sharing a number act as alternatives of which one is visible, and that
 * sections are read only while a section maker is installed. MakeSection stands in for the real
 * maker: it ignores the definition and takes name and number from the front of the global pending
 * list, so a test fills that list before reading. The fixture restores the previous maker and
 * empties the list, since both outlive the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/windows/interface.h"
#include "tests/runtime/windows/interface_test_support.h"

namespace {

using namespace windowstest;

// Sections made in the order the test names them.
std::vector<std::pair<const char*, int32_t>> pending;

XiCvSectionBase* MakeSection(XiResourceImp&, XiCvInterfaceImp&) {
    // A null result tells the caller that there is no section to make.
    if (pending.empty())
        return nullptr;
    auto* section = new XiCvSectionBase;
    section->SetSectionName(XiString(pending.front().first));
    section->SetSectionNumber(pending.front().second);
    pending.erase(pending.begin());
    return section;
}

class InterfaceSectionsTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        previous = SetSectionMaker(&MakeSection);
    }
    void TearDown() override {
        SetSectionMaker(previous);
        pending.clear();
        InterfaceTest::TearDown();
    }
    // Which sections show, in definition order.
    static std::string Shown(XiCvInterfaceImp& itf) {
        std::string out;
        for (const char* name : {"A", "B", "C"}) {
            XiHandle<XiCvSectionBase> section;
            itf.FindSection(section, XiString(name));
            // A section that is not found leaves the handle empty and is skipped, so tests may
            // define fewer than three.
            if (section.IsSet() && section->IsVisible())
                out += name;
        }
        return out;
    }
    XiCvSectionMaker previous = nullptr;
};

TEST_F(InterfaceSectionsTest, SectionsOfOneNumberAreAlternativesOfWhichOneShows) {
    auto itf = XiMake<TestInterface>();
    pending = {{"A", 1}, {"B", 1}, {"C", 2}};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Read(*itf, kXiKwSection, kXiKindComposite, errors));
    ASSERT_EQ(itf->GetSectionCount(), 3);
    EXPECT_EQ(Shown(*itf), "AC") << "a later section of a number starts hidden";

    struct Step {
        const char* name;
        bool answer;
        const char* shown;
    };
    // The steps build on one another: each starts from what the one before left visible. Showing
    // "b" hides A, which has the same number 1, while C with number 2 stays, hence "BC".
    const Step steps[] = {
        {"b", true, "BC"},                        // found whatever the case; its alternative hides
        {"B", true, "BC"},                        // the shown one stays shown
        {"none", false, "BC"},                    // nothing changes
        {"a", true, "AC"},     {"C", true, "AC"}, // alone in its number
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(itf->ShowSection(XiString(step.name)), step.answer);
        EXPECT_EQ(Shown(*itf), step.shown);
    }
}

TEST_F(InterfaceSectionsTest, WithoutAMakerASectionIsNotTheInterfacesToRead) {
    // TearDown puts the earlier maker back, so the null does not outlast this test.
    SetSectionMaker(nullptr);
    auto itf = XiMake<TestInterface>();
    EXPECT_FALSE(Read(*itf, kXiKwSection, kXiKindComposite, errors));
    EXPECT_EQ(itf->GetSectionCount(), 0);
}

} // namespace
