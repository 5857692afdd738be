#pragma once

// The window the text editor's Xvfb probes show: an editor over a file in
// the pinned fixed-pitch font, in an interface of the probe's frame.

#include "editors/text_editor.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xin/geometry.h"

// Puts the editor into the interface at the probes' place (10, 10 to 270,
// 470) with a 10-point fixed-pitch font, holding the file, and shows the
// interface as the window of the title: its creation delivered, the native
// dialogs real from then on, the lines laid out and painted. The window;
// empty when the file could not be read or the window not be made.
template <class Editor>
XiHandle<XiWindowImp> ProbeShowEditor(const XiHandle<XiInterfaceImp>& itf, const XiHandle<Editor>& editor,
                                      const char* file, const char* title) {
    editor->SetPixelRect(XiRect{10, 10, 270, 470}); // top, left, bottom, right
    XiFontHandle mono;
    editor->SetFont(XiFontGet(mono, 0, 10, false, false, false));
    if (!editor->LoadFromFile(file))
        return XiHandle<XiWindowImp>();
    itf->AddChild(editor);
    auto window = XiMake<XiWindowImp>(itf);
    window->SetName(XiString(title));
    if (!window->CreateFrame())
        return XiHandle<XiWindowImp>();
    ProbeStopAnswering();
    editor->RebuildLineStarts();
    XinWindowRectInvalidate(window->GetNativeWindow(), nullptr);
    plat::PumpUntilIdle();
    return window;
}
