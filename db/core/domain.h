#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

// One colour entry of a domain: its condition, text colour and background
// colour, each kept as read (an expression over the domain's name, which a
// field showing the domain renames to what it shows) and as the constant it
// evaluates to without a context (empty when it needs one). Both are shared
// (not copied) by copies of the entry.
class XiDbDomainColorImp : public XiImp {
    XI_TYPE_OWN(XiDbDomainColorImp)

public:
    XiDbDomainColorImp() = default;
    XiDbDomainColorImp(const XiDbDomainColorImp& other)
        : XiImp(), first_(other.first_), second_(other.second_), third_(other.third_),
          expressions_{other.expressions_[0], other.expressions_[1], other.expressions_[2]} {}
    XiDbDomainColorImp& operator=(const XiDbDomainColorImp&) = delete;

    // REQUIRES: 0 <= index < 3.
    const XiValue& GetValue(int32_t index) const noexcept {
        assert(index >= 0 && index < 3);
        return index == 0 ? first_ : (index == 1 ? second_ : third_);
    }
    void SetValue(int32_t index, const XiValue& value) {
        assert(index >= 0 && index < 3);
        (index == 0 ? first_ : (index == 1 ? second_ : third_)) = value;
    }
    // REQUIRES: 0 <= index < 3. 0 the condition, 1 the text colour, 2 the
    // background; empty when not given.
    const XiExpr& GetExpression(int32_t index) const noexcept {
        assert(index >= 0 && index < 3);
        return expressions_[index];
    }
    void SetExpression(int32_t index, const XiExpr& expression) {
        assert(index >= 0 && index < 3);
        expressions_[index] = expression;
    }

private:
    XiValue first_, second_, third_; // each empty until read
    XiExpr expressions_[3];          // as read; each empty until read
};

// A domain: a named value type of a database with what the database side
// adds: a validation definition (which also formats values as text), an
// initial value of the domain's type, a format text, a number, two switches
// and colour entries. Fields read from a definition always hold a domain: a
// named one of their database, shared, or a local one of their own. The
// definition reader lives in the view layer, which installs it with
// XiDbDatabaseDomains::SetReader.
class XiDbDomainImp : public XiValueTypeImp {
    XI_TYPE_KIND(XiDbDomainImp, XiValueTypeImp)
    XI_POOLED(XiDbDomainImp, 200)

public:
    // A String type of that length, no initial value.
    XiDbDomainImp(const XiString& name, int32_t length) : XiValueTypeImp(name, length) {}
    // A domain of the code alone.
    explicit XiDbDomainImp(int32_t typeCode) : XiValueTypeImp(typeCode) {}
    // The value-type part, then the code.
    XiDbDomainImp(const XiString& name, int32_t typeCode, int32_t decimals)
        : XiValueTypeImp(name, typeCode, decimals) {
        SetTypeCode(typeCode);
    }
    // The value-type part field by field; validation and initial value
    // shared; new copies of the colour entries.
    XiDbDomainImp(const XiDbDomainImp& other);
    ~XiDbDomainImp() override = default;

    // False when the format is empty.
    bool GetFormat(XiString& out) const override;
    // The validation definition's text of the value; empty without one.
    XiString& FormatValue(XiString& out, const XiHandle<XiValueImp>& value) const override;

    // The initial value; empty when the domain has none.
    const XiValue& GetDefaultValue() const noexcept { return defaultValue_; }
    void SetDefaultValue(const XiValue& value) { defaultValue_ = value; }
    // A value of this domain's type takes the value (converted); an empty
    // handle clears the initial value.
    void SetInitialValue(const XiValue& value);
    // A new null value of the domain's code, length and decimals.
    XiValue NewValue() const;
    const XiHandle<XiImp>& GetValidateDef() const noexcept { return validateDef_; }
    void SetValidateDef(const XiHandle<XiImp>& definition) { validateDef_ = definition; }
    const XiString& GetFormatText() const noexcept { return format_; }
    void SetFormatText(const XiString& format) { format_ = format; }
    int32_t GetNumber() const noexcept { return number_; }
    void SetNumber(int32_t number) noexcept { number_ = number; }
    bool GetFirstSwitch() const noexcept { return firstSwitch_ != 0; }
    void SetFirstSwitch(bool flag) noexcept { firstSwitch_ = flag ? 1 : 0; }
    // The rule read for the domain is a picture (a display attribute of the
    // fields that show it).
    bool GetPictureFlag() const noexcept { return pictureFlag_ != 0; }
    void SetPictureFlag(bool flag) noexcept { pictureFlag_ = flag ? 1 : 0; }
    bool GetSecondSwitch() const noexcept { return secondSwitch_ != 0; }
    void SetSecondSwitch(bool flag) noexcept { secondSwitch_ = flag ? 1 : 0; }
    void AddColor(const XiHandle<XiDbDomainColorImp>& color) { colors_.Append(color); }
    int32_t GetColorCount() const noexcept { return colors_.GetCount(); }
    // REQUIRES: 0 <= index < GetColorCount().
    XiDbDomainColorImp* ColorAt(int32_t index) const noexcept {
        assert(index >= 0 && index < colors_.GetCount());
        return colors_.AtAs<XiDbDomainColorImp>(index);
    }
    // Numbers shown as texts: a LongInt domain whose format is the fill
    // character repeated (the length, 10 for VarString, at most 10);
    // nothing for a character code below 1.
    void SetStringAsNumber(char fill);
    // The same for a fill read as a signed 8-bit character: a code below 1
    // (characters above 127 among them) changes nothing.
    void ConvertToNumber(int32_t fill) {
        if (fill >= 1)
            SetStringAsNumber(static_cast<char>(fill));
    }

    // Formats values for a domain with a validation definition; installed by
    // the layer that owns validation. Null: no text.
    using Formatter = void (*)(XiString& out, const XiHandle<XiImp>& validateDef,
                               const XiHandle<XiValueImp>& value);
    static void SetFormatter(Formatter formatter);

private:
    XiHandle<XiImp> validateDef_; // validation rules; empty when none
    XiValue defaultValue_;        // the initial value, of this type; empty when none
    XiString format_;             // the format text
    int32_t number_ = 0;
    uint8_t firstSwitch_ = 0;
    uint8_t secondSwitch_ = 0;
    uint8_t pictureFlag_ = 0;
    XiHandleArray colors_{10}; // XiDbDomainColorImp in definition order
};

using XiDbDomain = XiHandle<XiDbDomainImp>;
