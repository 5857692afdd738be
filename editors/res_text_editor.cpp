/*
 * Builds a text editor from a resource definition and decides whether its window may close. The
 * creator registered for the type code runs the reading constructor, which hands each property to
 * ReadProperty; that sets the view state and the fit, and leaves other ids to the common control
 * reader. On closing, CanClose looks at the path and the buffer, asks if needed, and acts through
 * SaveToFile or DiscardChanges.
 */
#include "editors/res_text_editor.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "project/edit/res_edit_buffer.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xin/dialogs.h"

XiResTextEditorImp::XiResTextEditorImp() : XiTextEditorImp(0, XiRect{}) {}

// The delegated constructor finishes first, so a property the definition omits keeps the generic
// editor's default, such as margins of 4 at the top and left and 0 elsewhere.
XiResTextEditorImp::XiResTextEditorImp(XiResourceImp& node) : XiResTextEditorImp() {
    IncRef(); // the handles made while reading must not end the editor
    if (node.ExpectComposite()) {
        while (node.NextInOrder())
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
    }
    DecRef();
}

bool XiResTextEditorImp::ReadProperty(XiResourceImp& node) {
    const XiResKeywordId id = node.GetKeywordId();
    XiTextViewState& v = View();
    switch (id) {
    case kXiKwEditorBackColor:
        v.back_color = static_cast<uint32_t>(node.GetLong());
        return true;
    case kXiKwEditorFrameColor:
        SetFrameColor(static_cast<uint32_t>(node.GetLong()));
        return true;
    case kXiKwEditorColumns:
        Fit().SetPreferredColumns(node.GetInteger());
        return true;
    case kXiKwEditorLines:
        Fit().SetPreferredLines(node.GetInteger());
        return true;
    case kXiKwEditorMarginTop:
    case kXiKwEditorMarginLeft:
    case kXiKwEditorMarginBottom:
    case kXiKwEditorMarginRight: {
        const int32_t value = node.GetInteger();
        if (value < 0) {
            // The margin keeps its value; the definition goes on.
            XiString text;
            LookupString(text, kXiMsgNegativeTreeMargin); // the margin message trees report too
            node.ReportError(text);
            // True means the id was known, not that its value was taken; false would make the
            // constructor report an unknown property as well.
            return true;
        }
        int32_t* margin = id == kXiKwEditorMarginTop      ? &v.margin_top
                          : id == kXiKwEditorMarginLeft   ? &v.margin_left
                          : id == kXiKwEditorMarginBottom ? &v.margin_bottom
                                                          : &v.margin_right;
        *margin = value;
        return true;
    }
    case kXiKwEditorFollowHeight:
        // SetFollowWindow takes both flags at once, so each of these two cases hands the other
        // flag back unchanged, and their order in the definition does not matter.
        Fit().SetFollowWindow(node.GetBoolean(), Fit().FollowWidth());
        return true;
    case kXiKwEditorFollowWidth:
        Fit().SetFollowWindow(Fit().FollowHeight(), node.GetBoolean());
        return true;
    case kXiKwEditorFont: {
        XiFontHandle font = View().font;
        // Read into a local handle: when the font definition fails, SetFont is not called and the
        // view keeps its font.
        if (ReadFontDefinition(node, font))
            SetFont(font);
        return true;
    }
    default:
        return ReadControlProperty(node, XiHandle<XiControlImp>(this));
    }
}

bool XiResTextEditorImp::CanClose() {
    XiEditBufferImp* buffer = GetBuffer();
    const XiString& path = GetFilePath();
    // Text without a path closes without a question, even when modified: the generic SaveToFile
    // has nowhere to write it and returns false.
    if (path.GetLength() == 0 || !buffer || !buffer->IsModified() || !buffer->GetPromptOnClose())
        return true;
    // The path goes in as an argument only: a '%' in it is shown as it is.
    XiString question, save, discard, cancel;
    LookupString(question, kXiMsgEditorAskSave, path);
    LookupString(save, kXiMsgEditorButtonSave);
    LookupString(discard, kXiMsgEditorButtonDiscard);
    LookupString(cancel, kXiMsgEditorButtonCancel);
    switch (XinDialogAsk(save.c_str(), discard.c_str(), cancel.c_str(), "%s", question.c_str())) {
    case 0:
        if (SaveToFile())
            return true;
        {
            XiString warning;
            LookupString(warning, kXiMsgEditorSaveFailed, path);
            XinDialogWarning("%s", warning.c_str());
        }
        // The generic SaveToFile restores the saved mark when writing fails, so the text still
        // counts as unsaved at the next close.
        return false;
    case 1:
        DiscardChanges();
        return true;
    default:
        return false;
    }
}

void XiResTextEditorImp::ShowDefinition(const XiResNodeImp* node) {
    XiEditBufferImp* buffer = GetBuffer();
    if (!buffer || !buffer->IsKindOf(XiResEditBufferImp::StaticTypeId()))
        return;
    // The cast relies on the type check above; a node the buffer does not hold gives -1 and leaves
    // the caret alone.
    const int32_t offset = static_cast<XiResEditBufferImp*>(buffer)->OffsetOfNode(node);
    if (offset == -1)
        return;
    SetCaret(offset);
    ScrollToCaretLine();
}

XiHandle<XiImp>& XiMakeResTextEditor(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                     const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    out = XiHandle<XiImp>(new XiResTextEditorImp(node));
    return out;
}

void RegisterResTextEditor(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResTextEditor);
}
