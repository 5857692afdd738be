// Opens the window "XI-Edit-Probe" holding a definition-built text editor
// over the file named by the first argument. Prints "grid <x> <y> <w> <h>"
// (the screen point of the first text cell's top left corner, a cell's
// width and height), "ready", then every 300 ms "state <caret> <selection
// start> <selection end> <modified> <focus control id>
// <key events> <presses> <last key code> <its control flag>". Ends when its script is done, after 45
// seconds at the latest. Ctrl+X, Ctrl+C and Ctrl+V reach the editor as the
// edit menu's cut, copy and paste, as the application's frame sends them.
#include <cstdio>

#include "editors/res_text_editor.h"
#include "tests/editors/editor_probe_support.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/lib/edit_menu.h"

namespace {

XiHandle<XiWindowImp> g_window;
int g_keys = 0, g_presses = 0, g_lastKey = 0, g_lastControl = 0;

// In the application the frame's edit menu turns Ctrl+X, Ctrl+C and Ctrl+V
// into its cut, copy and paste commands for the focused control; this bare
// window has no frame, so the probe sends the editor what that menu would.
// The keys arrive as their control codes or as the letter with the control
// flag; 0 for any other key.
int32_t EditMenuTagOf(const XiKeyEvent& event) {
    switch (event.key) {
    case 24:
        return kXiTagCut;
    case 3:
        return kXiTagCopy;
    case 22:
        return kXiTagPaste;
    default:
        break;
    }
    if (!event.control || event.shift || event.alt)
        return 0;
    switch (event.key) {
    case 'x':
    case 'X':
        return kXiTagCut;
    case 'c':
    case 'C':
        return kXiTagCopy;
    case 'v':
    case 'V':
        return kXiTagPaste;
    default:
        return 0;
    }
}

// The editor, counting the key events and presses that reach it.
class CountingEditor : public XiResTextEditorImp {
public:
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& event) override {
        ++g_keys;
        g_lastKey = event.key;
        g_lastControl = event.control ? 1 : 0;
        if (const int32_t tag = EditMenuTagOf(event)) {
            OnMenuCommand(tag);
            return false;
        }
        return XiResTextEditorImp::OnChar(control, event);
    }
    bool OnMouseDown(XiMouseEvent& event) override {
        ++g_presses;
        return XiResTextEditorImp::OnMouseDown(event);
    }
};
XiHandle<CountingEditor> g_editor;

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const XiTextViewState& v = g_editor->View();
    const XiEditBufferImp* buffer = g_editor->GetBuffer();
    XiHandle<XiInterfaceImp> itf;
    g_editor->GetInterface(itf);
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    std::printf("state %d %d %d %d %d %d %d %d %d\n", v.caret_offset, v.sel_start, v.sel_end,
                buffer && buffer->IsModified() ? 1 : 0, focus.IsSet() ? focus->GetId() : -1, g_keys,
                g_presses, g_lastKey, g_lastControl);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    XinAppBase app("XI-Edit-Probe");
    XiHandle<XiInterfaceImp> itf = ProbeInterface("XI-Edit-Main", "XI-Edit-Probe", XiRect{60, 60, 360, 560});
    if (itf.IsEmpty())
        return 1;
    g_editor = XiMake<CountingEditor>();
    g_editor->SetId(100);
    g_window = ProbeShowEditor(itf, g_editor, argv[1], "XI-Edit-Probe");
    if (g_window.IsEmpty())
        return 1;

    const XiTextViewState& v = g_editor->View();
    const plat::POINT origin = ProbeScreenOf(*g_window, v.rect.left, v.rect.top);
    std::printf("grid %d %d %d %d\nready\n", origin.x, origin.y, v.char_width, v.line_height);
    std::fflush(stdout);
    const bool ended = ProbeRun(app, Report, 45000);
    g_editor.Reset();
    ProbeShutDown();
    g_window.Reset();
    itf.Reset();
    ProbeLibraryEnd();
    return ended ? 0 : 1;
}
