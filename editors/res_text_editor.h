#pragma once

#include "core/defs/keyword.h"
#include "core/message_ids.h"
#include "editors/text_editor.h"
#include "project/edit/source_file.h"

class XiResourceImp;
class XiResInterfaceImp;
class XiResNodeImp;

// The definition type code of a text editor.
constexpr XiResKeywordId kXiTypeTextEditor = 1838;

// The editor's own definition properties.
constexpr XiResKeywordId kXiKwEditorBackColor = 1526;  // long: the text area's colour
constexpr XiResKeywordId kXiKwEditorColumns = 1555;    // integer: preferred columns
constexpr XiResKeywordId kXiKwEditorLines = 1556;      // integer: preferred lines
constexpr XiResKeywordId kXiKwEditorFont = 1557;       // composite: a font definition
constexpr XiResKeywordId kXiKwEditorFrameColor = 1685; // long: the frame's pen colour
constexpr XiResKeywordId kXiKwEditorMarginTop = 1686;  // integer >= 0, and the next three
constexpr XiResKeywordId kXiKwEditorMarginLeft = 1687;
constexpr XiResKeywordId kXiKwEditorMarginBottom = 1688;
constexpr XiResKeywordId kXiKwEditorMarginRight = 1689;
constexpr XiResKeywordId kXiKwEditorFollowHeight = 1690; // boolean
constexpr XiResKeywordId kXiKwEditorFollowWidth = 1691;  // boolean

// Message ids of the editor built from a definition.
constexpr int32_t kXiMsgEditorAskSave = 745;                    // the question, with the file path
constexpr int32_t kXiMsgEditorSaveFailed = 746;                 // the warning, with the file path
constexpr int32_t kXiMsgEditorButtonCancel = 749;               // keep the window open
constexpr int32_t kXiMsgEditorButtonDiscard = kXiMsgReloadFile; // the second button
constexpr int32_t kXiMsgEditorButtonSave = 777;

// The text editor as a window definition builds it: the generic editor
// with the colours, preferred size, font, margins and follow flags its
// definition gives, and a close check that offers to save a changed file.
// The runtime resource editor derives from it and overrides SaveToFile and
// DiscardChanges, which the close check calls.
class XiResTextEditorImp : public XiTextEditorImp {
    XI_TYPE_KIND(XiResTextEditorImp, XiTextEditorImp)

public:
    // The generic editor with id 0 and an empty rectangle; the definition
    // gives both through the common control properties.
    XiResTextEditorImp();
    // Reads the definition's properties in the order they stand; a later
    // property of the same id wins; errors go to the reader.
    explicit XiResTextEditorImp(XiResourceImp& node);
    explicit XiResTextEditorImp(const XiResTextEditorImp& other) : XiTextEditorImp(other) {}
    ~XiResTextEditorImp() override = default;

    // One property at the reader's position; false when neither this
    // class nor the common control reader knows it.
    bool ReadProperty(XiResourceImp& node);
    // True unless a changed file is shown and the user keeps the window
    // open, or saving it fails.
    bool CanClose() override;
    // The user declined to save: nothing here.
    virtual void DiscardChanges() {}
    // Puts the caret at the node's definition text, when the buffer is a
    // script buffer that holds it.
    void ShowDefinition(const XiResNodeImp* node);
};

// The creator, and its registration under the type code.
XiHandle<XiImp>& XiMakeResTextEditor(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                     const XiHandle<XiResInterfaceImp>& second);
void RegisterResTextEditor(XiResKeywordId typeCode = kXiTypeTextEditor);
