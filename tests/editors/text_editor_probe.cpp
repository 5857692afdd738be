// Opens the window "XI-Text-Probe" holding a text editor over the file
// named by the first argument. Prints "grid <x> <y> <w> <h> <lines>" (the
// screen point of the first text cell's top left corner, a cell's width and
// height, the whole lines the pane shows), "ready", then every 300 ms
// "state <caret offset> <line> <column> <selection start> <selection end>
// <first column> <caret line in the pane> <status text>", the line counted
// from 1 as the status text counts it and the status text last, as the
// window holds it. Ends when its script is done, after 45 seconds at the
// latest.
#include <cstdio>
#include <cstdlib>

#include "editors/text_editor.h"
#include "tests/editors/editor_probe_support.h"
#include "tests/xi/controls/probe_support.h"
#include "xin/window_record.h"

namespace {

XiHandle<XiWindowImp> g_window;
XiHandle<XiInterfaceImp> g_itf;
XiHandle<XiTextEditorImp> g_editor;

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const XiTextViewState& v = g_editor->View();
    // The editor shows its status in its interface's window.
    const XinWindow* native = g_itf.IsSet() ? g_itf->GetWindowHandle() : nullptr;
    std::printf("state %d %d %d %d %d %d %d %s\n", v.caret_offset,
                v.caret_line + g_editor->GetFirstVisibleLine() + 1, v.caret_col, v.sel_start, v.sel_end,
                g_editor->GetFirstVisibleColumn(), v.caret_line, native ? native->status_text.c_str() : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    // The pinned fonts: the fixed-pitch family is the same on every machine.
    setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
    XinAppBase app("XI-Text-Probe");
    g_itf = ProbeInterface("XI-Text-Main", "XI-Text-Probe", XiRect{60, 60, 360, 560});
    if (g_itf.IsEmpty())
        return 1;
    g_editor = XiMake<XiTextEditorImp>(100, XiRect{});
    g_window = ProbeShowEditor(g_itf, g_editor, argv[1], "XI-Text-Probe");
    if (g_window.IsEmpty())
        return 1;

    const XiTextViewState& v = g_editor->View();
    const plat::POINT origin = ProbeScreenOf(*g_window, v.rect.left, v.rect.top);
    const int32_t lines = v.line_height > 0 ? (v.rect.bottom - v.rect.top) / v.line_height : 0;
    std::printf("grid %d %d %d %d %d\nready\n", origin.x, origin.y, v.char_width, v.line_height, lines);
    std::fflush(stdout);
    const bool ended = ProbeRun(app, Report, 45000);
    g_editor.Reset();
    ProbeShutDown();
    g_window.Reset();
    g_itf.Reset();
    ProbeLibraryEnd();
    return ended ? 0 : 1;
}
