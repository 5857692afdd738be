#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/string.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

// The clipboard's plain text, as the hierarchical editor's rows are cut,
// copied and pasted: a definition's source text.
inline constexpr int32_t kXiHierClipboardText = 0;

inline void XiHierPutOnClipboard(const XiString& text) {
    (void)XinClipboardPut(kXiHierClipboardText, text.GetLength(), text.c_str());
}

// The text up to its first zero byte; empty when the clipboard holds none.
inline XiString XiHierClipboardText() {
    int32_t size = 0;
    void* data = XinClipboardGet(kXiHierClipboardText, &size, nullptr, 0);
    if (!data)
        return XiString();
    XiString text;
    if (size > 0) {
        const char* bytes = static_cast<const char*>(data);
        int32_t length = 0;
        while (length < size && bytes[length] != 0)
            ++length;
        text = XiString(bytes, length);
    }
    XinMemoryFree(data);
    return text;
}

// The top-level nodes of pasted text, appended to out: a copy of the parsed
// root's children, which a paste then moves into the tree one by one.
inline void XiHierPastedNodes(const XiResNode& root, XiHandleArray& out) {
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiResNode child;
        root->GetChild(child, i);
        out.Append(child);
    }
}

// Whether a pasted node is left out: its property may stand only once and
// the target already holds it.
inline bool XiHierAlreadyHeld(const XiResNodeImp& target, const XiResNodeImp& node) {
    if (node.GetProperty()->IsRepeatable())
        return false;
    XiResNode present;
    target.FindChild(present, node.GetProperty()->GetId());
    return present.IsSet();
}
