#include <gtest/gtest.h>

#include <string>

#include "core/defs/node.h"
#include "core/message_text.h"
#include "project/project.h"
#include "tests/project/project_test_fixture.h"

namespace {

// The example project that the README runs, read in its script form from
// the sources and in its binary form as the build made it.
class ExampleProjectTest : public ProjectDirTest {
protected:
    ExampleProjectTest() : ProjectDirTest("qn_example_") {}

    XiResProject Open(const char* path, const char* version) {
        return XiResProject(new XiResProjectImp(XiString(path), errors_, XiString(version), XiString(),
                                                XiResVariableContext(), 0, 1, 1));
    }
    // The value text of the child of the keyword, empty when there is none.
    static std::string ChildText(const XiResNodeImp& node, XiResKeywordId id) {
        XiResNode child;
        node.FindChild(child, id);
        if (child.IsEmpty())
            return std::string("<none>");
        XiString text;
        child->GetValueText(text);
        return text.c_str();
    }
};

TEST_F(ExampleProjectTest, HelloReadsInBothFormsWithoutErrors) {
    const struct {
        const char* form;
        const char* path;
    } forms[] = {
        {"script", QN_EXAMPLES_DIR "/hello/hello.qnp"},
        {"binary", QN_HELLO_QNB},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        errors_->Clear();
        // Each form with an empty string table, as the executable opens it:
        // the script definition's keywords are texts of the string resource.
        ClearStringTable();
        XiResProject project = Open(form.path, "0.30");
        ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
        EXPECT_EQ(project->GetResourceCount(), 3);
        EXPECT_EQ(project->GetBinaryFile().IsSet(), std::string(form.form) == "binary");

        XiResource application;
        project->GetResource(application, XiString("Application"), 3594, XiString(), 0);
        ASSERT_TRUE(application.IsSet()) << Messages();
        const XiResNodeImp& root = *application->GetRoot();
        EXPECT_EQ(ChildText(root, 3488), "Hello");
        XiResNode start;
        root.FindChild(start, 3074);
        ASSERT_TRUE(start.IsSet());
        ASSERT_EQ(start->GetChildCount(), 1);
        XiResNode title;
        start->GetChild(title, 0);
        EXPECT_EQ(title->GetKeywordId(), 3284);
        XiString text;
        title->GetValueText(text);
        EXPECT_NE(std::string(text.c_str()).find("Hello started"), std::string::npos) << text.c_str();

        XiResource window;
        project->GetResource(window, XiString("Hello"), 3113, XiString(), 0);
        ASSERT_TRUE(window.IsSet()) << Messages();
        EXPECT_EQ(ChildText(*window->GetRoot(), 3061).find("Hello") != std::string::npos, true);
        EXPECT_EQ(errors_->GetErrorCount(), 0) << Messages();
    }
}

// The executable reads a binary project against unnamed stand-ins of its
// definitions; a message about a property still names it, its resource's
// type, the resource and the file, as the script definition names them.
TEST_F(ExampleProjectTest, MessagesOnABinaryResourceNameItsPropertiesAndTheResource) {
    ClearStringTable();
    XiResProject project(new XiResProjectImp(XiString(QN_HELLO_QNB), errors_, XiString("0.30"), XiString(),
                                             XiResVariableContext(), 0, 0, 0));
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    XiResource window;
    project->GetResource(window, XiString("Hello"), 3113, XiString(), 0);
    ASSERT_TRUE(window.IsSet()) << Messages();
    struct Case {
        XiResKeywordId id;
        const char* message;
    } cases[] = {
        {1513, "Property Top is not valid in Window."},
        {3061, "Property Title is not valid in Window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        errors_->Clear();
        window->Rewind();
        while (window->Next() && window->GetKeywordId() != c.id) {
        }
        ASSERT_EQ(window->GetKeywordId(), c.id);
        window->ReportUnknownProperty();
        ASSERT_EQ(errors_->GetErrorCount(), 1);
        const std::string message = errors_->GetErrorAt(0)->GetMessage().c_str();
        EXPECT_EQ(message.rfind("Error in resource Hello of binary file ", 0), 0u) << message;
        EXPECT_NE(message.find("hello.qnb: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(ExampleProjectTest, AnotherScriptDefinitionVersionIsRefused) {
    XiResProject project = Open(QN_EXAMPLES_DIR "/hello/hello.qnp", "0.31");
    EXPECT_NE(Messages().find("is version '0.30', but version '0.31' is required"), std::string::npos)
        << Messages();
}

} // namespace
