#pragma once

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/fileeng/validation.h"
#include "db/rules/validation/mask_expression.h"

// An edit template: placeholders (9 8 A N n B X for digits, blanks, letters
// and any character; D M Y H h m S s a for date and time fields) and literal
// characters. Keys fill the placeholders one by one, the control shows the
// mask merged with what was typed, and the value holds the typed characters
// only, or for date and time values the date-time they spell. A mask that
// starts with a date field also takes relative entries: "+", "-" or "=",
// a number and an optional unit letter (D W M Y).
class XiDbValidateDefTemplateImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefTemplateImp, XiDbValidateDefImp)

public:
    // Empty mask and expression.
    XiDbValidateDefTemplateImp() = default;
    // The property's value is the mask expression.
    explicit XiDbValidateDefTemplateImp(XiResourceImp& reader);

    void SetTemplateText(const XiString& mask) { mask_ = mask; }
    void SetTemplateExpression(const XiExpr& expression) { expression_.Set(expression); }
    const XiString& GetTemplateText() const noexcept { return mask_; }

    int32_t GetLength() const override { return mask_.GetLength(); }
    bool IsFormat() const override { return true; }
    bool IsDefinedIn(int32_t word, const XiExprContext& object) const override;
    void GetDescription(XiString& out) const override { out = XiString("Template"); }
    void CreateValidator(XiDbValidate& out, const XiDbTextControl& control) override;
    XiString& Format(XiString& out, const XiValue& value) const override;
    void Prepare(const XiResScope& context) override;
    bool RefersTo(const XiExprContext& context, const XiExprContext& object) const override;
    void GetValue(XiDbValidateImp& validator, XiValue& out) override;
    void SetValue(XiDbValidateImp& validator, const XiValue& value) override;
    void Begin(XiDbValidateImp& validator) override { (void)validator; }
    bool FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) override;
    bool CheckText(XiDbValidateImp& validator) override;

    // The mask merged with the entered characters: placeholders take them
    // in order (blanks once used up), literals show themselves; empty for
    // no entered characters under the null-as-blank option.
    static std::string Merge(const std::string& mask, const std::string& entered);
    // The number of placeholder positions of the mask.
    static int32_t Capacity(const std::string& mask);
    // The value's text as a LongInt or ShortInt is entered: zero-padded to
    // the mask's 9 and 8 positions when the mask has a 9.
    static std::string PaddedNumber(const std::string& mask, const std::string& text);

    // Fails a text with message 2054 about the character.
    void FailCharacter(int32_t code) const { Fail(kXiMsgRefusedCharacter, code); }

private:
    XiString mask_;
    XiDbMaskExpression expression_;
};

// The validator of a template: the entered characters and the state of a
// relative date entry.
class XiDbValidateTemplateImp : public XiDbValidateImp {
    XI_TYPE_KIND(XiDbValidateTemplateImp, XiDbValidateImp)
    XI_POOLED(XiDbValidateTemplateImp, 25)

public:
    XiDbValidateTemplateImp(const XiHandle<XiDbValidateDefTemplateImp>& definition,
                            const XiDbTextControl& control);

    bool GetBeepAtEnd() const override { return beep_ != 0; }
    void SetBeepAtEnd(bool flag) override { beep_ = flag ? 1 : 0; }
    // Format entry 0 of the list becomes the mask of this validator.
    bool ApplyFormat(const XiHandle<XiDbValidateFormatImp>& formats) override;
    // Types the text into a scratch control, then takes the value.
    void ConvertText(const XiString& text, const XiValue& value) override;

    // The definition's slots, for this validator.
    void TakeValue(XiValue& out);
    void ShowValue(const XiValue& value);
    bool Filter(uint8_t flag, int32_t& key);
    bool CheckEntered();

    const std::string& GetEntered() const noexcept { return entered_; }
    bool InRelativeEntry() const noexcept { return relative_ != 0; }

private:
    enum Class { kFree = 0, kField = 1, kRefuse = 2, kLiteral = 3, kEnd = 4 };

    std::string Mask() const;
    bool IsPlaceholder(const std::string& mask, int32_t position) const;
    // The class of the key at the position. Unless probing, a relative
    // entry begins here when the key starts one.
    Class Classify(int32_t key, int32_t position, bool probe = false);
    int32_t InputIndex(int32_t position) const;
    int32_t PositionOf(int32_t index) const;
    bool Insert(uint8_t flag, int32_t key, int32_t& position, bool& changed);
    void DeleteRange(int32_t start, int32_t end);
    void Show(int32_t start, int32_t end);
    // The date the relative entry names, from the date shown or today;
    // false when it lies outside the years 1 to 9999.
    bool RelativeDate(XiDateTime& date) const;

    std::string entered_;         // characters typed into placeholders
    std::string saved_;           // as the last ShowValue left them
    uint8_t relative_ = 0;        // a relative date entry is being typed
    uint8_t relativeToShown_ = 0; // it began with "="
    XiValue shownDate_;           // DateTime: the date last shown, or null
    XiString override_;           // a mask from a format list
    uint8_t beep_ = 0;
};
