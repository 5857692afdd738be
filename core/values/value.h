#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value_type.h"

class XiDateTimeImp;
class XiBlobImp;
class XiValueObjectImp;

// Selects the null constructor of XiValueImp.
struct XiNullValueTag {
    explicit XiNullValueTag() = default;
};
inline constexpr XiNullValueTag kXiNullValue{};

// Selects the constructors of literal values: set values as the native
// constructors make them, but of the type XiLiteralValueType gives for the
// code instead of a new type each.
struct XiLiteralTypeTag {
    explicit XiLiteralTypeTag() = default;
};
inline constexpr XiLiteralTypeTag kXiLiteralType{};

// Results of comparisons: -1, 0, 1, or this for a pair that cannot be compared
// (or a null met in null mode 0).
constexpr int32_t kXiNotComparable = 2;

// Null modes of Compare and CompareDeep. Any other number compares the data as
// they stand, without looking at the null flags.
enum XiNullMode : int32_t {
    kXiNullIncomparable = 0, // a null on either side gives 2
    kXiNullsFirst = 1,       // null equals null and is less than any value
    kXiNullsLast = 2,        // null equals null and is greater than any value
};

// One typed value of the script language: the content of a variable, argument,
// expression result, array element or field. It holds its type by handle, a
// null flag, an initialised flag, the size of its data and the data. Values are
// counted and shared through handles; assignment never rebinds: the source is
// converted into the destination's own type, and a failed conversion leaves
// the destination null.
//
// The value owns its text buffer, date handle, element handles, object handle
// and blob handle; the objects behind those handles are counted and may be
// shared (a copy shares its blob, never its date).
//
// The class is final: the in-place reads and stores below rely on every
// value keeping its data the way this class does.
class XiValueImp final : public XiImp {
    XI_TYPE_OWN(XiValueImp)
    XI_POOLED(XiValueImp, 1000)

public:
    // The default content of the type; null as the type's initially-null flag
    // says, except Object values, which start not null.
    explicit XiValueImp(const XiHandle<XiValueTypeImp>& type);
    // Set values of a new type of the matching code.
    explicit XiValueImp(const XiString& text); // VarString
    explicit XiValueImp(const char* text);     // VarString; null text is empty
    explicit XiValueImp(int16_t number);       // ShortInt
    explicit XiValueImp(int32_t number);       // LongInt
    explicit XiValueImp(uint32_t number);      // LongInt (bits kept)
    explicit XiValueImp(uint16_t number);      // LongInt, zero-extended
    explicit XiValueImp(bool flag);            // Boolean
    explicit XiValueImp(double number);        // Double with 6 decimals
    // The same kinds of a literal: of the code's literal type.
    XiValueImp(XiLiteralTypeTag, const XiString& text);
    XiValueImp(XiLiteralTypeTag, int16_t number); // ShortInt
    XiValueImp(XiLiteralTypeTag, int32_t number);
    XiValueImp(XiLiteralTypeTag, bool flag);
    XiValueImp(XiLiteralTypeTag, double number);
    // Time when the date part is null, else Date when the time part is null,
    // else DateTime; holds a copy of the date-time.
    explicit XiValueImp(const XiHandle<XiDateTimeImp>& dateTime);
    // A null, uninitialised value sharing the type: arrays get null elements,
    // objects an empty object handle.
    XiValueImp(const XiHandle<XiValueTypeImp>& type, XiNullValueTag);
    // Shares the type; texts and dates duplicated, elements copied one by one,
    // the object replaced by its clone, the blob shared.
    XiValueImp(const XiValueImp& other);
    ~XiValueImp() override;

    XiValueImp& operator=(const XiValueImp&) = delete;

    // Address of the data: the text buffer; the date, blob or element handle
    // array; the inline number; null for Object and Unknown.
    virtual void* DataPointer();
    // Ordering against raw data of another type: -1, 0, 1 or 2.
    virtual int32_t CompareTo(const XiHandle<XiValueTypeImp>& otherType, const void* otherData);
    // Ordering with the null rules of the mode.
    virtual int32_t Compare(const XiHandle<XiValueImp>& other, int32_t nullMode);
    // Comparison of two values of one and the same type object, arrays element
    // by element and objects by their own comparison; 2 for separate types.
    virtual int32_t CompareDeep(const XiHandle<XiValueImp>& other, int32_t nullMode);
    // Raw conversion into the destination data of the target code; false when
    // this value is null or the pair has no conversion. destinationSize counts
    // only for text targets.
    virtual bool ConvertTo(int32_t targetCode, void* destination, int32_t destinationSize);
    // Converts this value into the destination (which keeps its type).
    virtual bool AssignTo(const XiHandle<XiValueImp>& destination);
    // Stores raw data of another type; clears null on success, sets null and
    // answers false when the pair has no conversion or it fails.
    virtual bool SetFromData(int32_t sourceCode, const void* source);
    // Converts the source into this value.
    virtual bool AssignFrom(const XiHandle<XiValueImp>& source);
    // The text form; the empty text for a null value.
    virtual XiString& ToString(XiString& out);
    // Deep assignment: arrays element by element (reshaped to the source's
    // count), objects through their own assignment, others by conversion.
    virtual void Assign(const XiHandle<XiValueImp>& source);

    // The code the value was made with (or last re-typed to): its data are
    // kept in that code's form even when the type's own code changes later
    // (a domain turned from text into numbers while values of it live).
    int32_t GetTypeCode() const noexcept { return code_; }
    const XiHandle<XiValueTypeImp>& GetType() const noexcept { return type_; }
    bool IsNull() const noexcept { return null_ != 0; }
    // The number of a non-null LongInt value, read in place as a conversion
    // to LongInt would give it; false for any other value.
    bool PeekLongInt(int32_t& out) const noexcept {
        if (null_ || GetTypeCode() != kXiTypeLongInt)
            return false;
        out = data_.longInt;
        return true;
    }
    // Assigning a LongInt to a LongInt value: the number stored in place,
    // as the converting assignment would store it; false (nothing changed)
    // for a value of any other type.
    bool StoreLongInt(int32_t number) noexcept {
        if (GetTypeCode() != kXiTypeLongInt)
            return false;
        SetNull(false);
        data_.longInt = number;
        return true;
    }
    // The number of a non-null LongInt or Double value, read in place as a
    // conversion to Double would give it; false for any other value.
    bool PeekDouble(double& out) const noexcept {
        if (null_)
            return false;
        if (code_ == kXiTypeDouble) {
            out = data_.number;
            return true;
        }
        if (code_ != kXiTypeLongInt)
            return false;
        out = static_cast<double>(data_.longInt);
        return true;
    }
    // Assigning a Double to a Double value: the number stored in place, as
    // the converting assignment would store it; false (nothing changed) for
    // a value of any other type.
    bool StoreDouble(double number) noexcept {
        if (code_ != kXiTypeDouble)
            return false;
        SetNull(false);
        data_.number = number;
        return true;
    }
    // Assigning two texts joined to a VarString value: stored
    // in place, as the converting assignment of the joined text would store
    // it; false (nothing changed) for a value of any other type. The own
    // text as the first grows where it stands.
    // REQUIRES: firstLength is first's length up to its terminating zero
    // (LengthOfText gives the own text's).
    bool StoreJoinedText(const char* first, int32_t firstLength, const char* second, int32_t secondLength);
    // Stores a text whose length the caller knows, as StoreJoinedText with
    // nothing joined, without measuring it again; false (nothing changed)
    // for a value of any other type.
    // REQUIRES: text's first length bytes hold no zero; text is not in the
    // value's own buffer.
    bool StoreMeasuredText(const char* text, int32_t length);
    // The same for a Boolean stored into a Boolean value.
    bool StoreBoolean(bool flag) noexcept;
    // Puts a value of a fixed-size number or Boolean type back into the
    // state a value just made of its type has (its default content, null as
    // the type says), so that it can serve again instead of a new one; false
    // (nothing changed) for any other value.
    bool ResetToFresh() noexcept;
    // The same for a VarString value (its text buffer made anew).
    bool ResetTextToFresh() noexcept;
    bool IsInitialised() const noexcept { return initialised_ != 0; }
    // null = flag, and the value counts as initialised.
    void SetNull(bool flag) noexcept {
        null_ = flag ? 1 : 0;
        initialised_ = 1;
    }
    // Size of the data buffer (texts) or of the fixed data.
    int32_t GetLength() const noexcept { return length_; }
    int32_t GetElementCount() const noexcept { return elementCount_; }

    // Converts this value into the target, which keeps its own type; on
    // failure the target is null and the answer false.
    bool ConvertInto(const XiHandle<XiValueImp>& target) { return AssignTo(target); }

    // Element index of an Array value; empty outside 0 .. count - 1.
    XiHandle<XiValueImp> GetElement(int32_t index) const;
    // Reshapes an Array value to n elements; new elements are null when the
    // flag is set and the element type is Array or Object, else default values.
    void ResizeArray(int32_t count, bool nullElements);

    // Object values: the instance handle (empty when none).
    XiHandle<XiValueObjectImp> GetObject() const;
    // The instance itself, held by this value (null when none or for any
    // other type): for a caller that reads it while the value holds it.
    // (Defined in core/values/variable.h, where the instance class is whole.)
    inline XiValueObjectImp* GetObjectPointer() const noexcept;
    // Keeps the handle; an empty handle makes the value null and uninitialised.
    void SetObject(const XiHandle<XiValueObjectImp>& object);
    // Binary values: the blob handle.
    XiHandle<XiBlobImp> GetBlob() const;
    // Keeps the blob; length = its size, null when the size is 0.
    void SetBlob(const XiHandle<XiBlobImp>& blob);
    // Date values: the date-time object held (empty for other codes).
    XiHandle<XiDateTimeImp> GetDateTime() const;

    // Text values: the buffer (length bytes, zero-terminated); null otherwise.
    const char* GetText() const noexcept {
        const int32_t code = GetTypeCode();
        return (code == kXiTypeString || code == kXiTypeVarString) ? data_.text : nullptr;
    }
    // The length of a text: of the own text (GetText) as its last store
    // left it, without measuring it where that store noted it; of any other
    // text as strlen gives it.
    int32_t LengthOfText(const char* text) const noexcept {
        if (code_ <= kXiTypeVarString && text == data_.text && text) {
            const TextHeader* header = HeaderOfText();
            if (header && header->knownSize != 0) {
                assert(std::strlen(text) + 1 == header->knownSize);
                return static_cast<int32_t>(header->knownSize - 1);
            }
        }
        return static_cast<int32_t>(std::strlen(text));
    }
    // Numeric values: the stored number (the value times 10^decimals).
    double GetStoredNumber() const noexcept { return data_.number; }
    // Numeric values: the value itself, the stored number divided by 10^decimals.
    double GetUnscaledNumber() const noexcept { return data_.number / XiPowerOfTen(type_->GetDecimals()); }

    // Re-types the value: frees the old data and gives it the default content
    // of the new type; the null and initialised flags stay.
    void SetType(const XiHandle<XiValueTypeImp>& type);
    // Assigns the type alone, keeping the data. A type whose code keeps its
    // data in another form re-types the value instead, so that the data are
    // never read in a form they were not stored in.
    void ReplaceType(const XiHandle<XiValueTypeImp>& type) {
        // A type of the same code keeps the data as it stands (a method's
        // object takes a type of its own for every call and back).
        if (type.IsSet() && static_cast<uint8_t>(type->GetTypeCode()) == code_) {
            type_ = type;
            return;
        }
        ReplaceTypeConverting(type);
    }

    // The conversion matrix has an entry for the pair.
    static bool CanConvert(int32_t fromCode, int32_t toCode) noexcept;

private:
    friend bool ConvertValue(XiValueImp& source, XiValueImp& destination);

    // CompareTo for data kept in the form of the code given.
    int32_t CompareData(int32_t otherCode, int32_t otherDecimals, const void* otherData);

    // The data by type code; pointers are owned by the value.
    union Data {
        char* text;                         // String, VarString: length bytes
        int16_t shortInt;                   // ShortInt
        int32_t longInt;                    // LongInt
        float single;                       // Float
        double number;                      // Double; Numeric scaled
        uint8_t boolean;                    // Boolean, 0 or 1
        XiHandle<XiDateTimeImp>* dateTime;  // DateTime, Date, Time
        XiHandle<XiValueImp>* elements;     // Array: elementCount handles
        XiHandle<XiValueObjectImp>* object; // Object
        XiHandle<XiBlobImp>* blob;          // Binary
    };

    // The value of a native constructor: the type given, the data set.
    XiValueImp(const XiHandle<XiValueTypeImp>& type, const char* text, size_t length);
    XiValueImp(const XiHandle<XiValueTypeImp>& type, int32_t number);
    XiValueImp(const XiHandle<XiValueTypeImp>& type, bool flag);
    XiValueImp(const XiHandle<XiValueTypeImp>& type, double number);

    // Text buffers of up to kInlineText bytes live in the value itself. A
    // longer one is a block of its own led by a header (TextHeader): the
    // text can grow inside it while length_ stays the size of the text
    // stored, as the store of a text gives it, and a text appended to is
    // not measured anew each time.
    static constexpr int32_t kInlineText = 24;
    // The header of a text block, before the text:
    //   offset 0, 4 bytes: capacity, the bytes the buffer holds
    //   offset 4, 4 bytes: the text's length + 1 where a store set it, 0 where
    //                      it is not known (the data were handed out raw)
    struct TextHeader {
        uint32_t capacity;
        uint32_t knownSize;
    };
    static constexpr size_t kTextHeader = sizeof(TextHeader);
    char* NewTextBuffer(size_t size) { return size <= kInlineText ? inlineText_ : NewHeapText(size); }
    static char* NewHeapText(size_t capacity);
    void DeleteTextBuffer(char* buffer) noexcept {
        if (buffer && buffer != inlineText_)
            delete[](buffer - kTextHeader);
    }
    // The header of the own text buffer; null for the inline one (or none).
    TextHeader* HeaderOfText() const noexcept {
        if (data_.text == inlineText_ || !data_.text)
            return nullptr;
        return reinterpret_cast<TextHeader*>(data_.text - kTextHeader);
    }
    // Bytes the text buffer holds (its terminating zero included).
    size_t TextCapacity() const noexcept {
        const TextHeader* header = HeaderOfText();
        return header ? header->capacity : static_cast<size_t>(kInlineText);
    }
    // Notes the length of the text just stored in the own buffer: its
    // first count bytes hold no zero, and the next is the terminating one.
    void NoteTextLength(size_t count) noexcept {
        assert(std::strlen(data_.text) == count);
        if (TextHeader* header = HeaderOfText())
            header->knownSize = static_cast<uint32_t>(count + 1);
    }
    // Notes the length of a text stored as the first bytes (zero-free) and
    // then count bytes from tail, which end at the first zero among them.
    void NoteStoredLength(size_t first, const char* tail, size_t count) noexcept {
        const void* zero = std::memchr(tail, 0, count);
        NoteTextLength(first + (zero ? static_cast<size_t>(static_cast<const char*>(zero) - tail) : count));
    }
    // The data are handed out raw: the length is measured again.
    void ForgetTextLength() noexcept {
        if (TextHeader* header = HeaderOfText())
            header->knownSize = 0;
    }
    // StoreMeasuredText where the buffer does not serve, or for a long text.
    bool StoreMeasuredTextAnew(const char* text, int32_t length);
    // Appends the bytes to the text of the own buffer, which holds
    // firstLength characters: in place while the buffer has room, else in
    // a buffer grown by half again, so that a text grown by small pieces is
    // copied a bounded number of times over.
    void AppendToOwnText(int32_t firstLength, const char* second, int32_t secondLength);

    // Takes type_'s code as the form the data are kept in; every change of
    // type_ is followed by it.
    void TakeCode() noexcept { code_ = static_cast<uint8_t>(type_->GetTypeCode()); }
    // ReplaceType for another type code (or none: Unknown).
    void ReplaceTypeConverting(const XiHandle<XiValueTypeImp>& type);
    void InitData();
    void FreeData() noexcept;
    // What FreeData lets go of, without clearing the fields (the destructor).
    void ReleaseData() noexcept;
    void CopyData(const XiValueImp& other);
    // Replaces a text buffer by one of the given size holding the empty text.
    void ReplaceTextBuffer(int32_t size);
    // The buffer serves again for a text of needed bytes when it holds them
    // and, if it is a block of its own, is not more than twice its size:
    // texts of one length copied over one another (a record read after
    // another) need no new one, and a text that grew keeps its room, but a
    // short text does not hold on to the buffer of a long one.
    bool TextBufferServes(size_t needed) const noexcept {
        return data_.text && needed <= TextCapacity() &&
               (data_.text == inlineText_ || TextCapacity() <= 2 * needed);
    }
    // Stores a text into the buffer, cut to the buffer size (VarString: the
    // buffer is first sized to the text).
    void StoreText(const char* text, int32_t textLength);

    // The flags first: they fill the base's tail, so that a value takes 64 bytes.
    uint8_t null_ = 0;              // 1 = the value has no content
    uint8_t initialised_ = 1;       // 0 only after the null constructor
    uint8_t code_ = kXiTypeUnknown; // the form of data_, taken from type_ by TakeCode
    XiHandle<XiValueTypeImp> type_; // never empty
    int32_t length_ = 0;            // bytes of the data buffer or fixed data
    int32_t elementCount_ = 0;      // Array elements
    Data data_;                     // by type code
    char inlineText_[kInlineText];  // the text buffer of a short text
};

// Value-to-value conversion into the destination's own type, the operation
// behind AssignFrom and AssignTo. A null source makes the destination null and
// succeeds; a failure leaves the destination null and answers false.
bool ConvertValue(XiValueImp& source, XiValueImp& destination);
bool ConvertValue(const XiHandle<XiValueImp>& source, const XiHandle<XiValueImp>& destination);

// Raw conversion of the data of one code into the data of another through the
// conversion matrix (addresses as DataPointer gives them; the size counts only
// for text destinations). False when the pair has none or the conversion fails.
bool XiConvertData(int32_t fromCode, const void* source, int32_t toCode, void* destination,
                   int32_t destinationSize);

// The C-style integer option: while on (the start state), texts starting with
// "0" are read as hexadecimal or octal when assigned to ShortInt or LongInt.
void SetCStyleIntegers(bool flag) noexcept;
bool GetCStyleIntegers() noexcept;

// The counted handle of a value, with constructors from native values and
// reads back into native values. Reads of a null value or of a pair without a
// conversion give 0, false or the empty text.
class XiValue : public XiHandle<XiValueImp> {
public:
    XiValue() noexcept = default;
    XiValue(const XiHandle<XiValueImp>& other) noexcept : XiHandle<XiValueImp>(other) {}
    explicit XiValue(XiValueImp* value) noexcept : XiHandle<XiValueImp>(value) {}

    // A new value of the type, with its default content.
    explicit XiValue(const XiHandle<XiValueTypeImp>& type);
    // A new null, uninitialised value of the type (the null constructor).
    XiValue(const XiHandle<XiValueTypeImp>& type, XiNullValueTag);
    explicit XiValue(const XiString& text);
    explicit XiValue(const char* text);
    explicit XiValue(int16_t number);
    explicit XiValue(int32_t number);
    explicit XiValue(uint32_t number);
    explicit XiValue(uint16_t number);
    explicit XiValue(bool flag);
    explicit XiValue(double number);
    // Literal values (see XiLiteralTypeTag).
    XiValue(XiLiteralTypeTag tag, const XiString& text);
    XiValue(XiLiteralTypeTag tag, int16_t number); // ShortInt
    XiValue(XiLiteralTypeTag tag, int32_t number);
    XiValue(XiLiteralTypeTag tag, bool flag);
    XiValue(XiLiteralTypeTag tag, double number);
    explicit XiValue(const XiHandle<XiDateTimeImp>& dateTime);

    // Assigns the other value into the held value object in place (deep, with
    // conversion), so that every holder of the object sees it; nothing when
    // this handle is empty.
    XiValue& AssignValue(const XiHandle<XiValueImp>& other);

    int16_t AsShortInt() const;
    // A Numeric value converts its unscaled value, truncated toward zero.
    int32_t AsLongInt() const;
    int32_t AsInt() const { return AsLongInt(); }
    int32_t AsLong() const { return AsLongInt(); }
    bool AsBoolean() const;
    // A Numeric value gives its unscaled value.
    float AsFloat() const;
    double AsDouble() const;
    XiString& AsString(XiString& out) const;
    XiString AsString() const;
    // A new date-time, 1900-01-01 00:00:00.000 when the value does not convert.
    void AsDateTime(XiHandle<XiDateTimeImp>& out) const;
};
