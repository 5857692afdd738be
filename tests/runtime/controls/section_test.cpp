/*
 * Checks that the runtime makers, once registered, are what an interface uses to build its forms
 * and sections. A small window schema lets definition text be read into a resource, the interface
 * is built from that, and the sections are then found by name and asked for their type and
 * visibility. The second case needs no definition and looks only at forms. Both run in a fixture
 * that swaps the makers in and puts the former ones back.
 */
#include "runtime/controls/section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/controls/form.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/windows/interface_test_support.h"

namespace {

using namespace windowstest;
using dbtest::Simple;

// Odd is declared here so that the text can be read; the one error the test expects is then about
// a property that the section itself does not know.
XiHandle<XiResCompositePropertyImp> WindowSchema() {
    auto section = dbtest::Group("Section", kXiKwSection);
    section->AddProperty(Simple("Name", kXiKwSectionName, kXiKindName), 0);
    section->AddProperty(Simple("Number", kXiKwSectionNumber, kXiKindInteger), 0);
    section->AddProperty(Simple("Odd", 4322, kXiKindLong), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Window"), -1);
    root->AddProperty(XiResProperty(section), 0);
    return root;
}

class RuntimeControlsTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // The setters answer the maker they replace, which TearDown sets again; without that the
        // runtime makers would stay in place for later tests.
        formBefore = SetFormMaker(nullptr);
        sectionBefore = SetSectionMaker(nullptr);
        RegisterRuntimeControlMakers();
    }
    void TearDown() override {
        SetFormMaker(formBefore);
        SetSectionMaker(sectionBefore);
        InterfaceTest::TearDown();
    }
    XiCvFormMaker formBefore = nullptr;
    XiCvSectionMaker sectionBefore = nullptr;
    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>();
};

TEST_F(RuntimeControlsTest, AWindowDefinitionsSectionsAreRuntimeSectionsOfWhichTheFirstOfANumberShows) {
    XiResource reader =
        dbtest::ReaderOf("Section{Name(Top) Number(1)} Section{Name(Bottom) Number(1) Odd(2)} "
                         "Section{Name(Side) Number(2)}",
                         WindowSchema(), definitions, readErrors);
    auto itf = XiMake<XiCvInterfaceImp>(*reader, nullptr);
    ASSERT_EQ(itf->GetSectionCount(), 3);
    EXPECT_EQ(readErrors->GetErrorCount(), 1) << "the unknown property of a section is reported";
    std::vector<std::string> shown;
    // The names are written in lower case although the definition capitalises them, so the lookup
    // has to ignore case.
    for (const char* name : {"top", "bottom", "side"}) {
        XiHandle<XiCvSectionBase> section;
        itf->FindSection(section, XiString(name));
        ASSERT_TRUE(section.IsSet()) << name;
        EXPECT_TRUE(section->IsKindOf(XiCvSectionImp::StaticTypeId()));
        if (section->IsVisible())
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"top", "side"}));
    // Top and Bottom share number 1, so showing Bottom has to hide Top.
    EXPECT_TRUE(itf->ShowSection(XiString("Bottom")));
    XiHandle<XiCvSectionBase> top;
    itf->FindSection(top, XiString("Top"));
    EXPECT_FALSE(top->IsVisible());
}

TEST_F(RuntimeControlsTest, TheInterfacesFormsAreRuntimeFormsTheDefaultFormToo) {
    auto itf = XiMake<XiCvInterfaceImp>();
    XiHandle<XiFormImp> form;
    itf->CreateForm(form);
    ASSERT_TRUE(form.IsSet());
    EXPECT_TRUE(form->IsKindOf(XiCvFormImp::StaticTypeId()));
    EXPECT_EQ(form->GetChildCount(), 0) << "made empty";
    itf->AddDefaultForm();
    ASSERT_NE(itf->GetDefaultForm(), nullptr);
    EXPECT_TRUE(itf->GetDefaultForm()->IsKindOf(XiCvFormImp::StaticTypeId()));
}

} // namespace
