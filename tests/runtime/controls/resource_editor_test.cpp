// The resource editor control over a real source file in a temporary
// folder: views of one buffer kept in step, the window title, saving,
// context help, what completion offers at the caret and what a pick
// inserts, and the editor built without a resource to edit.
#include "runtime/controls/resource_editor.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "project/edit/resource_info.h"
#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiMake<XiResPropertyImp>(XiString(name), id, kind);
}

// Root { Window { Title Width Visible Close Panel Secret Name } }: Width and
// Visible occur once, Panel repeats, Secret is hidden, Name is required.
struct EditorSchema {
    // The schema's help, repeat, hidden and required flags drive the expected lists and keywords
    // in the tests below, and properties are offered in the order they are added here. Moving or
    // reflagging one changes what the completion and help cases must expect.
    EditorSchema() {
        root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
        window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
        window->SetRepeatable(true);
        // This text is the help keyword of the composite: the caret on Window gives "WindowTopic".
        // Panel is given none, so help falls back to its name, "Panel".
        window->SetText32(XiString("WindowTopic"));
        window->AddProperty(Simple("Title", 101, kXiKindString), 0);
        window->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
        window->AddProperty(Simple("Visible", 104, kXiKindBoolean), 0);
        window->AddProperty(Simple("Close", 105, kXiKindNone), 0);
        panel = XiMake<XiResCompositePropertyImp>(XiString("Panel"), 103);
        panel->SetRepeatable(true);
        // A second Width with the same id 102 as the one in Window, but a separate object. The
        // help cases rely on the pair: Width inside Window answers "Width", while Width inside
        // Panel answers "Panel", so the answer must come from where the property stands and not
        // from its id.
        panel->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
        window->AddProperty(XiResProperty(panel), 0);
        XiResProperty secret = Simple("Secret", 106, kXiKindString);
        // Hidden keeps Secret out of both completion lists, the plain names and the marked ones.
        secret->SetHidden(true);
        window->AddProperty(secret, 0);
        XiResProperty name = Simple("Name", 107, kXiKindString);
        // Required moves Name from the plain list to the marked one, so an empty Window body
        // offers five names and marks "Name".
        name->SetRequired(true);
        window->AddProperty(name, 0);
        root->AddProperty(XiResProperty(window), 0);
        // An action at the top level, with the list property that takes
        // the action's own topic.
        auto action = XiMake<XiResCompositePropertyImp>(XiString("CloseAction"), 110);
        action->SetRepeatable(true);
        action->AddProperty(Simple("Target", 111, kXiKindString), 0);
        action->AddProperty(Simple("ListId", 112, kXiKindInteger), 0);
        root->AddProperty(XiResProperty(action), 0);
    }
    XiHandle<XiResCompositePropertyImp> root, window, panel;
};

// A test calls Edit first, then UseProject if it needs project-relative labels, and only then
// OpenEditors. An editor opened while no resource file is set is empty and read-only.
class ResourceEditorTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process reuse the name, which works because TearDown removes
        // the folder.
        dir = std::filesystem::temp_directory_path() / ("qn_res_editor_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "src");
        files = XiMake<XiResFileListImp>(nullptr);
    }
    // The order matters: the windows go first, while the buffer their editors show still exists,
    // then the application's references to the file and project, then the resource itself. The
    // file list must outlive the Detach that is handed it, and the base TearDown comes after the
    // last use of the application.
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        application->EditInPlace().SetResourceFile(XiHandle<XiResFileImp>());
        application->EditInPlace().SetResourceProject(XiHandle<XiResProjectImp>());
        // Unset when a test never called Edit, or when it has already detached and reset the
        // resource itself.
        if (info.IsSet())
            info->Detach(files.Get());
        info.Reset();
        files.Reset();
        ShownControlsTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Writes the text as src/a.qns and makes it the resource to edit.
    void Edit(const std::string& text) {
        path = (dir / "src" / "a.qns").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement.
        // Load below therefore reads the complete text.
        std::ofstream(path) << text;
        // This replaces the handle without detaching an earlier resource, so a test that edits
        // several texts has to call EndEditing between them.
        info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(schema.root),
                                            XiString(path.c_str()), files.Get());
        info->Load(files.Get(), false);
        application->EditInPlace().SetResourceFile(info->GetMainFile());
        application->EditInPlace().SetResourceName(XiString("Res"));
    }
    // Closes the editors' windows and lets go of the resource Edit made, so
    // that a further case can Edit again.
    void EndEditing(XiHandle<XiCvWindowImp>& window) {
        // The same order as in TearDown, but the file list stays for the next Edit. The window
        // comes in by reference so that the caller's own handle is cleared as well and does not
        // keep the closed window alive.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        window.Reset();
        application->EditInPlace().SetResourceFile(XiHandle<XiResFileImp>());
        info->Detach(files.Get());
        info.Reset();
    }
    // A project in the temporary folder that knows the resource "Res".
    void UseProject() {
        auto project = XiMake<XiResProjectImp>(XiString((dir / "app.qnx").c_str()), XiError(errors),
                                               XiString(), XiString(), XiString(), XiString());
        project->GetRootSchema()->AddProperty(XiResProperty(schema.window), 0);
        // The path is relative to the project's folder, which is why the label later reads
        // "src/a.qns" and not the whole path. A failure here returns from UseProject only: the
        // test is marked as failed but goes on without a project.
        ASSERT_TRUE(project->AddResource(XiString("Res"), XiString("src/a.qns"), XiString("Window"), 0,
                                         XiString(), XiString()));
        application->EditInPlace().SetResourceProject(project);
    }
    // Gives the controls the ids 100, 101 and so on, which is how Editor finds the i-th one. The
    // window gets a "res_name" variable holding "-", a value that an updated title is bound to
    // replace.
    XiHandle<XiCvWindowImp> OpenEditors(int count, std::vector<Prop> properties = {}) {
        std::vector<Prop> controls;
        for (int i = 0; i < count; ++i)
            controls.push_back(Control(kXiTypeResourceEditor, 100 + i, properties));
        return Open(controls, {{"res_name", XiValue(XiString("-"))}});
    }
    static XiCvResourceEditorImp& Editor(const XiHandle<XiCvWindowImp>& window, int i = 0) {
        auto* editor = Find<XiCvResourceEditorImp>(window, 100 + i);
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // Valid between Edit and the Detach of the resource. Ask again after DiscardChanges instead of
    // keeping the reference, because reverting gives the file a fresh buffer.
    XiResEditBufferImp& Buffer() { return *info->GetMainFile()->GetEditBuffer(); }
    std::string Text() {
        XiResEditBufferImp& buffer = Buffer();
        // The range is an array the caller has to free with delete[]. The string is built up to
        // the terminating zero.
        char* range = buffer.GetRange(0, buffer.GetLength());
        std::string text(range);
        delete[] range;
        return text;
    }
    // The text with '|' taken out; the caret goes there.
    static int32_t CaretOf(std::string& text) {
        // Changes the caller's string in place, so the offset fits the text without the mark. For
        // "Window {\n  Visible( | )\n}\n" the first line takes 9 characters and "  Visible( "
        // another 11, which gives 20. Without a mark the text stays as it is and the answer is -1.
        const size_t at = text.find('|');
        if (at == std::string::npos)
            return -1;
        text.erase(at, 1);
        return static_cast<int32_t>(at);
    }

    std::filesystem::path dir;
    std::string path;
    EditorSchema schema;
    XiHandle<XiResFileListImp> files;
    XiHandle<XiResResourceInfoImp> info;
};

// Only a change strictly before the caret shifts it: 4 characters inserted at 3 take it from 10 to
// 14, inserted at 10 they leave it. A deletion that covers the caret pulls it to the deletion's
// start, so 10 characters deleted at 5 give 5. A selection moves along with a change wholly before
// it and is dropped by one that touches its inside.
TEST_F(ResourceEditorTest, AnEditThroughAnotherViewKeepsCaretAndSelectionInStep) {
    struct Case {
        const char* name;
        int32_t caret, selStart, selEnd; // -1: no selection
        int32_t position, inserted, deleted;
        int32_t wantCaret, wantStart, wantEnd;
    } cases[] = {
        {"an insertion before the caret", 10, -1, -1, 3, 4, 0, 14, -1, -1},
        {"an insertion at the caret", 10, -1, -1, 10, 4, 0, 10, -1, -1},
        {"an insertion after the caret", 10, -1, -1, 12, 4, 0, 10, -1, -1},
        {"a deletion covering the caret", 10, -1, -1, 5, 0, 10, 5, -1, -1},
        {"a deletion before the caret", 10, -1, -1, 2, 0, 3, 7, -1, -1},
        {"a deletion at the caret", 10, -1, -1, 10, 0, 3, 10, -1, -1},
        {"a selection after a deletion", 20, 14, 20, 2, 0, 3, 17, 11, 17},
        {"a deletion overlapping the selection", 20, 14, 20, 12, 0, 4, 16, -1, -1},
        {"an insertion before the selection", 20, 14, 20, 2, 3, 0, 23, 17, 23},
        {"an insertion inside the selection", 20, 14, 20, 16, 3, 0, 23, -1, -1},
    };
    Edit("Window {\n  Title( \"abc\" )\n  Width( 5 )\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(2);
    XiCvResourceEditorImp& mine = Editor(window, 0);
    XiResEditBufferImp& buffer = Buffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mine.SetCaret(c.caret);
        // The cases without a selection come first in the table, so none of them sees one left by
        // an earlier case. In the others the caret stands at the selection's end, 20, and has to
        // move even when the selection is dropped: deleting 4 at 12 gives caret 16 and no
        // selection.
        if (c.selStart != -1) {
            mine.View().anchor = -1;
            mine.View().Select(nullptr, c.selStart, c.selEnd, -1);
        }
        // The other view's edit, as the buffer tells its clients of it.
        buffer.NotifyClients(1, c.position, c.inserted, c.deleted);
        EXPECT_EQ(mine.View().caret_offset, c.wantCaret);
        EXPECT_EQ(mine.View().sel_start, c.wantStart);
        EXPECT_EQ(mine.View().sel_end, c.wantEnd);
    }
}

TEST_F(ResourceEditorTest, ANodeChangeWrittenIntoTheTextMovesTheOtherViewsCaret) {
    // A hierarchical view changes the nodes; the buffer writes the change
    // into the text and tells every view.
    Edit("Window {\n  Title( \"abc\" )\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    // The brace stands at offset 26, after 9 characters of "Window {" and 17 of the Title line,
    // each with its line feed. Once Title is gone it stands at 9, and the caret has to follow it
    // there.
    const int32_t caret = static_cast<int32_t>(Text().find("}"));
    editor.SetCaret(caret);
    XiResNodeImp* windowNode = info->GetNode()->ChildAt(0);
    XiResNode title;
    windowNode->GetChild(title, 0);
    // Removing the node takes the property's whole line out of the text, with its indentation and
    // line feed, so no blank line is left behind.
    ASSERT_TRUE(windowNode->RemoveChild(title));
    EXPECT_EQ(Text(), "Window {\n}\n");
    EXPECT_EQ(editor.View().caret_offset, static_cast<int32_t>(Text().find("}")));
}

TEST_F(ResourceEditorTest, TheTitleShowsLabelResourceAndModifiedMark) {
    Edit("Window {\n}\n");
    // The project supplies both the relative path and the resource name in the title. It is set
    // before the editor is built, so the very first title already shows them.
    UseProject();
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    EXPECT_EQ(editor.GetFileLabel(), "src/a.qns");
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "res_name")), "src/a.qns - Res");

    // Typing marks the buffer modified; the title follows at once.
    editor.SetCaret(0);
    XiKeyEvent key{'x'};
    (void)editor.OnChar(XiHandle<XiControlImp>(&editor), key);
    EXPECT_TRUE(Buffer().IsModified());
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "res_name")), "src/a.qns - Res *");

    ASSERT_TRUE(editor.SaveToFile());
    EXPECT_FALSE(Buffer().IsModified());
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "res_name")), "src/a.qns - Res");
    std::stringstream onDisk;
    onDisk << std::ifstream(path).rdbuf();
    EXPECT_EQ(onDisk.str(), "xWindow {\n}\n");
}

TEST_F(ResourceEditorTest, WithoutATitleVariableOrOutsideTheProjectTheTitleIsLeftAlone) {
    Edit("Window {\n}\n");
    XiHandle<XiCvWindowImp> window = Open({Control(kXiTypeResourceEditor, 100, {})}, {});
    XiCvResourceEditorImp& editor = Editor(window);
    editor.UpdateTitle(); // no variable: nothing to write, nothing breaks
    EXPECT_EQ(editor.GetFileLabel(), path.c_str()) << "no project: the whole path";
    // Edit did set the name "Res" for in-place editing, yet without a project the editor answers
    // with an empty name.
    EXPECT_TRUE(editor.GetResourceName().IsEmpty());
}

TEST_F(ResourceEditorTest, AFailedSaveAnswersFalseAndShowsItsErrors) {
    Edit("Window {\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    XiKeyEvent key{'x'};
    // The buffer has to be modified for this test, because saving an unmodified one succeeds
    // without touching the disk.
    editor.SetCaret(0);
    (void)editor.OnChar(XiHandle<XiControlImp>(&editor), key);
    std::filesystem::remove_all(dir / "src"); // nowhere to write to
    const size_t before = Messages().size();
    EXPECT_FALSE(editor.SaveToFile());
    EXPECT_TRUE(Buffer().IsModified()) << "the edits are kept";
    // Stops the test here on failure, since back() below needs at least one message. The count is
    // compared with the one from before the save, so earlier messages do not pass for this one.
    ASSERT_GT(Messages().size(), before) << "the collected errors were shown";
    // A recorded message begins with its number and a blank. Comparing the blank too keeps a
    // longer number that starts with the same digits from matching.
    EXPECT_EQ(Messages().back().substr(0, 4), "106 ");
}

// Taking the resource out of the project closes the window of the editor
// that shows it, without the question about the unsaved edit, and writes
// nothing. An editor still held when its window goes keeps working without
// the window's objects, which are freed by then.
TEST_F(ResourceEditorTest, TakingTheResourceOutClosesItsEditorsWindowWithoutAsking) {
    Edit("Window {\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    // This handle keeps the editor alive past its window, which is what the last part of the test
    // needs.
    XiHandle<XiCvResourceEditorImp> editor(&Editor(window));
    XiKeyEvent key{'x'};
    editor->SetCaret(0);
    (void)editor->OnChar(XiHandle<XiControlImp>(editor.Get()), key);
    ASSERT_TRUE(Buffer().IsModified());
    const size_t questions = asked.size();
    // Detaching closes the window by itself; the test never asks it to close. The handle is reset
    // right after, so that TearDown does not detach a second time.
    info->Detach(files.Get());
    info.Reset();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(asked.size(), questions);
    std::stringstream onDisk;
    onDisk << std::ifstream(path).rdbuf();
    EXPECT_EQ(onDisk.str(), "Window {\n}\n");
    EXPECT_FALSE(editor->IsCreated());
    // The editor gets a new, empty buffer in place of the shared one, hence the length of exactly
    // 1 after one letter is appended.
    editor->NewBuffer();
    editor->AppendText(XiString("y"));
    EXPECT_EQ(editor->GetBuffer()->GetLength(), 1);
    editor.Reset(); // its destructor lets go of the shared buffer without its window
}

TEST_F(ResourceEditorTest, SavingAnUnmodifiedBufferWritesNothing) {
    Edit("Window {\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    // With the file gone, a write of any kind would show as the file coming back, even one with
    // the same content.
    std::filesystem::remove(path);
    EXPECT_TRUE(Editor(window).SaveToFile());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ResourceEditorTest, RevertReadsTheFileAgain) {
    Edit("Window {\n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    XiKeyEvent key{'x'};
    editor.SetCaret(0);
    (void)editor.OnChar(XiHandle<XiControlImp>(&editor), key);
    ASSERT_EQ(Text(), "xWindow {\n}\n");
    editor.DiscardChanges();
    EXPECT_EQ(Text(), "Window {\n}\n");
    XiHandle<XiResEditBufferImp> shown;
    // Reverting must also move the view to the new buffer. An editor left on the old one would
    // show and change text that is no longer the file's.
    EXPECT_EQ(editor.GetEditBuffer(shown).Get(), &Buffer()) << "the editor shows the fresh buffer";
}

// Edit is never called, so no resource file is set when the editor is built. Each operation has to
// cope with that: saving answers false, reverting does nothing, completion offers nothing and help
// falls back to the general keyword.
TEST_F(ResourceEditorTest, WithoutAResourceFileTheTextIsEmptyAndReadOnly) {
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    EXPECT_TRUE(editor.IsReadOnly());
    EXPECT_EQ(editor.GetBuffer()->GetLength(), 0);
    XiHandle<XiResEditBufferImp> buffer;
    EXPECT_TRUE(editor.GetEditBuffer(buffer).IsEmpty());
    EXPECT_FALSE(editor.SaveToFile());
    editor.DiscardChanges();
    XiStringArray names{10}, marked{10};
    XiHandleArray resources{10};
    EXPECT_FALSE(editor.CollectCompletions(names, marked, resources));
    EXPECT_EQ(editor.HelpKeyword(), "Resource Editor");
}

// The keyword comes from the innermost definition that holds the caret or the whole selection. A
// selection from Title into Width lies in neither alone and so belongs to Window, while one inside
// Title's quotes still answers "Title".
TEST_F(ResourceEditorTest, HelpNamesTheDefinitionUnderTheCaret) {
    struct Case {
        const char* name;
        const char* text; // '|' marks the caret
        const char* keyword;
    } cases[] = {
        {"outside any definition", "// note|\nWindow {\n}\n", "Resource Editor"},
        {"a composite with a help keyword", "Win|dow {\n}\n", "WindowTopic"},
        {"a composite without one", "Window {\n  Pa|nel {\n  }\n}\n", "Panel"},
        {"a simple property of a window", "Window {\n  Wi|dth( 5 )\n}\n", "Width"},
        {"a simple property of a panel", "Window {\n  Panel {\n    Wi|dth( 5 )\n  }\n}\n", "Panel"},
        {"a simple property of an action", "CloseAction {\n  Tar|get( \"x\" )\n}\n", "Target"},
        {"an action's list property", "CloseAction {\n  Li|stId( 3 )\n}\n", "CloseAction"},
        {"a selection over two properties", "Window {\n  [Title( \"a\" )\n  Wid]th( 5 )\n}\n", "WindowTopic"},
        {"a selection inside one property", "Window {\n  Title( \"[a]\" )\n}\n", "Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // '|' marks the caret, '[' and ']' a selection.
        const int32_t caret = CaretOf(text);
        const size_t from = text.find('['), to = text.find(']');
        if (from != std::string::npos) {
            // The closing bracket goes first, because erasing the opening one would shift it.
            // Afterwards the selection runs from "from" to "to - 1": in the last case the brackets
            // at 19 and 21 leave the range 19 to 20, the single letter a.
            text.erase(to, 1);
            text.erase(from, 1);
        }
        Edit(text);
        XiHandle<XiCvWindowImp> window = OpenEditors(1);
        XiCvResourceEditorImp& editor = Editor(window);
        if (caret >= 0)
            editor.SetCaret(caret);
        if (from != std::string::npos) {
            editor.SetCaret(static_cast<int32_t>(to - 1));
            editor.View().anchor = -1;
            editor.View().Select(nullptr, static_cast<int32_t>(from), static_cast<int32_t>(to - 1), -1);
        }
        EXPECT_EQ(editor.HelpKeyword(), c.keyword);
        // Each case writes the same file again, so the previous resource and its window have to be
        // gone before the next Edit.
        EndEditing(window);
    }
}

// What is offered depends on what the body already holds. With Width and a Panel present, Width
// drops out because it may occur once, while Panel is offered again because it repeats. An integer
// has no fixed set of values, so its parentheses offer nothing, unlike those of a boolean.
TEST_F(ResourceEditorTest, CompletionOffersWhatTheSchemaAllowsAtTheCaret) {
    struct Case {
        const char* name;
        const char* text; // '|' marks the caret
        bool offered;
        const char* names;  // in list order, '/' between
        const char* marked; // the marked ones
    } cases[] = {
        {"in a word being typed", "Window {\n  Wi|dth( 5 )\n}\n", false, "", ""},
        {"a boolean's parentheses", "Window {\n  Visible( | )\n}\n", true, "True/False", ""},
        {"an integer's parentheses", "Window {\n  Width( | )\n}\n", false, "", ""},
        {"an empty body", "Window {\n  |\n}\n", true, "Title/Width/Visible/Close/Panel", "Name"},
        {"a body that holds some", "Window {\n  Width( 5 )\n  Panel {\n  }\n  |\n}\n", true,
         "Title/Visible/Close/Panel", "Name"},
        {"the root", "|\n", true, "Window/CloseAction", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const int32_t caret = CaretOf(text);
        Edit(text);
        XiHandle<XiCvWindowImp> window = OpenEditors(1);
        XiCvResourceEditorImp& editor = Editor(window);
        editor.SetCaret(caret);
        XiStringArray names{10}, marked{10};
        XiHandleArray resources{10};
        const bool offered = editor.CollectCompletions(names, marked, resources);
        auto join = [](const XiStringArray& list) {
            std::string out;
            for (int32_t i = 0; i < list.GetCount(); ++i)
                out += (i ? "/" : "") + std::string(list.At(i).c_str());
            return out;
        };
        // A true answer with both lists empty counts as nothing offered, so the case's flag is
        // compared with the answer and the entry counts together.
        EXPECT_EQ(offered && (names.GetCount() + marked.GetCount()) > 0, c.offered);
        EXPECT_EQ(join(names), c.names);
        EXPECT_EQ(join(marked), c.marked);
        EndEditing(window);
    }
}

// The shape of the insertion follows the pick and its surroundings. A composite alone on its line
// opens over three lines, indented one step deeper than the line it stands on; after other text it
// stays on that line. A property with a value leaves the caret between its parentheses, one
// without a value leaves it behind them.
TEST_F(ResourceEditorTest, APickIsInsertedWithItsBracesOrParentheses) {
    struct Case {
        const char* name;
        const char* text; // '|' marks the caret when completion starts
        const char* typed;
        const char* pick;
        const char* expected; // '|' marks the caret afterwards
    } cases[] = {
        {"a composite at the very start", "|\n", "", "Window", "Window {\n  |\n}\n"},
        {"a composite after text on its line", "Window { |\n}\n", "", "Panel", "Window { Panel { | }\n}\n"},
        {"a composite on its own line", "Window {\n  |\n}\n", "", "Panel",
         "Window {\n  Panel {\n    |\n  }\n}\n"},
        {"a property without value", "Window {\n  |\n}\n", "", "Close", "Window {\n  Close()|\n}\n"},
        {"a simple property", "Window {\n  |\n}\n", "", "Title", "Window {\n  Title( | )\n}\n"},
        {"what was typed is replaced", "Window {\n  Visible( | )\n}\n", "Fa", "False",
         "Window {\n  Visible( False| )\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const int32_t caret = CaretOf(text);
        Edit(text);
        XiHandle<XiCvWindowImp> window = OpenEditors(1);
        XiCvResourceEditorImp& editor = Editor(window);
        editor.SetCaret(caret);
        XiStringArray names{10}, marked{10};
        XiHandleArray resources{10};
        // Has to run before the typing: it marks where completion started, and the pick later
        // replaces everything typed from there on.
        ASSERT_TRUE(editor.CollectCompletions(names, marked, resources));
        for (const char* k = c.typed; *k; ++k) {
            XiKeyEvent key{*k};
            (void)editor.OnChar(XiHandle<XiControlImp>(&editor), key);
        }
        // In the last case completion starts at 20 and "Fa" takes the caret to 22. The pick
        // replaces those 2 characters with the 5 of "False", which leaves the caret at 25.
        editor.InsertCompletion(XiString(c.pick));
        std::string expected = c.expected;
        // This also takes the mark out of the expected text, so it has to come before the
        // comparison with the buffer.
        const int32_t wantCaret = CaretOf(expected);
        EXPECT_EQ(Text(), expected);
        EXPECT_EQ(editor.View().caret_offset, wantCaret);
        // The candidates belong to one round of completion and must be gone once a pick is
        // inserted.
        EXPECT_EQ(editor.GetCandidateProperties().GetCount(), 0);
        EndEditing(window);
    }
}

TEST_F(ResourceEditorTest, AReadOnlyEditorOffersNothing) {
    Edit("Window {\n  \n}\n");
    XiHandle<XiCvWindowImp> window = OpenEditors(1);
    XiCvResourceEditorImp& editor = Editor(window);
    editor.SetReadOnly(true);
    // Offset 11 is behind the two blanks in the empty body, a place where a writable editor would
    // offer properties. Being read-only is thus the only reason for the empty answer.
    editor.SetCaret(11);
    XiKeyEvent f8{kXiKeyCompletion};
    (void)editor.OnChar(XiHandle<XiControlImp>(&editor), f8);
    EXPECT_FALSE(editor.IsCompletionListOpen());
    XiStringArray names{10}, marked{10};
    XiHandleArray resources{10};
    EXPECT_FALSE(editor.CollectCompletions(names, marked, resources));
}

TEST_F(ResourceEditorTest, ItsPopupMenuOpensAtTheCaretFromKeysAndMouse) {
    const XiCvPopupMenuHooks before = NotePopupMenus();
    Edit("Window {\n  Width( 5 )\n}\n");
    // Two editors, of which only the first names a menu. The second one shows what happens when
    // the control has none.
    XiHandle<XiCvWindowImp> window =
        Open({Control(kXiTypeResourceEditor, 100, {wintest::Text(kXiKwControlPopupMenu, "Menu")}),
              Control(kXiTypeResourceEditor, 101, {})},
             {});
    XiCvResourceEditorImp& editor = Editor(window, 0);
    EXPECT_EQ(editor.GetPopupMenuName(), "Menu");
    editor.SetCaret(12);
    EXPECT_TRUE(editor.OnContextMenu());
    XiEvent42Record click{XiPoint().Set(400, 300)};
    editor.OnEvent42(click);
    ASSERT_EQ(ShownMenus().size(), 2u);
    EXPECT_EQ(ShownMenus()[0], ShownMenus()[1]) << "a click opens it at the caret too";
    // The click was at 400,300, so finding these numbers would mean that the menu opened at the
    // mouse and not at the caret.
    EXPECT_EQ(ShownMenus()[0].find("400,300"), std::string::npos);
    EXPECT_NE(ShownMenus()[0].find(" for 100"), std::string::npos) << ShownMenus()[0];
    EXPECT_FALSE(Editor(window, 1).OnContextMenu()) << "no menu of its own: the window's, which has none";
    EXPECT_EQ(ShownMenus().size(), 2u);
    SetPopupMenuHooks(before);
    application->Projects().SetMainProject(project);
}

// Starts each test with the caret between the blanks of Visible's parentheses, where completion
// offers exactly True and False. The list itself is left closed; a test opens it with the
// completion key or the command.
class CompletionListTest : public ResourceEditorTest {
protected:
    void SetUp() override {
        ResourceEditorTest::SetUp();
        // The list window is the project's; an empty window will do here.
        project->resources[kXiCompletionWindowName] = {kXiTypeWindowResource, {}};
        text = "Window {\n  Visible( | )\n}\n";
        // Strips the mark from the member itself, so the tests can compare the buffer with "text"
        // directly. The caret comes out as 20.
        caret = CaretOf(text);
        Edit(text);
        window = OpenEditors(1);
        editor = &Editor(window);
        editor->SetCaret(caret);
    }
    // The plain pointer is cleared before the window that owns the editor is let go, and the base
    // class then closes whatever windows are still open.
    void TearDown() override {
        editor = nullptr;
        window.Reset();
        ResourceEditorTest::TearDown();
    }
    // Sends the key straight to the editor and handles the waiting window messages before
    // returning, so a test sees the finished state. The answer tells whether the editor consumed
    // the key.
    bool Key(int32_t code) {
        XiKeyEvent key{code};
        const bool answer = editor->OnChar(XiHandle<XiControlImp>(editor), key);
        plat::PumpUntilIdle();
        return answer;
    }

    std::string text;
    int32_t caret = 0;
    XiHandle<XiCvWindowImp> window;
    // Not an owner: it points into "window" and is valid as long as that window keeps its
    // controls.
    XiCvResourceEditorImp* editor = nullptr;
};

// While the list is open, moving keys and Enter leave text and caret alone, letters and digits are
// typed as well, and other keys close the list and then do their usual work. Escape is the
// exception, since it closes the list and is the only key here that answers true.
TEST_F(CompletionListTest, F8OpensTheListAndKeysGoWhereTheyBelong) {
    struct Case {
        const char* name;
        int32_t key;
        bool consumed;  // the answer of the key
        bool stillOpen; // the list afterwards
        int32_t caretMove;
        const char* typed; // what reached the text at the caret
    } cases[] = {
        {"Escape closes and is consumed", 27, true, false, 0, ""},
        {"Up moves in the list", kXiKeyUp, false, true, 0, ""},
        {"Down moves in the list", kXiKeyDown, false, true, 0, ""},
        {"Enter goes to the list only", 13, false, true, 0, ""},
        {"Page down goes to the list only", kXiKeyPageDown, false, true, 0, ""},
        {"a letter reaches both", 'F', false, true, 1, "F"},
        {"a digit reaches both", '7', false, true, 1, "7"},
        {"Insert reaches the editor, the list stays", kXiKeyInsert, false, true, 0, ""},
        {"Right closes and moves the caret", kXiKeyRight, false, false, 1, ""},
        {"Left closes and moves the caret", kXiKeyLeft, false, false, -1, ""},
        {"another key closes and reaches the editor", ',', false, false, 1, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one editor, so each starts by closing the list, reading the text from
        // the file again and putting the caret back. The caret comes last because reverting
        // replaces the buffer.
        editor->CloseCompletionList();
        editor->DiscardChanges();
        editor->SetCaret(caret);
        (void)Key(kXiKeyCompletion);
        ASSERT_TRUE(editor->IsCompletionListOpen()) << (Messages().empty() ? "" : Messages().back());
        EXPECT_EQ(editor->GetCompletionList()->GetItemCount(), 2) << "True and False";
        EXPECT_EQ(Key(c.key), c.consumed);
        EXPECT_EQ(editor->IsCompletionListOpen(), c.stillOpen);
        EXPECT_EQ(editor->View().caret_offset, caret + c.caretMove);
        std::string expected = text;
        expected.insert(static_cast<size_t>(caret), c.typed);
        EXPECT_EQ(Text(), expected);
        // Insert reached the editor: it switched to overwriting; back again.
        EXPECT_EQ(editor->IsOverwrite(), c.key == kXiKeyInsert);
        // Overwriting is a state of the editor that would reach into the next cases. The comma of
        // the last case would then replace the blank at the caret instead of being inserted before
        // it.
        if (editor->IsOverwrite()) {
            editor->CloseCompletionList();
            (void)Key(kXiKeyInsert);
        }
    }
}

TEST_F(CompletionListTest, APickReplacesWhatWasTypedSinceTheListOpened) {
    (void)Key(kXiKeyCompletion);
    ASSERT_TRUE(editor->IsCompletionListOpen());
    (void)Key('F');
    (void)Key('a');
    // The list's own actions set its selection; an unforced close picks it.
    XiHandle<XiCvDDLWindowImp> list = editor->GetCompletionList();
    // Stands in for the choice in the list: the pick is read from this variable of the list window
    // when it closes, so it has to be set before Close.
    AddVariable(list->GetContext(), "Selection", XiValue("False"));
    EXPECT_TRUE(list->Close(false));
    plat::PumpUntilIdle();
    EXPECT_FALSE(editor->IsCompletionListOpen());
    EXPECT_EQ(Text(), "Window {\n  Visible( False )\n}\n");
    // The caret ends behind the pick at 25, counted from where the list opened and not from the 22
    // it had reached after "Fa".
    EXPECT_EQ(editor->View().caret_offset, caret + 5);
}

TEST_F(CompletionListTest, AClickOrTheListsOwnClosingEndsCompletion) {
    (void)Key(kXiKeyCompletion);
    ASSERT_TRUE(editor->IsCompletionListOpen());
    XiMouseEvent click(XiPoint(), false, false, 0, 0);
    (void)editor->OnMouseDown(click);
    EXPECT_FALSE(editor->IsCompletionListOpen());

    XiCommandEvent command;
    command.tag = kXiCmdOpenCompletion;
    editor->OnCommand(XiHandle<XiControlImp>(editor), command);
    ASSERT_TRUE(editor->IsCompletionListOpen()) << "command 200 opens it too";
    XiHandle<XiCvDDLWindowImp> list = editor->GetCompletionList();
    // Forced closing is the counterpart of the unforced one in the test above: the list goes away
    // and the text stays untouched.
    EXPECT_TRUE(list->Close(true)); // closed by someone else: nothing is picked
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    // Finishes the destruction of the closed list window, which may still be first among the
    // windows. The loop ends as soon as another window is first or none is left, so the editor's
    // own window is not destroyed.
    for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w) && w.Get() == list.Get();)
        w->OnDestroy();
    EXPECT_FALSE(editor->IsCompletionListOpen());
    EXPECT_EQ(editor->GetCandidateProperties().GetCount(), 0);
    EXPECT_EQ(Text(), text);
}

TEST_F(CompletionListTest, AMissingListWindowOpensNothing) {
    // Takes away the entry that SetUp added, so the project has no window to give for the list.
    // The key must then leave the editor as it was, with no half-open list.
    project->resources.erase(kXiCompletionWindowName);
    (void)Key(kXiKeyCompletion);
    EXPECT_FALSE(editor->IsCompletionListOpen());
    EXPECT_EQ(Text(), text);
}

} // namespace
