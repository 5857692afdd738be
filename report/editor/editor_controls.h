#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/controls/button.h"
#include "xi/controls/field.h"
#include "xi/controls/toggle.h"

class XiRwEditorLineImp;

// The XIN code of the Insert key, which opens the palette in a report field.
constexpr int32_t kXiRwKeyInsert = 312;

// The controls of the report editor's rows. Each keeps a plain pointer to the
// row that made it (the row owns its controls and outlives them while they
// are on the window) and hands the user's actions to the row, which updates
// its report line. GUI thread only.

// The check box at a row's left edge: a click makes its row the editor
// window's current row and gives the row the focus.
class XiRwFocusButtonImp : public XiCheckBoxImp {
    XI_TYPE_KIND(XiRwFocusButtonImp, XiCheckBoxImp)

public:
    XiRwFocusButtonImp(int32_t id, XiRwEditorLineImp* row);
    void OnSelect(const XiHandle<XiControlImp>& control) override;

private:
    XiRwEditorLineImp* row_; // not counted
};

// A check box of a row; a click goes to the row, which flips it.
class XiRwCheckBoxImp : public XiCheckBoxImp {
    XI_TYPE_KIND(XiRwCheckBoxImp, XiCheckBoxImp)

public:
    XiRwCheckBoxImp(int32_t id, const XiString& text, XiRwEditorLineImp* row);
    void OnSelect(const XiHandle<XiControlImp>& control) override;

private:
    XiRwEditorLineImp* row_; // not counted
};

// A push button of the Detail row; a press goes to the row.
class XiRwButtonDetailImp : public XiButtonImp {
    XI_TYPE_KIND(XiRwButtonDetailImp, XiButtonImp)

public:
    XiRwButtonDetailImp(int32_t id, const XiString& text, XiRwEditorLineImp* row);
    void OnSelect(const XiHandle<XiControlImp>& control) override;

private:
    XiRwEditorLineImp* row_; // not counted
};

// An edit field bound to one property of its row's line. Reload shows the
// property as text; leaving the field stores a changed text (Store), marks
// the report modified and, on a Query Open line, has the window update the
// row titles. Gaining the focus makes the row current without moving the
// focus; a press on its button goes to the row.
class XiRwFieldImp : public XiFieldImp {
    XI_TYPE_KIND(XiRwFieldImp, XiFieldImp)

public:
    XiRwFieldImp(int32_t id, XiRwEditorLineImp* row, uint32_t propertyId, int32_t maximumLength);

    uint32_t GetPropertyId() const noexcept { return propertyId_; }
    XiRwEditorLineImp* GetRow() const noexcept { return row_; }
    // The field's text, before and after creation.
    XiString GetFieldText() const;
    // The property's value as the field's text.
    void Reload();
    // The field is left with its text: the base kind writes a changed text
    // into the property; the kinds hand it to their row. False keeps the
    // user in the field.
    [[nodiscard]] virtual bool Store(const XiString& text);

    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    void OnActivate(const XiHandle<XiControlImp>& control) override;
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;

private:
    XiRwEditorLineImp* row_; // not counted
    uint32_t propertyId_;    // ReportQueryProperty (or column index of a Detail line)
};

// TableName (0): the row's table-name change.
class XiRwFieldTableNameImp : public XiRwFieldImp {
    XI_TYPE_KIND(XiRwFieldTableNameImp, XiRwFieldImp)

public:
    XiRwFieldTableNameImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength);
    [[nodiscard]] bool Store(const XiString& text) override;
};

// ViewString (12): trimmed, to the row's view-string change.
class XiRwFieldViewStringImp : public XiRwFieldImp {
    XI_TYPE_KIND(XiRwFieldViewStringImp, XiRwFieldImp)

public:
    XiRwFieldViewStringImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength);
    [[nodiscard]] bool Store(const XiString& text) override;
};

// StyleString (13): the row's style change, whose refusal keeps the focus.
class XiRwFieldStyleImp : public XiRwFieldImp {
    XI_TYPE_KIND(XiRwFieldStyleImp, XiRwFieldImp)

public:
    XiRwFieldStyleImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength);
    [[nodiscard]] bool Store(const XiString& text) override;
};

// Suffix (15): the row's suffix change.
class XiRwSuffixImp : public XiRwFieldImp {
    XI_TYPE_KIND(XiRwSuffixImp, XiRwFieldImp)

public:
    XiRwSuffixImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength);
    [[nodiscard]] bool Store(const XiString& text) override;
};
