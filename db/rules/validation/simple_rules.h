#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/fileeng/validation.h"

// Allowed characters: letters, digits, the blank and other printable
// characters by switch, plus characters always allowed. Keys of 256 or more
// and non-printable keys always pass. Applies to String and VarString.
class XiDbValidateDefCharImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefCharImp, XiDbValidateDefImp)

public:
    // Nothing allowed, no extra characters.
    XiDbValidateDefCharImp() = default;
    // Reads the composite at the reader.
    explicit XiDbValidateDefCharImp(XiResourceImp& reader);

    void SetLetters(bool flag) noexcept { letters_ = flag ? 1 : 0; }
    void SetDigits(bool flag) noexcept { digits_ = flag ? 1 : 0; }
    void SetBlank(bool flag) noexcept { blank_ = flag ? 1 : 0; }
    void SetOther(bool flag) noexcept { other_ = flag ? 1 : 0; }
    void SetExtra(const XiString& extra) { extra_ = extra; }
    bool Allows(int32_t code) const noexcept;

    void GetDescription(XiString& out) const override;
    bool AcceptsType(const XiValueType& type) const override;
    bool CheckValue(const XiValue& value) const override;
    void SetValue(XiDbValidateImp& validator, const XiValue& value) override;
    bool FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) override;
    bool CheckText(XiDbValidateImp& validator) override;

private:
    uint8_t letters_ = 0;
    uint8_t digits_ = 0;
    uint8_t blank_ = 0;
    uint8_t other_ = 0;
    XiString extra_; // always allowed
};

// Converts typed keys and values to upper or lower case. Applies to String
// and VarString.
class XiDbValidateDefCharConvertImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefCharConvertImp, XiDbValidateDefImp)

public:
    explicit XiDbValidateDefCharConvertImp(bool upper = true) : upper_(upper ? 1 : 0) {}
    // Reads the keyword at the reader (upper or lower; another is reported).
    explicit XiDbValidateDefCharConvertImp(XiResourceImp& reader);

    void SetUpper(bool flag) noexcept { upper_ = flag ? 1 : 0; }
    bool IsUpper() const noexcept { return upper_ != 0; }
    int32_t Convert(int32_t code) const noexcept;
    XiString ConvertText(const XiString& text) const;

    void GetDescription(XiString& out) const override;
    bool AcceptsType(const XiValueType& type) const override;
    bool CheckValue(const XiValue& value) const override;
    void SetValue(XiDbValidateImp& validator, const XiValue& value) override;
    bool FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) override;
    bool CheckText(XiDbValidateImp& validator) override;

private:
    uint8_t upper_;
};

// Lower and upper bounds (null: no bound). Outside strict mode a value
// beyond a bound is moved to it; in strict mode it fails. A null value is
// no number and passes unchanged. Applies to the number types.
class XiDbValidateDefRangeImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefRangeImp, XiDbValidateDefImp)

public:
    // No bounds, not strict; the bounds take the type's code and decimals.
    explicit XiDbValidateDefRangeImp(const XiValueTypeImp& type);
    // Reads the composite at the reader; constant bound expressions.
    XiDbValidateDefRangeImp(XiResourceImp& reader, const XiValueTypeImp& type);

    const XiValue& GetLower() const noexcept { return lower_; }
    const XiValue& GetUpper() const noexcept { return upper_; }
    // A bound takes the value converted to the bounds' type; a null value
    // removes the bound.
    void SetLower(const XiValue& value) { lower_.AssignValue(value); }
    void SetUpper(const XiValue& value) { upper_.AssignValue(value); }
    void SetStrict(bool flag) noexcept { strict_ = flag ? 1 : 0; }

    void GetDescription(XiString& out) const override;
    bool AcceptsType(const XiValueType& type) const override;
    bool CheckValue(const XiValue& value) const override;
    void AdjustValue(XiDbValidateImp& validator, const XiValue& value) override;
    bool CheckText(XiDbValidateImp& validator) override;

private:
    // -1 below the lower bound, 1 above the upper one, else 0.
    int32_t Place(const XiValue& value) const;

    XiValueType type_; // of the bounds: the owner's code and decimals, no name
    XiValue lower_;
    XiValue upper_;
    uint8_t strict_ = 0;
};

// A list of allowed texts, compared ignoring case; the empty text passes.
// Applies to String and VarString.
class XiDbValidateDefStringImp : public XiDbValidateDefImp {
    XI_TYPE_KIND(XiDbValidateDefStringImp, XiDbValidateDefImp)

public:
    XiDbValidateDefStringImp() = default;
    explicit XiDbValidateDefStringImp(XiResourceImp& reader);

    void AddText(const XiString& text) { texts_.Append(text); }

    void GetDescription(XiString& out) const override;
    bool AcceptsType(const XiValueType& type) const override;
    bool CheckValue(const XiValue& value) const override;
    bool CheckText(XiDbValidateImp& validator) override;

private:
    bool Allowed(const XiString& text) const;

    XiStringArray texts_{10};
};
