#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"

class XiValueImp;
class XiValueObjectDefImp;

// The fifteen type codes of script values. They travel in definition nodes
// and index the comparison and conversion matrices (codes 0 to 13).
enum XiValueTypeCode : int32_t {
    kXiTypeString = 0,    // fixed-length text
    kXiTypeVarString = 1, // text sized to its content
    kXiTypeShortInt = 2,  // 16-bit signed
    kXiTypeLongInt = 3,   // 32-bit signed
    kXiTypeFloat = 4,     // 32-bit floating point
    kXiTypeDouble = 5,    // 64-bit floating point
    kXiTypeBoolean = 6,   // one byte, 0 or 1
    kXiTypeDateTime = 7,  // date and time
    kXiTypeDate = 8,      // date, time part null
    kXiTypeTime = 9,      // time, date part null
    kXiTypeNumeric = 10,  // decimal number held scaled by 10^decimals in a double
    kXiTypeArray = 11,    // fixed number of elements of one element type
    kXiTypeObject = 12,   // instance of a script class
    kXiTypeBinary = 13,   // blob
    kXiTypeUnknown = 14,  // the type of a result that cannot be typed
};

// Number of codes that take part in comparisons and conversions (0 to 13).
constexpr int32_t kXiMatrixTypeCount = 14;

// 10 to the power of the exponent: the factor between a Numeric value and the
// number it is stored as, and between two Numeric scales.
double XiPowerOfTen(int32_t exponent) noexcept;

// A value type: one type code with its size and presentation details. Types are
// shared by handle between values, variables, expression nodes and the database
// schema, and live while any handle holds them. The database's field domain
// derives from this class and overrides GetFormat and FormatValue.
//
// Numeric invariant: length = integer digits + (decimals > 0 ? decimals + 1 : 0);
// a Numeric type whose length is 0 when its code is set gets 10 integer digits.
class XiValueTypeImp : public XiImp {
    XI_TYPE_OWN(XiValueTypeImp)
    XI_POOLED(XiValueTypeImp, 200)

public:
    // Name and decimals as given, length 0, automatic display width, not in
    // general format, initially null; the code is then set through SetTypeCode.
    XiValueTypeImp(const XiString& name, int32_t typeCode, int32_t decimals);
    // A String type of the given length.
    XiValueTypeImp(const XiString& name, int32_t length);
    // A type of the code alone: empty name, 6 decimals for Float and Double.
    explicit XiValueTypeImp(int32_t typeCode);
    ~XiValueTypeImp() override = default;

    XiValueTypeImp(const XiValueTypeImp&) = delete;
    XiValueTypeImp& operator=(const XiValueTypeImp&) = delete;

    // The type's format text; false (text untouched) when the type has none.
    virtual bool GetFormat(XiString& out) const;
    virtual void SetName(const XiString& name);
    // Stores the code; a Numeric type of length 0 gets its default length and
    // an Array type stops being initially null.
    virtual void SetTypeCode(int32_t typeCode);
    virtual void SetLength(int32_t length);
    // For Numeric the length follows so that the integer digits stay.
    virtual void SetDecimals(int32_t decimals);
    // -1 means automatic (the default width of the code).
    virtual void SetDisplayWidth(int32_t width);
    virtual void SetGeneralFormat(bool flag);
    virtual void SetInitiallyNull(bool flag);
    virtual void SetElementType(const XiHandle<XiValueTypeImp>& elementType);
    // Keeps a plain pointer: the class definition must outlive the type.
    virtual void SetClassDef(const XiHandle<XiValueObjectDefImp>& classDef);
    // Type-specific text of a value; the empty text tells the caller to use the
    // general text forms of values.
    virtual XiString& FormatValue(XiString& out, const XiHandle<XiValueImp>& value) const;

    int32_t GetTypeCode() const noexcept { return typeCode_; }
    int32_t GetLength() const noexcept { return length_; }
    int32_t GetDecimals() const noexcept { return decimals_; }
    // The width set, or the default width of the code when it is -1.
    int32_t GetDisplayWidth() const noexcept;
    // A width was set (it is not the code's automatic one).
    bool HasExplicitWidth() const noexcept { return displayWidth_ > 0; }
    bool GetGeneralFormat() const noexcept { return generalFormat_ != 0; }
    bool GetInitiallyNull() const noexcept { return initiallyNull_ != 0; }
    const XiHandle<XiValueTypeImp>& GetElementType() const noexcept { return elementType_; }
    // A new counted handle to the class definition (empty when none).
    XiHandle<XiValueObjectDefImp> GetClassDef() const;
    XiValueObjectDefImp* GetClassDefPointer() const noexcept { return classDef_; }
    const XiString& GetName() const noexcept { return name_; }
    // Bytes of a value's data: the type length + 1 for String, the fixed size of
    // scalars and dates, elements x element size for Array, the class's size
    // for Object, 0 for VarString, Binary, Unknown and any other code.
    int32_t DataSize() const;

    // Bytes of a number or flag of the code: 2 for ShortInt, 4 for LongInt
    // and Float, 8 for Double and Numeric, 1 for Boolean; 0 for any other code.
    static int32_t ScalarDataSize(int32_t typeCode) noexcept;
    // The default display width of a code at a given length.
    static int32_t DefaultDisplayWidth(int32_t typeCode, int32_t length) noexcept;

private:
    XiString name_;                           // declared name, empty for types of a code alone
    int32_t typeCode_ = kXiTypeUnknown;       // XiValueTypeCode
    int32_t length_ = 0;                      // characters, Numeric width or array elements
    int32_t decimals_ = 0;                    // digits after the point (Float, Double, Numeric)
    int32_t displayWidth_ = -1;               // -1 = automatic
    uint8_t generalFormat_ = 0;               // Float and Double in shortest form
    uint8_t initiallyNull_ = 1;               // new values of the type start null
    XiHandle<XiValueTypeImp> elementType_;    // element type of an Array type
    XiValueObjectDefImp* classDef_ = nullptr; // class of an Object type, not counted
};

// The counted handle of a value type.
using XiValueType = XiHandle<XiValueTypeImp>;

// One type object per code (0 .. 14) with the defaults of the code, shared by
// the intermediate values that evaluation makes (values made from native
// values keep types of their own: deep comparison tells values of separate
// type objects apart). Such a type is
// never changed: code that needs to set a length, decimals or a name makes a
// type of its own. Another code gets a new type.
XiValueType XiSharedValueType(int32_t typeCode);
// The same type object without a handle on it (it lives for the process's
// life); null for a code outside 0 .. 14.
XiValueTypeImp* XiSharedValueTypePointer(int32_t typeCode);

// One type object per code (0 .. 14) for the values a project's reader makes:
// literals and the values of definition nodes. Kept apart from the types of
// evaluation (XiSharedValueType), so that deep comparisons between the two
// kinds stay as they are. Such a type is never changed: no writer of type
// details works on a type it did not make itself.
XiValueType XiLiteralValueType(int32_t typeCode);
