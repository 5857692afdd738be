#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/string.h"
#include "core/values/value.h"
#include "db/fileeng/validation.h"
#include "db/rules/validation/mask_expression.h"

// A numeric picture: digit positions (9 with zeros, Z with blanks), a
// decimal point, thousands separators, a floating currency symbol ($) or
// check protection (*), signs (+ - and parentheses), CR and DR markers and
// a percent sign. The validator edits the number like a calculator: whole
// digits typed at the point push the number to the left, fraction digits
// follow the point, and the control always shows the formatted number.
class XiDbValidateDefPictureImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefPictureImp, XiDbValidateDefImp)

public:
    // Empty picture and expression.
    XiDbValidateDefPictureImp() = default;
    // The property's value is the picture expression.
    explicit XiDbValidateDefPictureImp(XiResourceImp& reader);

    void SetPictureText(const XiString& picture);
    void SetPictureExpression(const XiExpr& expression) { expression_.Set(expression); }
    const XiString& GetPictureText() const noexcept { return picture_; }
    int32_t GetDecimalIndex() const noexcept { return decimalIndex_; }
    // The picture has a position for the sign.
    bool HasSignPosition() const;

    // The display text of a raw number (optional minus, digits, point,
    // digits); full tells whether every whole position was used.
    std::string FormatRaw(const std::string& raw, bool& full) const;
    // The same into out, which holds GetLength() characters; false when the
    // text is blank (nothing written).
    bool FormatInto(std::string_view raw, bool& full, char* out) const;

    int32_t GetLength() const override { return picture_.GetLength(); }
    bool IsFormat() const override { return true; }
    bool IsPicture() const override { return true; }
    bool IsDefinedIn(int32_t word, const XiExprContext& object) const override;
    void GetDescription(XiString& out) const override { out = XiString("Picture"); }
    void CreateValidator(XiDbValidate& out, const XiDbTextControl& control) override;
    XiString& Format(XiString& out, const XiValue& value) const override;
    void Prepare(const XiResScope& context) override;
    bool RefersTo(const XiExprContext& context, const XiExprContext& object) const override;
    void GetValue(XiDbValidateImp& validator, XiValue& out) override;
    void SetValue(XiDbValidateImp& validator, const XiValue& value) override;
    void Begin(XiDbValidateImp& validator) override;
    bool FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) override;

    void RecomputeDecimalIndex();

private:
    XiDbMaskExpression expression_;
    XiString picture_;
    int32_t decimalIndex_ = 0; // the first "." or the length
};

// The validator of a picture: the raw number being edited.
class XiDbValidatePictureImp : public XiDbValidateImp {
    XI_TYPE_KIND(XiDbValidatePictureImp, XiDbValidateImp)
    XI_POOLED(XiDbValidatePictureImp, 25)

public:
    XiDbValidatePictureImp(const XiHandle<XiDbValidateDefPictureImp>& definition,
                           const XiDbTextControl& control)
        : XiDbValidateImp(definition, control) {
        assert(definition.IsSet());
    }

    bool IsPicture() const override { return true; }
    bool GetBeepAtEnd() const override { return beep_ != 0; }
    void SetBeepAtEnd(bool flag) override { beep_ = flag ? 1 : 0; }
    void ConvertText(const XiString& text, const XiValue& value) override;

    // The definition's slots, for this validator.
    void TakeValue(XiValue& out);
    void ShowValue(const XiValue& value);
    void Start();
    bool Filter(uint8_t flag, int32_t& key);

    const std::string& GetRaw() const noexcept { return raw_; }

private:
    XiDbValidateDefPictureImp& Picture() const {
        assert(GetDefinition().IsSet() &&
               GetDefinition()->IsKindOf(XiDbValidateDefPictureImp::StaticTypeId()));
        return *static_cast<XiDbValidateDefPictureImp*>(GetDefinition().Get());
    }
    std::string Formatted();
    int32_t RawIndex(int32_t position) const;
    bool Type(int32_t key, int32_t& caret, bool& changed);
    int32_t DeleteRange(int32_t start, int32_t end);
    void Show(int32_t start, int32_t end);

    std::string raw_;   // the number being edited
    std::string saved_; // as the last ShowValue left it
    uint8_t full_ = 0;  // every whole position is used
    uint8_t beep_ = 0;
};
