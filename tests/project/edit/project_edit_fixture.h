/*
 * Gives each test its own folder, schema and file list, and opens source files as infos whose
 * nodes and buffer the test can change. SetUp replaces the dialog hook and the string table, and
 * TearDown restores the hook and clears the table. A question from the code under test then ends
 * in Answer, which notes its id in g_asked and replies with g_answer. SetUp does not reset these
 * two, so a test that relies on them sets them first.
 */
#pragma once

// The fixture of the project-aware editing tests: a small schema, a
// temporary folder for source files, a file list and dialog answers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/defs/property_def.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "edit_test_support.h"
#include "project/edit/resource_info.h"
#include "project/edit/source_file.h"

inline XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiMake<XiResPropertyImp>(XiString(name), id, kind);
}

// Root { Window { Title Width Height Panel { Title Width } } }
struct Schema {
    // Title and Width are defined twice under the same ids, once for Window and once for Panel, so
    // an id means something only within its composite. The order of the AddProperty calls matters:
    // tests expect a window's Title before its Width and its Panel.
    Schema() {
        root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
        window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
        window->SetRepeatable(true);
        title = Simple("Title", 101, kXiKindString);
        width = Simple("Width", 102, kXiKindInteger);
        window->AddProperty(title, 0);
        window->AddProperty(width, 0);
        window->AddProperty(Simple("Height", 104, kXiKindInteger), 0);
        panel = XiMake<XiResCompositePropertyImp>(XiString("Panel"), 103);
        panel->SetRepeatable(true);
        panel->AddProperty(Simple("Title", 101, kXiKindString), 0);
        panel->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
        window->AddProperty(XiResProperty(panel), 0);
        root->AddProperty(XiResProperty(window), 0);
    }
    XiHandle<XiResCompositePropertyImp> root;
    XiHandle<XiResCompositePropertyImp> window;
    XiHandle<XiResCompositePropertyImp> panel;
    XiResProperty title; // of a window
    XiResProperty width; // of a window
};

// The pieces of the buffer's current list, one line each: the text, the
// piece's node and parent (by property name) and whether it starts its
// node's definition; for failure messages.
inline std::string Describe(XiResEditBufferImp& buffer) {
    auto name = [](const XiResNodeImp* n) {
        return n ? std::string(n->GetProperty()->GetName().c_str()) : "-";
    };
    std::string out;
    for (XiResEditDescriptor* p = buffer.FirstPiece(); p; p = p->Next()) {
        // The length is passed along because a piece is a stretch of a larger store, not a string
        // of its own.
        std::string text(p->GetText(buffer), p->GetLength());
        out += "[" + text + "] node " + name(p->node.Get()) + " parent " + name(p->parent.Get()) +
               (p->startsDefinition ? " starts" : "") + " type " + std::to_string(p->textType);
        for (int32_t i = 0; i < p->startedNodes.GetCount(); ++i)
            out += " +" + name(p->startedNodes.AtAs<XiResNodeImp>(i));
        out += "\n";
    }
    return out;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int g_answer = 0;
inline int g_asked = -1;
inline int32_t Answer(const char*, const char*, const char*, const XiString& message) {
    // Skips the leading '#', so "#758" gives 758.
    g_asked = std::atoi(message.c_str() + 1);
    return g_answer;
}

// Messages read "#<id>" so tests see which question was asked.
class IdStrings : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        XiString text;
        text.Format("#%d", static_cast<int>(id));
        return text;
    }
};

class ProjectEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/qn_pedit_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ClearStringTable();
        XiStringTableAppend(new IdStrings);
        XinHooks hooks;
        hooks.dialogAsk = Answer;
        // Returns the hooks that were in force, which TearDown needs to put back.
        saved = XinSetHooks(hooks);
        files = XiMake<XiResFileListImp>(nullptr);
    }
    void TearDown() override {
        // The file list goes first, while the test's hooks, strings and folder are still there.
        files.Reset();
        XinSetHooks(saved);
        ClearStringTable();
        ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
    }
    std::string Write(const char* name, const std::string& text) {
        std::string path = dir + "/" + name;
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // when the path is returned. An existing file is overwritten.
        std::ofstream(path) << text;
        return path;
    }
    XiHandle<XiResResourceInfoImp> Open(const std::string& path) {
        auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(schema.root),
                                                 XiString(path.c_str()), files.Get());
        info->Load(files.Get(), false);
        return info;
    }
    XiResNodeImp* Window(XiResResourceInfoImp& info, int32_t index = 0) {
        return info.GetNode()->ChildAt(index);
    }
    static XiResEditBufferImp& Buffer(XiResResourceInfoImp& info) {
        return *info.GetMainFile()->GetEditBuffer();
    }

    std::string dir;
    Schema schema;
    XinHooks saved;
    XiHandle<XiResFileListImp> files;
};
