#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "core/color.h"
#include "core/defs/keyword.h"
#include "db/fileeng/validation.h"
#include "db/views/text_control.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/leave_check.h"
#include "xi/controls/res_field.h"

class XiCvInterfaceImp;
class XiDbDomainImp;

// The definition node of a runtime field.
constexpr XiResKeywordId kXiTypeField = 3122;
// Properties of a field that the runtime field reads itself.
constexpr XiResKeywordId kXiKwFieldChangeActions = 3110; // 3294 actions, 3500 change variable
constexpr XiResKeywordId kXiKwFieldActivation = 3111;    // 3294 actions, 3325 button mode, 3986
constexpr XiResKeywordId kXiKwFieldChangeVariable = 3500;
constexpr XiResKeywordId kXiKwFieldButtonMode = 3325;
constexpr XiResKeywordId kXiKwFieldActivateOnTyping = 3986;
constexpr XiResKeywordId kXiKwFieldNullColor = 3328;
constexpr XiResKeywordId kXiKwFieldEmptyIsNull = 3330;
constexpr XiResKeywordId kXiKwFieldLimitInput = 3094;
constexpr XiResKeywordId kXiKwFieldRequired = 3801;
constexpr XiResKeywordId kXiKwFieldProtection = 1548;
constexpr XiResKeywordId kXiKwFieldTemplate = 2067;
constexpr XiResKeywordId kXiKwFieldPicture = 2068;
// State snapshot: the value of the field.
constexpr XiResKeywordId kXiKwStateValue = 1028;
constexpr XiResKeywordId kXiKwStatePrompt = 1562;
// The question asked when a row changed under a field the user edited:
// the text, then the two buttons (keep mine, take the new value).
constexpr int32_t kXiMsgFieldRowChanged = 3009;
constexpr int32_t kXiMsgFieldTakeNew = 3010;
constexpr int32_t kXiMsgFieldKeepMine = 3011;
// A colour rule of a domain that does not bind in a field.
constexpr int32_t kXiMsgFieldDomainColor = 3298;
// Focus codes that let an empty required field go (closing, cancelling).
constexpr int32_t kXiFocusCodesLeavingRequired[] = {12, 15, 16};

// The data-bound edit field of a project window. It shows the value of its
// field expression (3495): a variable, a member or a record's column
// ("Row.Column") is edited in place, any other expression is shown as
// protected text. Around the value it evaluates colour, protection and
// tool-tip expressions and a prompt; a column whose type is a domain gives
// it its widths, flags, validation and colour rules.
//
// The text goes into the bound value when the focus leaves (StoreText):
// converted to the value's type, refused (a beep when the application
// asks for one) when it does not convert, when a required field is empty
// or when the change actions veto; the field then keeps the focus. The
// window's events reach it through XiCvFieldHookImp.
//
// Life: built from the definition (column index -2), then ResolveBinding
// (when the window is built), BindNames, Refresh; ShowValue follows every
// change notification. GUI thread only.
class XiCvFieldImp : public XiResFieldImp {
    XI_TYPE_KIND(XiCvFieldImp, XiResFieldImp)

public:
    // Reads every property of the node; one that neither the field nor its
    // base takes is reported.
    XiCvFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    // The members without a node, for kinds that read their own definition.
    XiCvFieldImp();
    ~XiCvFieldImp() override;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // --- Binding and display --------------------------------------------------------

    // Looks the expression text up as "Row.Column" and takes the column's
    // widths, flags, null-on-empty and domain colour rules; builds the
    // prompt. Sent once, while the window is built.
    virtual void ResolveBinding(const XiHandle<XiCvContextImp>& context);
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Shows the value and evaluates every expression; constant ones are
    // applied and dropped.
    void Refresh() override;
    virtual void ShowValue();
    virtual void ApplyColors(const XiHandle<XiCvContextImp>& context);
    // The field expression in script text (the query field: its column).
    virtual XiString GetExpressionText() const;
    // An explicit colour replaces that part's expression for good.
    void SetColor(int32_t part, XiColor color) override;
    // The attribute 256 follows the flag or the database's protection.
    void SetReadOnly(bool flag);
    void UpdateBinding() override { UpdateWriteProtection(); }
    void UpdateWriteProtection();
    // The value object the expression designates (variable, member or
    // column); empty for a computed field.
    XiValue GetBoundValue() const;

    void SetMaxLength(int32_t length);
    void SetPixelWidth(int32_t pixels);
    int32_t GetPixelWidth() const noexcept { return pixelWidth_; }
    bool IsReadOnlyControl() const { return HasAttributes(256); }

    // --- Editing --------------------------------------------------------------------

    bool IsModified() const override { return modified_ != 0; }
    // True while the field handles the focus leaving it (its text is stored
    // and its leave checks run): its window must not close under it then.
    bool IsHandlingLeave() const noexcept { return handlingLeave_ != 0; }
    // The user changed the text.
    void OnChange(const XiHandle<XiControlImp>& control) override;
    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    void OnActivate(const XiHandle<XiControlImp>& control) override;
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    bool OnContextMenu() override;
    void OnEvent42(XiEvent42Record& record) override;
    // Moves the text into the bound value (or makes it null); false keeps
    // the focus in the field.
    [[nodiscard]] bool StoreText(bool setNull, int32_t code);
    virtual void OnObjectChanged(const XiHandleArray& changes);
    virtual bool OnRowUpdated(const XiDbRow& row, const XiDbRow& first, const XiDbRow& second);
    virtual void OnValuesChanged(const XiHandle<XiCvContextImp>& context);
    virtual void ChangeFormat(const XiHandleArray& formats);
    virtual void WriteState(XiResNodeBuilder& builder);

    // The slider's number field stores every text it is given at once.
    void SetStoresEveryText(bool on) noexcept { storesEveryText_ = on; }
    void SetText(const XiString& text) override;

    // What the change pass reads of the field: the variable it edits and
    // whether the user edited it since the last pass.
    const XiHandle<XiCvFieldValueObject>& GetFieldValueObject() const noexcept { return valueObject_; }
    int32_t GetColumnIndex() const noexcept { return columnIndex_; }
    int32_t GetBoundPosition() const noexcept { return columnIndex_; }
    const XiDbValidate& GetValidator() const noexcept { return validator_; }
    // REQUIRES: 0 <= slot < 6.
    const ActionExpression& GetColorExpression(int32_t slot) const noexcept {
        assert(slot >= 0 && slot < 6);
        return colors_[slot];
    }
    XiColor GetBackgroundColor() const noexcept { return background_; }
    // The pending text a refused key left; empty without one.
    const XiString& GetPendingText() const noexcept { return pendingText_; }

protected:
    // One property of the definition; false when neither this class nor
    // the base takes it.
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    XiCvContextImp* InterfaceContext() const;
    // The prompt text shown with the field number as the application
    // orders them; prompt expression dropped afterwards when drop is set.
    void ShowPrompt(bool drop);
    // The background as the value and the null colour decide.
    XiColor BackgroundFor(const XiValue& value, bool useNullColor);
    // The validation definition (the domain's when none was given) and a
    // validator over this field when there is none yet.
    void EnsureValidator(bool fresh);

    uint8_t nullColorGiven_ = 0;
    uint8_t emptyIsNull_ = 1;
    XiColor background_;
    XiColor nullBackground_;
    ActionExpression nullColor_;

private:
    bool ReadChangeActions(XiResourceImp& node, XiCvInterfaceImp* interface);
    bool ReadActivation(XiResourceImp& node, XiCvInterfaceImp* interface);
    bool ReadValidation(XiResourceImp& node);
    // Applies a maximum length that the script definition orders before
    // the width the reader stands on, when the file gives it later.
    void TakeEarlierMaxLength(XiResourceImp& node);
    void BuildDomainColorRules(XiDbDomainImp& domain);
    void DropConstants();
    bool ConvertText(const XiValue& value, const XiString& text);
    bool RunChangeActions(const XiValue& old, int32_t code);
    void Beep() const;
    // Tells the user that the typed text does not convert to the value's type.
    void TellNotConvertible(XiValueImp& value) const;
    bool RequiredRefuses(int32_t code) const;
    bool ValidationRefersTo(const XiHandleArray& changes) const;

    // Colour slots: parts 0, 1, 5, 6, 4 and 8 in that order.
    static constexpr int32_t kColorParts[6] = {0, 1, 5, 6, 4, 8};
    static int32_t SlotOfPart(int32_t part);

    ActionExpression expression_;            // 3495
    int32_t columnIndex_ = -2;               // -2 unresolved, -1 names no column
    uint8_t nullOnEmpty_ = 1;                // the bound column takes an empty text as null
    uint8_t required_ = 0;                   // 3801
    XiResAction changeActions_;              // 3110 / 3294
    XiResAction activationActions_;          // 3111 / 3294
    uint8_t activateOnTyping_ = 0;           // 3111 / 3986
    XiDbValidateDef validation_;             // 2067, 2068 or the domain's
    XiDbValidate validator_;                 // made over a text control of this field
    uint8_t explicit_ = 0;                   // bits: 1 length, 2 pixel width, 4 attr 16, 8 attr 8, 16 prompt
    uint8_t modified_ = 0;                   // the user changed the text since it was stored or shown
    uint8_t handlingLeave_ = 0;              // inside OnLoseFocus
    uint8_t changeVariableGiven_ = 0;        // 3500 was read
    ActionExpression changeVariable_;        // 3500
    ActionExpression colors_[6];             // by slot, see kColorParts
    ActionExpression protection_;            // 1548
    XiString popupMenu_;                     // 3627
    uint8_t displaySuppressed_ = 0;          // while a refused edit is undone
    uint8_t displayRequested_ = 0;           // set by every ShowValue
    std::unique_ptr<LeaveCheck> leaveCheck_; // 3810; none when not given
    XiString pendingText_;                   // restored at the next key or focus loss
    int32_t commitCode_ = 0;                 // the focus code while the change actions run
    ActionExpression toolTip_;               // 1754
    uint8_t databaseProtected_ = 0;          // the bound column's database is write-protected
    uint8_t readOnly_ = 0;                   // last SetReadOnly
    uint8_t limitInput_ = 0;                 // 3094; default from the application
    uint8_t domainTextRules_ = 0;            // part 0 was compiled from the domain's rules
    uint8_t domainBackgroundRules_ = 0;
    XiHandle<XiDbDomainImp> domain_;     // the bound column's domain; empty when none
    XiResVariableContext actionContext_; // where the change actions were bound
    int32_t pixelWidth_ = 0;             // last SetPixelWidth
    bool storesEveryText_ = false;       // see SetStoresEveryText
    bool showing_ = false;               // ShowValue sets the text: no edit
    XiHandle<XiCvFieldValueObject> valueObject_ = XiMake<XiCvFieldValueObject>();
};

// The field's hook: the window's events go to the field's operations.
class XiCvFieldHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvFieldHookImp, XiCvHookImp)

public:
    explicit XiCvFieldHookImp(XiCvFieldImp* field) noexcept : XiCvHookImp(field), field_(field) {}

    bool NeedsFocusValidation() override { return field_->IsModified(); }
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { field_->BindNames(context); }
    void Refresh() override { field_->Refresh(); }
    void ObjectChanged(const XiHandleArray& changes) override { field_->OnObjectChanged(changes); }
    bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) override {
        return field_->OnRowUpdated(buffer, oldRow, newRow);
    }
    void ResumeFocus(const XiHandle<XiCvContextImp>& context) override { field_->OnValuesChanged(context); }
    void FormatChanged(const XiHandleArray& formats) override { field_->ChangeFormat(formats); }
    void WriteState(XiResNodeBuilder& builder) override { field_->WriteState(builder); }
    void WindowBuilt(const XiHandle<XiCvContextImp>& context) override { field_->ResolveBinding(context); }

private:
    XiCvFieldImp* field_; // not counted, as the base's control
};

// The text control through which a validator edits a field: each operation
// goes to the field. The field outlives it (the field's validator holds it).
class XiCvFieldTextControlImp : public XiDbTextControlImp {
    XI_TYPE_OWN(XiCvFieldTextControlImp)

public:
    explicit XiCvFieldTextControlImp(XiCvFieldImp* field) noexcept : field_(field) {}

    XiString GetText() const override;
    // Before the field is created, the field's XI error and 0 to 0.
    void GetSelection(int32_t& start, int32_t& end) const override;
    // Before creation the definition's edit-state option, then whether the
    // native field is in a key state.
    bool GetFlag() const override;
    void SetText(const XiString& text) override;
    void SetSelection(int32_t start, int32_t end) override { field_->SetSelection(start, end); }
    // True marks the field modified; false does nothing.
    void SetFlag(bool on) override;
    // The field's buffer length; its explicit-setting flags stay.
    void SetMaxLength(int32_t length) override { field_->SetBufferLength(length); }

private:
    XiCvFieldImp* field_; // not counted
};

// Registers the field (3122) in the object map and as a form child.
void RegisterRuntimeFields();
