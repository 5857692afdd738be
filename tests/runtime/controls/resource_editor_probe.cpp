// A window with the resource editor control over a source file in a
// folder of its own (argument 1), holding "Window {\n  Visible(  )\n}\n",
// on a real X server. Prints "inside <x> <y>" (the screen point between
// the two blanks of Visible's parentheses), then "ready"; afterwards,
// whenever they change, "list <0|1>" (the completion list is open),
// "caret <offset>" and "text <the buffer, line feeds as \n>". When the
// file "pick" appears in the folder while the list is open, the probe
// makes the choice the project's list would make on Enter (this system's
// list window does not pick rows by keys yet): the list's "Selection"
// becomes the highlighted "False" and the list closes unforced. Ends after
// 20 seconds.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "project/edit/resource_info.h"
#include "runtime/controls/resource_editor.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/setup_windows.h"
#include "runtime/windows/window.h"
#include "script/model/script_variable.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;

std::filesystem::path gFolder;
XiHandle<XiCvWindowImp> gWindow;

XiResNode EditorWindow() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 300);
    Int(b, 1516, 500);
    ctlprobe::Text(b, 1572, "RT-Editor");
    b.AddProperty(kXiTypeResourceEditor, kXiKindComposite);
    Int(b, 1050, 100);
    Int(b, 1727, 10);
    Int(b, 1728, 10);
    Int(b, 1729, 240);
    Int(b, 1730, 440);
    b.EndComposite(kXiTypeResourceEditor);
    return b.Root();
}

XiResNode ListWindow() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 0);
    Int(b, 1514, 0);
    Int(b, 1515, 80);
    Int(b, 1516, 120);
    ctlprobe::Text(b, 1572, "RT-Completion");
    return b.Root();
}

// The main project: only the completion list's window.
class ListProject : public XiResProjectImp {
public:
    explicit ListProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/probe"), errors, XiString(), XiString(), XiString(), XiString()),
          errors_(errors) {}
    void FindResource(XiResource& out, const XiString& name, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        out.Reset();
        if (name == kXiCompletionWindowName)
            out = XiMake<XiResourceImp>(ListWindow(), errors_);
    }

private:
    XiError errors_;
};

XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiMake<XiResPropertyImp>(XiString(name), id, kind);
}

XiCvResourceEditorImp* Editor() {
    XiHandle<XiControlImp> found;
    gWindow->GetCvInterface().FindById(found, 100);
    return dynamic_cast<XiCvResourceEditorImp*>(found.Get());
}

std::string BufferText(XiCvResourceEditorImp& editor) {
    XiEditBufferImp* buffer = editor.GetBuffer();
    char* range = buffer->GetRange(0, buffer->GetLength());
    std::string out;
    for (const char* p = range; *p; ++p)
        out += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    delete[] range;
    return out;
}

std::string lastList, lastCaret, lastText;

void Print(std::string& last, const std::string& line) {
    if (line == last)
        return;
    last = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    XiCvResourceEditorImp* editor = Editor();
    if (!editor)
        return;
    if (editor->IsCompletionListOpen() && std::filesystem::exists(gFolder / "pick")) {
        std::filesystem::remove(gFolder / "pick");
        XiHandle<XiCvDDLWindowImp> list = editor->GetCompletionList();
        XiCvInterfaceImp& itf = list->GetCvInterface();
        (void)itf.GetContext()->AddVariable(
            XiMake<XiResVariableImp>(XiString("Selection"), XiValue(XiString("False"))), false);
        (void)list->Close(false);
    }
    Print(lastList, "list " + std::to_string(editor->IsCompletionListOpen() ? 1 : 0));
    Print(lastCaret, "caret " + std::to_string(editor->View().caret_offset));
    Print(lastText, "text " + BufferText(*editor));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    gFolder = argv[1];
    const std::string source = (gFolder / "a.qns").string();
    std::ofstream(source) << "Window {\n  Visible(  )\n}\n";

    XinAppBase app("RT-ResEditor-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    XiCvApplication* application = probe.Application();
    application->Projects().SetMainProject(XiMake<ListProject>(XiError(errors)));

    auto root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    auto window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
    window->SetRepeatable(true);
    window->AddProperty(Simple("Title", 101, kXiKindString), 0);
    window->AddProperty(Simple("Visible", 104, kXiKindBoolean), 0);
    root->AddProperty(XiResProperty(window), 0);
    auto files = XiMake<XiResFileListImp>(nullptr);
    auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(root), XiString(source.c_str()),
                                             files.Get());
    info->Load(files.Get(), false);
    application->EditInPlace().SetResourceFile(info->GetMainFile());
    application->EditInPlace().SetResourceName(XiString("Res"));

    gWindow = ctlprobe::ReadWindow(EditorWindow(), errors, "Editor");
    if (!ctlprobe::Show(*gWindow, errors))
        return 1;
    XiCvResourceEditorImp* editor = Editor();
    if (!editor) {
        std::printf("no editor\n");
        return 1;
    }
    // Line 1, between the two blanks: column 11 of "  Visible(  )".
    XiRect text;
    editor->GetTextRect(text);
    const XiTextViewState& view = editor->View();
    XinPoint inside;
    inside.horizontal = text.left + 11 * view.char_width + 1;
    inside.vertical = text.top + view.line_height + view.line_height / 2;
    XinWindowPointsTranslate(gWindow->GetNativeWindow(), XinWindowTaskGet(), &inside, 1);
    std::printf("inside %d %d\n", inside.horizontal, inside.vertical);
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = ctlprobe::Run(app, Watch, 20000, 0);
    gWindow.Reset();
    probe.End();
    application = nullptr;
    info->Detach(files.Get());
    return code;
}
