// The runtime field's editing: keys, storing the text, focus and the
// notifications that reach it through its hook.

#include <cctype>
#include <cstdlib>

#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"
#include "db/core/row.h"
#include "runtime/app/application.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/typed_key.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "script/model/variable_context.h"
#include "xi/classes/application.h"
#include "xi/classes/window.h"
#include "xi/lib/interface.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"
#include "xin/event.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyLineFeed = 10;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyDelete = 127;

// Key sequences the native field runs (its key state): one begun with "-",
// one begun with ".", and "..". Enter ends each, moving the focus.
constexpr int32_t kXiKeySequenceMinus = 2;
constexpr int32_t kXiKeySequencePoint = 3;
constexpr int32_t kXiKeySequenceTwoPoints = 4;

// Keys that a field full to its length still takes: editing and moving.
bool PassesFullField(int32_t key) {
    return key == kKeyDelete || key == kKeyBackspace || key == kKeyEscape || (key >= 301 && key <= 310) ||
           key == 313 || key == 314;
}

bool IsPrintable(int32_t key) {
    return key >= kKeySpace && key <= 255 && key != kKeyDelete;
}

XiValue CopyOf(const XiValue& value) {
    return XiValue(new XiValueImp(*value));
}

bool IsNumberCode(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt || code == kXiTypeFloat ||
           code == kXiTypeDouble || code == kXiTypeNumeric;
}

// The value's text conversion reads the number at the start of a text and
// drops the rest; a field takes a typed number only when it is all number
// (blanks around it allowed).
bool IsWholeNumber(const XiString& text) {
    const char* start = text.c_str();
    while (*start == ' ')
        ++start;
    if (!*start)
        return true; // empty: the conversion decides
    char* end = nullptr;
    (void)std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

} // namespace

void XiCvFieldImp::Beep() const {
    const XiCvApplication* application = XiCvApplication::Get();
    if (application && application->Definition().GetBeepOnInvalidInput())
        (void)XinBeep();
}

bool XiCvFieldImp::RequiredRefuses(int32_t code) const {
    for (int32_t allowed : kXiFocusCodesLeavingRequired)
        if (code == allowed)
            return false;
    Beep();
    return true;
}

void XiCvFieldImp::OnChange(const XiHandle<XiControlImp>& control) {
    if (!showing_) {
        modified_ = 1;
        valueObject_->edited = 1;
    }
    if (storesEveryText_ && !showing_) {
        XiString text;
        GetText(text);
        const XiValue value = GetBoundValue();
        if (value.IsSet())
            (void)ConvertText(value, text);
    }
    XiResFieldImp::OnChange(control);
}

// The typed text into the value by its type; false (value unchanged) when
// the type refuses it. Dates and times are read leniently by the global
// patterns.
bool XiCvFieldImp::ConvertText(const XiValue& value, const XiString& text) {
    const int32_t code = value->GetTypeCode();
    if (code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime) {
        auto moment = XiMake<XiDateTimeImp>();
        if (code == kXiTypeDate)
            moment->ParseDate(text.c_str());
        else if (code == kXiTypeTime)
            moment->ParseTime(text.c_str());
        else
            moment->ParseDateTime(text.c_str());
        moment->Normalize();
        XiValue(value).AssignValue(XiValue(moment));
        return true;
    }
    if (IsNumberCode(code) && !IsWholeNumber(text))
        return false;
    const XiValue old = CopyOf(value);
    if (value->AssignFrom(XiValue(text)))
        return true;
    XiValue(value).AssignValue(old);
    return false;
}

void XiCvFieldImp::TellNotConvertible(XiValueImp& value) const {
    // The focus stays in the field; without a word the user would not know
    // why, nor that nothing was stored.
    XiApplication* application = XiApplication::Get();
    if (!application)
        return;
    XiString typeName, message;
    GetTypeName(typeName, value.GetTypeCode(), value.GetType());
    LookupString(message, kXiMsgNotConvertible, typeName);
    application->Warning("%s", message.c_str());
}

bool XiCvFieldImp::StoreText(bool setNull, int32_t code) {
    const XiValue value = GetBoundValue();
    if (value.IsEmpty())
        return true;
    if (validator_.IsSet() && !validator_->CheckText()) {
        Beep();
        return false;
    }
    XiString text;
    GetText(text);
    if (required_ && text.IsEmpty())
        return !RequiredRefuses(code);
    const XiValue old = CopyOf(value);
    if (!setNull && modified_) {
        if (text.IsEmpty() && emptyIsNull_ && nullOnEmpty_) {
            value->SetNull(true);
        } else if (validator_.IsSet()) {
            XiValue target(value);
            validator_->GetValue(target);
            validator_->SetValue(value);
        } else if (!ConvertText(value, text)) {
            Beep();
            TellNotConvertible(*value);
            return false;
        }
    }
    if (setNull) {
        value->SetNull(true);
        if (validator_.IsSet())
            validator_->SetValue(value);
        else
            XiResFieldImp::SetText(XiString());
        modified_ = 1;
    }
    if (required_) {
        XiString now;
        const bool empty = nullOnEmpty_ ? value->IsNull() : value.AsString(now).IsEmpty();
        if (empty && RequiredRefuses(code))
            return false;
    }
    if (changeActions_.IsSet() && modified_ && !RunChangeActions(old, code)) {
        XiValue(value).AssignValue(old);
        ApplyColors(XiHandle<XiCvContextImp>(InterfaceContext()));
        if (displayRequested_) {
            // The actions asked for a redisplay: what they queued runs now
            // while the field keeps the refused text for the user to correct.
            displaySuppressed_ = 1;
            if (XiCvApplication* application = XiCvApplication::Get())
                application->ProcessPendingRequests();
            displaySuppressed_ = 0;
        }
        modified_ = 1;
        return false;
    }
    return true;
}

// Runs the change actions with the old value in the change variable and the
// interface's modification check off; false when they veto the edit.
bool XiCvFieldImp::RunChangeActions(const XiValue& old, int32_t code) {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (!itf)
        return true;
    const XiHandle<XiControlImp> keep(this);
    const XiHandle<XiControlImp> keepInterface(itf);
    XiResVariableContext context =
        actionContext_.IsSet() ? actionContext_ : XiResVariableContext(itf->GetContext().Get());
    if (changeVariableGiven_)
        (void)XiCvAssignThrough(changeVariable_, context, old);
    XiValue result(true);
    displayRequested_ = 0;
    itf->SetModificationCheck(false);
    commitCode_ = code;
    const XiResAction actions(changeActions_); // they may end their owner
    const ExecuteStatus status = actions->Execute(context, result);
    commitCode_ = 0;
    itf->SetModificationCheck(true);
    return !XiCvIsVeto(status, result);
}

bool XiCvFieldImp::OnLoseFocus(XiFocusEvent& record) {
    const XiHandle<XiControlImp> keep(this);
    struct Handling {
        uint8_t& flag;
        const uint8_t before;
        explicit Handling(uint8_t& f) : flag(f), before(f) { flag = 1; }
        ~Handling() { flag = before; }
    } handling(handlingLeave_);
    if (!pendingText_.IsEmpty()) {
        XiResFieldImp::SetText(pendingText_);
        pendingText_ = XiString();
    }
    if (!StoreText(false, record.argument))
        return false;
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (leaveCheck_ && itf && !leaveCheck_->Run(record, itf->GetContext()))
        return false;
    ApplyColors(XiHandle<XiCvContextImp>(InterfaceContext()));
    modified_ = 0;
    if (!XiResFieldImp::OnLoseFocus(record))
        return false;
    if (XiCvContextImp* context = InterfaceContext())
        context->SetCurrentField(XiHandle<XiCvFieldValueObject>());
    return true;
}

bool XiCvFieldImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    if (!XiResFieldImp::OnGetFocus(control))
        return false;
    if (XiCvContextImp* context = InterfaceContext(); context && !expression_.IsEmpty()) {
        XiCvFindBoundVariable(expression_, *this, valueObject_->variable);
        context->SetCurrentField(valueObject_);
    }
    return true;
}

void XiCvFieldImp::OnActivate(const XiHandle<XiControlImp>& control) {
    (void)control;
    if (activationActions_.IsEmpty())
        return;
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (!itf)
        return;
    const XiHandle<XiControlImp> keep(this);
    const XiResAction actions(activationActions_);
    (void)actions->Execute(XiResVariableContext(itf->GetContext().Get()), XiValue());
}

bool XiCvFieldImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    const XiHandle<XiControlImp> keep(this);
    const XiCvApplication* application = XiCvApplication::Get();
    // 1. The null key stores null and is not typed.
    if (application && record.key == application->Definition().GetNullKey() && nullOnEmpty_ &&
        !IsReadOnlyControl()) {
        if (StoreText(true, 0))
            modified_ = 0;
        return false;
    }
    // 2. A text a validator refused comes back at the next key.
    if (!pendingText_.IsEmpty()) {
        if (record.key != kKeyEscape)
            XiResFieldImp::SetText(pendingText_);
        pendingText_ = XiString();
    }
    // 3. Typing may open another window, which then takes the key.
    if (activateOnTyping_ && IsPrintable(record.key)) {
        XinWindow* before = XiCvNativeWindowOf(XiCvInterfaceOf(*this));
        OnActivate(XiHandle<XiControlImp>(this));
        XinWindow* active = XinWindowGetActive();
        if (active && active != before) {
            if (record.key != kKeySpace)
                XiCvSendCharacter(active, record);
            return false;
        }
    }
    // 4. The validator filters the key and may replace it. A key it refuses
    // still goes on while the field runs a key sequence: the text as it is
    // now comes back at the next key or when the focus leaves.
    if (validator_.IsSet()) {
        int32_t key = record.key;
        XiString before;
        GetText(before);
        const bool taken = validator_->FilterKey(IsReadOnlyControl() ? 1 : 0, key);
        record.key = key;
        // A validator types the keys it takes itself, past the native
        // field's change notice: what it typed is the user's edit, to be
        // stored when the focus leaves.
        XiString after;
        GetText(after);
        if (after.NotEquals(before))
            OnChange(XiHandle<XiControlImp>(this));
        if (!taken) {
            const int32_t state = GetCObject() ? GetCObject()->key_state : 0;
            if (state == kXiKeySequenceMinus || state == kXiKeySequencePoint)
                GetText(pendingText_);
            else if (state != kXiKeySequenceTwoPoints)
                return false;
        }
    }
    // 5. A field full to its length takes no more characters.
    if (limitInput_ && (validator_.IsEmpty() || !validator_->GetBeepAtEnd())) {
        XiString text;
        GetText(text);
        if (GetBufferLength() > 0 && text.GetLength() >= GetBufferLength() && !PassesFullField(record.key)) {
            bool enterMoves = false;
            if (XiCvInterfaceImp* itf = XiCvInterfaceOf(*this))
                enterMoves = itf->GetEnterMovesFocus();
            const bool enter = record.key == kKeyEnter || record.key == kKeyLineFeed;
            if (!(enter && enterMoves)) {
                int32_t start = 0, end = 0;
                if (IsCreated())
                    GetSelection(start, end);
                if (end <= start) {
                    Beep();
                    return false;
                }
            }
        }
    }
    return true;
}

bool XiCvFieldImp::OnContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvFieldImp::OnEvent42(XiEvent42Record& record) {
    XiCvContextMenuAt(*this, popupMenu_, record.point);
}

// --- Notifications ----------------------------------------------------------------

// Whether the validation's mask names one of the changed variables: they
// are asked for as the variables of a context of their own.
bool XiCvFieldImp::ValidationRefersTo(const XiHandleArray& changes) const {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (validation_.IsEmpty() || !itf || itf->GetContext().IsEmpty() || changes.GetCount() == 0)
        return false;
    XiChangedVariableList own;
    const XiChangedVariableList* changed = XiCvChangedVariables(changes, *itf, own);
    auto object = XiMake<XiResVariableContextImp>();
    for (int32_t i = 0; i < changed->GetCount(); ++i)
        if (XiVariableImp* variable = changed->At(i))
            (void)object->AddVariable(XiHandle<XiVariableImp>(variable), true);
    return object->GetVariableCount() > 0 &&
           validation_->RefersTo(XiExprContext(itf->GetContext().Get()), XiExprContext(object.Get()));
}

void XiCvFieldImp::OnObjectChanged(const XiHandleArray& changes) {
    // While the user types, each pass reports the field's own edit back to
    // it; showing the bound value then would throw the typed text away
    // before the focus loss stores it. The text stays until it is stored.
    const bool typing = modified_ != 0;
    if (!typing && (XiCvRefersTo(changes, *this,
                                 {&expression_, &colors_[0], &colors_[1], &colors_[2], &colors_[3],
                                  &colors_[4], &colors_[5], &nullColor_, &protection_, &toolTip_}) ||
                    ValidationRefersTo(changes))) {
        ShowValue();
        return;
    }
    if (XiCvRefersTo(changes, *this, {&PromptExpression()}))
        ShowPrompt(false);
}

bool XiCvFieldImp::OnRowUpdated(const XiDbRow& row, const XiDbRow& first, const XiDbRow& second) {
    if (row.IsEmpty() || first.IsEmpty() || second.IsEmpty() || columnIndex_ < 0)
        return false;
    const int32_t at = columnIndex_;
    if (at >= row->GetColumnCount() || at >= first->GetColumnCount() || at >= second->GetColumnCount())
        return false;
    const XiValue own = GetBoundValue();
    if (own.IsEmpty() || row->ColumnAt(at)->GetValue().Get() != own.Get())
        return false; // the change concerns another row
    XiValue before = first->ColumnAt(at)->GetValue();
    const XiValue& after = second->ColumnAt(at)->GetValue();
    if (XiCvSameValue(before, after))
        return false;
    const XiHandle<XiControlImp> keep(this);
    if (XiCvSameValue(own, before)) {
        XiValue(own).AssignValue(after);
        ShowValue();
    } else if (!XiCvSameValue(own, after)) {
        XiString mine, theirs, question, keepText, takeText;
        XiString shown;
        if (IsCreated())
            GetText(mine);
        else
            own.AsString(mine);
        after->IsNull() ? void(theirs = XiString()) : void(after.AsString(theirs));
        LookupString(question, kXiMsgFieldRowChanged, mine.c_str(), theirs.c_str());
        LookupString(keepText, kXiMsgFieldKeepMine);
        LookupString(takeText, kXiMsgFieldTakeNew);
        XiApplication* application = XiApplication::Get();
        // The question is finished text: shown as it stands, never used as
        // a format again (a value holding "%" appears literally).
        if (application &&
            application->Ask(keepText.c_str(), takeText.c_str(), nullptr, "%s", question.c_str()) == 1) {
            XiValue(own).AssignValue(after);
            ShowValue();
        }
    }
    before.AssignValue(after);
    return false;
}

void XiCvFieldImp::OnValuesChanged(const XiHandle<XiCvContextImp>& context) {
    const XiValue value = GetBoundValue();
    if (context.IsSet() && value.IsSet() && context->IsValueChanged(value.Get()))
        ShowValue();
}

void XiCvFieldImp::ChangeFormat(const XiHandleArray& formats) {
    EnsureValidator(false);
    if (validator_.IsEmpty())
        return;
    for (int32_t i = 0; i < formats.GetCount(); ++i) {
        XiImp* item = formats.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiDbValidateFormatImp::StaticTypeId()))
            (void)validator_->ApplyFormat(
                XiHandle<XiDbValidateFormatImp>(static_cast<XiDbValidateFormatImp*>(item)));
    }
}

void XiCvFieldImp::WriteState(XiResNodeBuilder& builder) {
    if (!builder.BeginNode(kXiTypeField) && !builder.AddProperty(kXiTypeField, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwStateControlId, kXiKindLong))
        (void)builder.SetValue(XiValue(GetId()));
    if (!expression_.IsEmpty()) {
        const XiValue value = XiCvEvaluate(expression_, *this);
        if (value.IsSet() && builder.AddProperty(kXiKwStateValue, kXiKindString))
            (void)builder.SetValue(XiValue(value->IsNull() ? XiString() : value.AsString()));
    }
    if (GetLabel().IsSet()) {
        XiString prompt;
        GetLabel()->GetText(prompt);
        if (builder.AddProperty(kXiKwStatePrompt, kXiKindString))
            (void)builder.SetValue(XiValue(prompt));
    }
    builder.EndComposite(kXiTypeField);
}
