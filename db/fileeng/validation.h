#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/resource_reader.h"
#include "core/defs/scope.h"
#include "core/error.h"
#include "core/expr/expr_context.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "db/views/text_control.h"
#include "script/model/action_factory.h"

class XiDbValidateImp;
class XiDbValidateFormatImp;
using XiDbTextControl = XiHandle<XiDbTextControlImp>;
using XiDbValidate = XiHandle<XiDbValidateImp>;

// Error code of a value or a text that a rule refuses.
inline constexpr int32_t kXiDbErrValidation = 204;
// Message ids of the rules (texts from the project's string table).
inline constexpr XiStringId kXiMsgSecondFormatRule = 2080;
inline constexpr XiStringId kXiMsgRefusedCharacter = 2054;
inline constexpr XiStringId kXiMsgTextNotAllowed = 2055;
inline constexpr XiStringId kXiMsgRefusedValueCharacter = 2130;
inline constexpr XiStringId kXiMsgRangeWithoutBounds = 2177;

// A validation rule of a domain, field, column or expression: it checks
// values, formats them as text, and drives the editing of one text control
// through a validator (XiDbValidateImp) that it makes for the control. The
// base accepts everything and shows a value's own text. Failures are stored
// with code 204 in the rule's own error receiver (and passed on from there
// to the current receiver).
class XiDbValidateDefImp : public XiImp {
    XI_TYPE_OWN(XiDbValidateDefImp)

public:
    explicit XiDbValidateDefImp(bool reportRefusal = true);
    ~XiDbValidateDefImp() override = default;

    // The length of the rule's mask; 0 for rules without one.
    virtual int32_t GetLength() const { return 0; }
    // The rule defines the display form (templates and pictures).
    virtual bool IsFormat() const { return false; }
    virtual bool IsPicture() const { return false; }
    // Whether the rule's mask expression is defined in what the object gives.
    virtual bool IsDefinedIn(int32_t word, const XiExprContext& object) const;
    // One line describing the rule; empty for the base.
    virtual void GetDescription(XiString& out) const { out = XiString(); }
    // The rule applies to values of the type; an empty handle always fits.
    virtual bool AcceptsType(const XiValueType& type) const;
    virtual void CreateValidator(XiDbValidate& out, const XiDbTextControl& control);
    // The display text of the value: empty for a null value under the
    // null-as-blank option, else the value's own text.
    virtual XiString& Format(XiString& out, const XiValue& value) const;
    // Evaluates the rule's mask expression in the context.
    virtual void Prepare(const XiResScope& context) { (void)context; }
    // Whether the rule's mask expression depends on the object.
    virtual bool RefersTo(const XiExprContext& context, const XiExprContext& object) const;
    // False: the value is refused (the reason stored). A rule may change
    // the value (a range moves it to its bound).
    virtual bool CheckValue(const XiValue& value) const {
        (void)value;
        return true;
    }
    // The edited text as a value, converted into out's type (out takes a
    // VarString value when empty).
    virtual void GetValue(XiDbValidateImp& validator, XiValue& out);
    virtual void AdjustValue(XiDbValidateImp& validator, const XiValue& value) {
        (void)validator;
        (void)value;
    }
    virtual void SetValue(XiDbValidateImp& validator, const XiValue& value);
    virtual void Begin(XiDbValidateImp& validator);
    // True: the (possibly changed) key goes on to the control.
    virtual bool FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) {
        (void)validator;
        (void)flag;
        (void)key;
        return true;
    }
    virtual bool CheckText(XiDbValidateImp& validator) {
        (void)validator;
        return true;
    }
    // The check the table restructuring asks for: CheckValue, unless a rule
    // of that code's own overrides it.
    virtual bool Check(const XiValue& value) const { return CheckValue(value); }

    bool ReportsRefusal() const noexcept { return report_ != 0; }
    void SetReportsRefusal(bool flag) noexcept { report_ = flag ? 1 : 0; }
    const XiError& GetErrors() const noexcept { return errors_; }

    // The process-wide null-as-blank option, off at start.
    static bool ShowNullAsBlank() noexcept;
    static void SetShowNullAsBlank(bool flag) noexcept;
    // The text of a value through a rule: empty for a null value under the
    // null-as-blank option without asking the rule.
    static XiString& FormatValue(const XiDbValidateDefImp& definition, XiString& out, const XiValue& value);

protected:
    // Stores code 204 with the text of the message id.
    template <class... A> void Fail(XiStringId id, const A&... args) const {
        XiString text;
        LookupString(text, id, args...);
        errors_->Report(kXiDbErrValidation, text);
    }

private:
    XiError errors_; // the reasons of refusals
    uint8_t report_; // a refusal is reported to the error receiver
};
using XiDbValidateDef = XiHandle<XiDbValidateDefImp>;

// A rule bound to one edited text control, with the editing state of that
// control. The plain validator hands every step to its rule.
class XiDbValidateImp : public XiImp {
    XI_TYPE_OWN(XiDbValidateImp)
    XI_POOLED(XiDbValidateImp, 25)

public:
    XiDbValidateImp(const XiDbValidateDef& definition, const XiDbTextControl& control)
        : control_(control), definition_(definition) {}
    ~XiDbValidateImp() override = default;

    virtual bool IsFormat() const { return definition_->IsFormat(); }
    virtual bool IsPicture() const { return false; }
    virtual bool GetBeepAtEnd() const { return false; }
    virtual void SetTarget(const XiDbTextControl& control) { control_ = control; }
    virtual void SetBeepAtEnd(bool flag) { (void)flag; }
    // The rule's GetValue, then this validator's AdjustValue on it.
    virtual void GetValue(XiValue& out);
    virtual void AdjustValue(const XiValue& value) { definition_->AdjustValue(*this, value); }
    virtual void SetValue(const XiValue& value) { definition_->SetValue(*this, value); }
    virtual void Begin() { definition_->Begin(*this); }
    virtual bool FilterKey(uint8_t flag, int32_t& key) { return definition_->FilterKey(*this, flag, key); }
    virtual bool CheckText() { return definition_->CheckText(*this); }
    virtual XiString& Format(XiString& out, const XiValue& value) { return definition_->Format(out, value); }
    // Takes a mask from a window's format list; false: nothing taken.
    virtual bool ApplyFormat(const XiHandle<XiDbValidateFormatImp>& formats) {
        (void)formats;
        return false;
    }
    // Types the text key by key (each key as the filter leaves it, kept
    // whatever the filter answers) and assigns the result as VarString.
    virtual void ConvertText(const XiString& text, const XiValue& value);

    const XiDbTextControl& GetTarget() const noexcept { return control_; }
    XiDbTextControlImp& Control() const noexcept { return *control_; }
    const XiDbValidateDef& GetDefinition() const noexcept { return definition_; }

private:
    XiDbTextControl control_;    // the control being edited
    XiDbValidateDef definition_; // the rule that made the validator
};

// Several rules on one value: the one that defines the display form first.
class XiDbValidateDefGroupImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefGroupImp, XiDbValidateDefImp)

public:
    explicit XiDbValidateDefGroupImp(const XiDbValidateDef& first) { Add(first); }
    static XiTypeId TypeId() noexcept { return StaticTypeId(); }

    // A format-defining member goes to the front, any other to the back.
    void Add(const XiDbValidateDef& member);
    int32_t GetCount() const noexcept { return members_.GetCount(); }
    XiDbValidateDefImp* MemberAt(int32_t index) const noexcept {
        return members_.AtAs<XiDbValidateDefImp>(index);
    }

    int32_t GetLength() const override;
    bool IsFormat() const override;
    // The members' descriptions joined by ",".
    void GetDescription(XiString& out) const override;
    void CreateValidator(XiDbValidate& out, const XiDbTextControl& control) override;
    // Each member formats the text of the one before it, in list order.
    XiString& Format(XiString& out, const XiValue& value) const override;
    void Prepare(const XiResScope& context) override;
    bool RefersTo(const XiExprContext& context, const XiExprContext& object) const override;
    // The first member that refuses hands its reason on to the group.
    bool CheckValue(const XiValue& value) const override;

private:
    XiHandleArray members_{10}; // XiDbValidateDefImp
};

// The validator of a group: one member validator per member rule, in the
// group's order. Keys, shown values and formatting run from the last member
// to the first, so that conversions act before the format and the format
// writes last.
class XiDbValidateGroupImp : public XiDbValidateImp {
    XI_TYPE_KIND(XiDbValidateGroupImp, XiDbValidateImp)
    XI_POOLED(XiDbValidateGroupImp, 25)

public:
    XiDbValidateGroupImp(const XiDbValidateDef& definition, const XiDbTextControl& control)
        : XiDbValidateImp(definition, control) {}

    void Add(const XiDbValidate& member) { members_.Append(member); }
    int32_t GetCount() const noexcept { return members_.GetCount(); }
    XiDbValidateImp* MemberAt(int32_t index) const noexcept { return members_.AtAs<XiDbValidateImp>(index); }

    bool GetBeepAtEnd() const override;
    void SetTarget(const XiDbTextControl& control) override;
    void SetBeepAtEnd(bool flag) override;
    void GetValue(XiValue& out) override;
    void AdjustValue(const XiValue& value) override;
    void SetValue(const XiValue& value) override;
    void Begin() override;
    bool FilterKey(uint8_t flag, int32_t& key) override;
    bool CheckText() override;
    XiString& Format(XiString& out, const XiValue& value) override;

private:
    XiHandleArray members_{10}; // XiDbValidateImp
};

// Keyed masks that a window hands to its validators.
class XiDbValidateFormatImp : public XiImp {
    XI_TYPE_OWN(XiDbValidateFormatImp)

public:
    XiDbValidateFormatImp() = default;
    // Replaces the value of the entry with the key, or appends one.
    void SetFormat(uint32_t key, const XiValue& value);
    // The value of the entry with the key; empty when none has it.
    void GetFormat(XiValue& out, uint32_t key) const;

private:
    std::vector<std::pair<uint32_t, XiValue>> entries_;
};

// Makes a rule from the reader's current property; the type is the owner's
// value type (empty when the owner has none).
using XiDbValidateCreator = void (*)(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType& type);

// One kind of rule in the registry of rule kinds.
class XiDbMakeValidImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiDbMakeValidImp, XiMakeInfoImp)

public:
    XiDbMakeValidImp(XiResKeywordId code, XiDbValidateCreator creator)
        : XiMakeInfoImp(code), creator_(creator) {}

    void Make(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType& type) const {
        creator_(out, reader, type);
    }

    // Reads the current property into the owner's rule handle: a rule that
    // does not fit the type is dropped silently; a second rule turns the
    // handle into a group (message 2080 for a second format). False when
    // no registered kind has the property's keyword.
    static bool ReadValidateDef(XiDbValidateDef& definition, XiResourceImp& reader, const XiValueType& type);
    static void Register(XiResKeywordId code, XiDbValidateCreator creator);
    static void Clear();

private:
    XiDbValidateCreator creator_;
};

inline void RegisterValidation(XiResKeywordId code, XiDbValidateCreator creator) {
    XiDbMakeValidImp::Register(code, creator);
}
inline void ClearValidationMakers() {
    XiDbMakeValidImp::Clear();
}

// The validation definition of a value type (a domain's); empty when it has
// none. Installed by the layer that owns domains; until then none has one.
using XiDbValidationLookup = void (*)(XiDbValidateDef& out, const XiValueTypeImp& type);
void XiDbSetValidationLookup(XiDbValidationLookup lookup);
void XiDbGetValidation(XiDbValidateDef& out, const XiValueTypeImp& type);
