/*
 * Implements a value whose type is chosen at run time: the type code decides which field of data_
 * is in use and how it is made, copied and released. Constructors set the type, take its code and
 * then fill the data; a change of type must release the data while the old code still holds. Texts
 * sit in an inline buffer or in a heap block with a header that can remember their length, and the
 * Store methods reuse that buffer where its size suits. Assign copies content into an existing
 * value, going through arrays and objects piece by piece. The XiValue handle at the end wraps this
 * body and adds conversions with defaults for empty handles.
 */
#include "core/values/value.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/values/plain_literal.h"
#include "core/values/value_storage.h"
#include "core/values/variable.h"

namespace {

// Replaces an empty type handle by a new Unknown type, so that the constructors and type changes
// using it can follow type_ without a test.
XiValueType TypeOrUnknown(const XiValueType& type) {
    return type.IsSet() ? type : XiMake<XiValueTypeImp>(kXiTypeUnknown);
}

// The date part is tested first, so a date with both parts null counts as Time.
int32_t DateCodeOf(const XiDateTimeImp& date) {
    if (date.IsDateNull())
        return kXiTypeTime;
    if (date.IsTimeNull())
        return kXiTypeDate;
    return kXiTypeDateTime;
}

} // namespace

// ---- construction ----------------------------------------------------------

XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type) : type_(TypeOrUnknown(type)) {
    // InitData chooses by the type code, so the code is taken before it. The data is zeroed first
    // because InitData leaves the element pointer alone for an array without an element type or
    // length, and the destructor deletes that pointer.
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    InitData();
    // An Object does not start as null here even if its type asks for it; the other types follow
    // the type's own setting.
    null_ = (GetTypeCode() != kXiTypeObject && type_->GetInitiallyNull()) ? 1 : 0;
}

XiValueImp::XiValueImp(const XiString& text) : XiValueImp(text.c_str()) {}

// A null pointer is stored as a text of length 0, that is one byte holding the terminator.
XiValueImp::XiValueImp(const char* text)
    : XiValueImp(XiMake<XiValueTypeImp>(kXiTypeVarString), text, text ? std::strlen(text) : 0) {}

XiValueImp::XiValueImp(int16_t number) : type_(XiMake<XiValueTypeImp>(kXiTypeShortInt)), length_(2) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    data_.shortInt = number;
}

XiValueImp::XiValueImp(int32_t number) : XiValueImp(XiMake<XiValueTypeImp>(kXiTypeLongInt), number) {}

// The 32 bits are kept and read as signed: 4294967295 becomes -1.
XiValueImp::XiValueImp(uint32_t number) : XiValueImp(static_cast<int32_t>(number)) {}

XiValueImp::XiValueImp(uint16_t number) : XiValueImp(static_cast<int32_t>(number)) {}

XiValueImp::XiValueImp(bool flag) : XiValueImp(XiMake<XiValueTypeImp>(kXiTypeBoolean), flag) {}

XiValueImp::XiValueImp(double number) : XiValueImp(XiMake<XiValueTypeImp>(kXiTypeDouble), number) {}

// The text is measured up to its first zero byte and not by its stored length, so the value made
// here meets the length test of XiIsPlainLiteral.
XiValueImp::XiValueImp(XiLiteralTypeTag, const XiString& text)
    : XiValueImp(XiLiteralValueType(kXiTypeVarString), text.c_str(), std::strlen(text.c_str())) {}

XiValueImp::XiValueImp(XiLiteralTypeTag, int16_t number)
    : type_(XiLiteralValueType(kXiTypeShortInt)), length_(2) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    data_.shortInt = number;
}

XiValueImp::XiValueImp(XiLiteralTypeTag, int32_t number)
    : XiValueImp(XiLiteralValueType(kXiTypeLongInt), number) {}

XiValueImp::XiValueImp(XiLiteralTypeTag, bool flag) : XiValueImp(XiLiteralValueType(kXiTypeBoolean), flag) {}

XiValueImp::XiValueImp(XiLiteralTypeTag, double number)
    : XiValueImp(XiLiteralValueType(kXiTypeDouble), number) {}

// The stored size counts the terminator: "abc" with length 3 gives length_ 4. The type handle is
// used as given, without the replacement TypeOrUnknown makes, so it must be set.
XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type, const char* text, size_t length)
    : type_(type), length_(static_cast<int32_t>(length + 1)) {
    TakeCode();
    data_.text = NewTextBuffer(length + 1);
    // The text may be a null pointer when the length is 0, and memcpy must not be given one even
    // for no bytes.
    if (length > 0)
        std::memcpy(data_.text, text, length);
    data_.text[length] = '\0';
    // Only a text of a block of its own keeps its length: a short one is
    // measured at no cost.
    if (HeaderOfText())
        NoteStoredLength(0, data_.text, length);
}

XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type, int32_t number) : type_(type), length_(4) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    data_.longInt = number;
}

XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type, bool flag) : type_(type), length_(1) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    // Stored as exactly 0 or 1, the form XiIsPlainLiteral asks of a flag.
    data_.boolean = flag ? 1 : 0;
}

XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type, double number) : type_(type), length_(8) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    data_.number = number;
}

// Works on a date object of its own, and the type follows from its content: a date whose time part
// is null becomes a value of type Date.
XiValueImp::XiValueImp(const XiHandle<XiDateTimeImp>& dateTime) {
    XiDateTime copy = XiMake<XiDateTimeImp>(dateTime);
    type_ = XiMake<XiValueTypeImp>(DateCodeOf(*copy));
    TakeCode();
    length_ = type_->DataSize();
    data_.dateTime = new XiDateTime(copy);
}

// Makes a value of the type that is marked null and not initialised. It differs from the plain
// constructor for arrays, whose elements are null values themselves, and for objects, which get no
// instance.
XiValueImp::XiValueImp(const XiHandle<XiValueTypeImp>& type, XiNullValueTag) : type_(TypeOrUnknown(type)) {
    TakeCode();
    std::memset(&data_, 0, sizeof data_);
    switch (GetTypeCode()) {
    case kXiTypeArray: {
        const XiValueType& elementType = type_->GetElementType();
        int32_t count = type_->GetLength();
        if (elementType.IsSet() && count > 0) {
            data_.elements = new XiHandle<XiValueImp>[static_cast<size_t>(count)];
            for (int32_t i = 0; i < count; ++i)
                data_.elements[i] = XiMake<XiValueImp>(elementType, kXiNullValue);
            elementCount_ = count;
        }
        break;
    }
    case kXiTypeObject:
        // The handle exists but is empty. Assign later sees that the value is not initialised and
        // creates the instance then.
        data_.object = new XiHandle<XiValueObjectImp>();
        break;
    default:
        InitData();
        break;
    }
    // Set after the data is built, and for the types that InitData has just given a usable empty
    // content too.
    null_ = 1;
    initialised_ = 0;
}

// A deep copy, except that a blob is shared. The null flag comes from the source, but the copy
// counts as initialised even if the source does not.
XiValueImp::XiValueImp(const XiValueImp& other)
    : XiImp(other), null_(other.null_), initialised_(1), code_(other.code_), type_(other.type_),
      length_(other.length_), elementCount_(other.elementCount_) {
    // CopyData makes no array for zero elements, so the pointer must already be null for the
    // destructor to delete it.
    std::memset(&data_, 0, sizeof data_);
    CopyData(other);
}

// The flags and the code fill the base's tail: a value stays one pool block of 64 bytes.
static_assert(sizeof(XiValueImp) == 64);

XiValueImp::~XiValueImp() {
    ReleaseData();
}

// ---- data by type code -----------------------------------------------------

void XiValueImp::InitData() {
    // Overwrites the pointers in data_ without releasing them, so it may run only on new data or
    // after FreeData. Arrays and objects leave length_ as it is.
    int32_t code = GetTypeCode();
    if (code != kXiTypeArray && code != kXiTypeObject)
        length_ = type_->DataSize();
    elementCount_ = 0;
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString:
        // Even a text type of size 0 needs one byte for its terminator.
        if (length_ < 1)
            length_ = 1;
        data_.text = NewTextBuffer(static_cast<size_t>(length_));
        data_.text[0] = '\0';
        break;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime: {
        XiDateTime date = XiMake<XiDateTimeImp>(0);
        // Marking the missing part null is what makes DateCodeOf find the same type code again
        // from the date alone.
        if (code == kXiTypeDate)
            date->SetTimeNull(true);
        else if (code == kXiTypeTime)
            date->SetDateNull(true);
        data_.dateTime = new XiDateTime(date);
        break;
    }
    case kXiTypeArray: {
        // Without an element type there is nothing to make the elements from.
        const XiValueType& elementType = type_->GetElementType();
        int32_t count = type_->GetLength();
        if (elementType.IsSet() && count > 0) {
            data_.elements = new XiHandle<XiValueImp>[static_cast<size_t>(count)];
            // An element of an array type builds its own elements in the same way, so a type of 4
            // rows by 3 columns gives 4 values holding 3 each.
            for (int32_t i = 0; i < count; ++i)
                data_.elements[i] = XiMake<XiValueImp>(elementType);
            elementCount_ = count;
        }
        break;
    }
    case kXiTypeObject:
        data_.object = new XiHandle<XiValueObjectImp>();
        // Without a class definition the value keeps an empty object handle.
        if (XiValueObjectDefImp* classDef = type_->GetClassDefPointer())
            classDef->CreateInstance(*data_.object);
        break;
    case kXiTypeBinary:
        data_.blob = new XiHandle<XiBlobImp>(XiMake<XiBlobImp>());
        break;
    default:
        std::memset(&data_, 0, sizeof data_);
        break;
    }
}

// For a value that lives on: the pointers are zeroed after the release so that the destructor
// cannot release them a second time.
void XiValueImp::FreeData() noexcept {
    ReleaseData();
    std::memset(&data_, 0, sizeof data_);
    elementCount_ = 0;
}

// Chooses by the current type code, so it must run before a new type is taken. The pointers are
// left dangling, which suits the destructor; other callers go through FreeData. For dates, objects
// and blobs the heap-held handle is deleted, which gives up this value's reference and not
// necessarily the thing it refers to.
void XiValueImp::ReleaseData() noexcept {
    switch (GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        DeleteTextBuffer(data_.text);
        break;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        delete data_.dateTime;
        break;
    case kXiTypeArray:
        delete[] data_.elements;
        break;
    case kXiTypeObject:
        delete data_.object;
        break;
    case kXiTypeBinary:
        delete data_.blob;
        break;
    default:
        break;
    }
}

// Expects the type code, length_ and elementCount_ to be copied already, and data_ to own nothing.
void XiValueImp::CopyData(const XiValueImp& other) {
    switch (GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        data_.text = NewTextBuffer(static_cast<size_t>(length_));
        std::memcpy(data_.text, other.data_.text, static_cast<size_t>(length_));
        // knownSize is the text length plus one, so that 0 can mean "not measured": a text of 5
        // characters is noted as 6. The length is passed on only when both texts have a header, as
        // the inline buffer has none.
        if (const TextHeader* known = other.HeaderOfText(); known && known->knownSize != 0 && HeaderOfText())
            NoteTextLength(known->knownSize - 1);
        break;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        data_.dateTime = new XiDateTime(XiMake<XiDateTimeImp>(*other.data_.dateTime));
        break;
    case kXiTypeArray:
        if (elementCount_ > 0) {
            data_.elements = new XiHandle<XiValueImp>[static_cast<size_t>(elementCount_)];
            for (int32_t i = 0; i < elementCount_; ++i) {
                // An empty element handle stays empty in the copy.
                if (other.data_.elements[i].IsSet())
                    data_.elements[i] = XiMake<XiValueImp>(*other.data_.elements[i]);
            }
        }
        break;
    case kXiTypeObject:
        data_.object = new XiHandle<XiValueObjectImp>();
        // The object is cloned, so later changes to one value's object do not reach the other's
        // handle.
        if (other.data_.object->IsSet())
            *data_.object = (*other.data_.object)->Clone();
        break;
    case kXiTypeBinary:
        // The new handle refers to the same blob; the bytes are not copied.
        data_.blob = new XiHandle<XiBlobImp>(*other.data_.blob);
        break;
    default:
        data_ = other.data_;
        break;
    }
}

// Puts the header and the text in one block and returns the address of the text. The header is
// found again by stepping back kTextHeader bytes, so this address must not be given to delete[]
// directly. The text bytes are not set, and the length starts as unknown.
char* XiValueImp::NewHeapText(size_t capacity) {
    // A value's data size is a 32-bit count, so the capacity fits its field.
    assert(capacity <= UINT32_MAX);
    char* block = new char[kTextHeader + capacity];
    const TextHeader header{static_cast<uint32_t>(capacity), 0};
    std::memcpy(block, &header, sizeof header);
    return block + kTextHeader;
}

// Leaves an empty text in a buffer for size bytes, terminator included. The old text is lost, so a
// caller whose source lies in this buffer must copy it aside first, as StoreJoinedText does.
// length_ becomes the size asked for, which may be less than the buffer's capacity.
void XiValueImp::ReplaceTextBuffer(int32_t size) {
    if (size < 1)
        size = 1;
    if (TextBufferServes(static_cast<size_t>(size))) {
        data_.text[0] = '\0';
        NoteTextLength(0);
        length_ = size;
        return;
    }
    // The inline buffer serves any short size, so that the old buffer is
    // let go of first.
    DeleteTextBuffer(data_.text);
    data_.text = NewTextBuffer(static_cast<size_t>(size));
    data_.text[0] = '\0';
    NoteTextLength(0);
    length_ = size;
}

// A VarString takes the size of the text, while a String keeps its own size and cuts the text.
// With length_ 5, a text of 7 characters is cut to n = 4, which leaves the fifth byte for the
// terminator.
void XiValueImp::StoreText(const char* text, int32_t textLength) {
    if (GetTypeCode() == kXiTypeVarString)
        ReplaceTextBuffer(textLength + 1);
    int32_t n = textLength < length_ - 1 ? textLength : length_ - 1;
    if (n > 0)
        std::memcpy(data_.text, text, static_cast<size_t>(n));
    data_.text[n] = '\0';
    if (HeaderOfText())
        NoteStoredLength(0, data_.text, static_cast<size_t>(n));
}

// What the pointer leads to depends on the type: the characters of a text, the number itself for
// scalars, but a handle for dates and blobs and an array of handles for arrays. An Object or an
// Unknown value gives null.
void* XiValueImp::DataPointer() {
    switch (GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        // Whoever takes the buffer may write into it.
        ForgetTextLength();
        return data_.text;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return data_.dateTime;
    case kXiTypeArray:
        return data_.elements;
    case kXiTypeBinary:
        return data_.blob;
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeBoolean:
    case kXiTypeNumeric:
        return &data_;
    default:
        return nullptr;
    }
}

// Another type is refused with false before anything changes, so the caller can still take a
// different way.
bool XiValueImp::StoreBoolean(bool flag) noexcept {
    if (GetTypeCode() != kXiTypeBoolean)
        return false;
    SetNull(false);
    data_.boolean = flag ? 1 : 0;
    return true;
}

// Takes one of three ways: it grows in place when the first text is this value's own, joins aside
// when a source lies elsewhere in the own buffer, and otherwise writes both parts straight into
// the new buffer. Both lengths exclude the terminator: "ab" and "c" give a size of 4.
bool XiValueImp::StoreJoinedText(const char* first, int32_t firstLength, const char* second,
                                 int32_t secondLength) {
    if (GetTypeCode() != kXiTypeVarString)
        return false;
    SetNull(false);
    const int32_t size = firstLength + secondLength + 1;
    const auto inOwnBuffer = [this](const char* text) {
        return text >= data_.text && text < data_.text + length_;
    };
    if (first == data_.text) {
        assert(std::strlen(first) == static_cast<size_t>(firstLength));
        // The own text with another appended (t = t + "x"): it grows where
        // it stands instead of being copied whole.
        AppendToOwnText(firstLength, second, secondLength);
        return true;
    }
    if (inOwnBuffer(first) || inOwnBuffer(second)) {
        // Joined aside first: the old buffer goes when the new one is made.
        std::string joined(first, static_cast<size_t>(firstLength));
        joined.append(second, static_cast<size_t>(secondLength));
        StoreText(joined.c_str(), static_cast<int32_t>(joined.size()));
        return true;
    }
    // Neither source lies in the own buffer here, so it can be replaced before they are read.
    ReplaceTextBuffer(size);
    std::memcpy(data_.text, first, static_cast<size_t>(firstLength));
    std::memcpy(data_.text + firstLength, second, static_cast<size_t>(secondLength));
    data_.text[size - 1] = '\0';
    if (HeaderOfText())
        NoteStoredLength(0, data_.text, static_cast<size_t>(size - 1));
    return true;
}

namespace {

// Copies n bytes (at most 64) between buffers that do not overlap, in
// fixed-size steps that may overlap each other: no call, and no loop.
inline void CopyShortText(char* to, const char* from, size_t n) noexcept {
    assert(n <= 64);
    // Two steps cover the range by overlapping in the middle. For n = 20 the first writes bytes 0
    // to 15 and the second bytes 4 to 19; bytes 4 to 15 are written twice with the same content.
    if (n >= 16) {
        if (n <= 32) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else {
            // For n from 33 to 64; 33 is covered by bytes 0 to 31 and 1 to 32.
            std::memcpy(to, from, 32);
            std::memcpy(to + n - 32, from + n - 32, 32);
        }
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        // Covers 1 to 3 bytes without a further branch: for n = 1 the three lines write byte 0,
        // for n = 2 bytes 0, 1 and 1, and for n = 3 bytes 0, 1 and 2.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

} // namespace

// The caller vouches that the text has no zero byte within its length and does not lie in this
// value's buffer. The assertions below check both, but only in builds that keep them.
bool XiValueImp::StoreMeasuredText(const char* text, int32_t length) {
    if (GetTypeCode() != kXiTypeVarString)
        return false;
    assert(length >= 0 && std::memchr(text, 0, static_cast<size_t>(length)) == nullptr);
    assert(!(text >= data_.text && text < data_.text + length_));
    // Record reads store every text column of every record, mostly short
    // texts over a text of about the same length: where the buffer serves,
    // the text is copied straight in, with no call on the way. The buffer
    // and its header are looked at once (TextBufferServes and
    // NoteTextLength, taken apart).
    const auto needed = static_cast<size_t>(length) + 1;
    char* const buffer = data_.text;
    // 65 is the 64 characters CopyShortText can take plus the terminator. The copy passes needed -
    // 1, which therefore stays within its limit.
    if (needed > 65 || !buffer)
        return StoreMeasuredTextAnew(text, length);
    TextHeader* const header =
        buffer == inlineText_ ? nullptr : reinterpret_cast<TextHeader*>(buffer - kTextHeader);
    // A heap buffer is kept when its capacity lies between the bytes needed and twice that: for 40
    // bytes, from 40 to 80. A smaller one cannot hold the text, and a larger one would tie up
    // memory for a short text. This must agree with TextBufferServes, as the assertion below
    // demands.
    if (header ? needed > header->capacity || header->capacity > 2 * needed : needed > kInlineText)
        return StoreMeasuredTextAnew(text, length);
    assert(TextBufferServes(needed));
    SetNull(false);
    length_ = length + 1;
    CopyShortText(buffer, text, needed - 1);
    buffer[length] = '\0';
    assert(std::strlen(buffer) == needed - 1);
    // needed already counts the terminator, which is the form knownSize is kept in; the inline
    // buffer has no header to note it in.
    if (header)
        header->knownSize = static_cast<uint32_t>(needed);
    return true;
}

// Kept out of line: the fast path above then needs no frame of its own.
[[gnu::noinline]] bool XiValueImp::StoreMeasuredTextAnew(const char* text, int32_t length) {
    // Relies on its caller for the type test and for a text outside the own buffer, since the old
    // buffer may be released before the text is copied.
    SetNull(false);
    // The text takes the place of the old one where that buffer serves.
    if (TextBufferServes(static_cast<size_t>(length) + 1))
        length_ = length + 1;
    else
        ReplaceTextBuffer(length + 1);
    std::memcpy(data_.text, text, static_cast<size_t>(length));
    data_.text[length] = '\0';
    NoteTextLength(static_cast<size_t>(length));
    return true;
}

void XiValueImp::AppendToOwnText(int32_t firstLength, const char* second, int32_t secondLength) {
    assert(firstLength >= 0 && secondLength >= 0);
    // Added up as size_t, so that the sum itself does not overflow 32 bits.
    const auto size = static_cast<size_t>(firstLength) + static_cast<size_t>(secondLength) + 1;
    const size_t capacity = TextCapacity();
    if (size <= capacity) {
        // The appended text may be the own text or its tail: it lies before
        // the place it is copied to.
        std::memmove(data_.text + firstLength, second, static_cast<size_t>(secondLength));
    } else {
        // Grows by at least half, so a text built from many small appends is seldom copied: a
        // capacity of 100 with 101 bytes needed becomes 150, while 400 bytes needed give 400.
        const size_t grown = std::max(size, capacity + capacity / 2);
        char* buffer = NewHeapText(grown);
        std::memcpy(buffer, data_.text, static_cast<size_t>(firstLength));
        std::memcpy(buffer + firstLength, second, static_cast<size_t>(secondLength));
        // Released only after both copies, because the second text may lie in the old buffer.
        DeleteTextBuffer(data_.text);
        data_.text = buffer;
    }
    data_.text[size - 1] = '\0';
    // The own text has no zero in its firstLength bytes (the caller measured it).
    if (HeaderOfText())
        NoteStoredLength(static_cast<size_t>(firstLength), data_.text + firstLength,
                         static_cast<size_t>(secondLength));
    // Counts the bytes in use and not the grown capacity. StoreJoinedText measures its own buffer
    // by this number.
    length_ = static_cast<int32_t>(size);
}

// Makes a used VarString look newly made without building a new value. The buffer is reused when
// its size suits the type's initial size.
bool XiValueImp::ResetTextToFresh() noexcept {
    if (GetTypeCode() != kXiTypeVarString)
        return false;
    // As the constructor from a type leaves it.
    ReplaceTextBuffer(type_->DataSize());
    elementCount_ = 0;
    initialised_ = 1;
    null_ = type_->GetInitiallyNull() ? 1 : 0;
    return true;
}

bool XiValueImp::ResetToFresh() noexcept {
    const int32_t code = GetTypeCode();
    // Inline types own nothing outside the value, so zeroing data_ below loses no pointer. The
    // others are refused unchanged.
    if (XiValueStorageOf(code) != XiValueStorage::kInline)
        return false;
    // As the constructor from a type leaves it.
    std::memset(&data_, 0, sizeof data_);
    length_ = XiValueTypeImp::ScalarDataSize(code); // a scalar type's DataSize
    elementCount_ = 0;
    initialised_ = 1;
    null_ = type_->GetInitiallyNull() ? 1 : 0;
    return true;
}

// Drops the old content and starts with the empty content of the new type. The order matters: the
// release needs the old type code, and InitData needs the new one. The null and initialised flags
// stay as they were.
void XiValueImp::SetType(const XiHandle<XiValueTypeImp>& type) {
    // The new type may be reachable only through the data about to be freed
    // (an element's type), so it is held before anything is released.
    XiValueType keep = TypeOrUnknown(type);
    FreeData();
    type_ = keep;
    TakeCode();
    InitData();
}

void XiValueImp::ReplaceTypeConverting(const XiHandle<XiValueTypeImp>& type) {
    XiValueType keep = TypeOrUnknown(type);
    // No data is converted here. With the same kind of storage the bytes stay and are read under
    // the new type; with another kind they are dropped and made anew by SetType.
    if (XiValueStorageOf(keep->GetTypeCode()) != XiValueStorageOf(GetTypeCode())) {
        SetType(keep);
        return;
    }
    type_ = keep;
    TakeCode();
}

// ---- arrays ----------------------------------------------------------------

XiHandle<XiValueImp> XiValueImp::GetElement(int32_t index) const {
    // An index outside the array gives an empty handle. A valid one gives a handle to the element
    // itself and not a copy, so changes made through it show in the array.
    if (GetTypeCode() != kXiTypeArray || index < 0 || index >= elementCount_)
        return XiHandle<XiValueImp>();
    return data_.elements[index];
}

// Kept elements stay the same values, since their handles alone are carried over. A negative or
// unchanged count, or a value that is not an array, changes nothing.
void XiValueImp::ResizeArray(int32_t count, bool nullElements) {
    if (GetTypeCode() != kXiTypeArray || count == elementCount_ || count < 0)
        return;
    XiValueType elementType;
    bool hasSubCount = false;
    int32_t subCount = 0;
    if (count > elementCount_) {
        // The first element tells the shape of the new ones; an array without
        // elements takes its element type from its own type.
        if (elementCount_ > 0 && data_.elements[0].IsSet()) {
            const XiValueImp& first = *data_.elements[0];
            elementType = first.GetType();
            // The new rows follow the actual size of the first row and not that of its type: an
            // array of 2 rows by 3 grown to 4 gets two more rows of 3.
            if (first.GetTypeCode() == kXiTypeArray) {
                hasSubCount = true;
                subCount = first.GetElementCount();
            }
        } else {
            elementType = type_->GetElementType();
        }
        // Without an element type the array is left as it was, before anything is allocated.
        if (elementType.IsNull())
            return;
    }
    XiHandle<XiValueImp>* fresh = count > 0 ? new XiHandle<XiValueImp>[static_cast<size_t>(count)] : nullptr;
    int32_t kept = count < elementCount_ ? count : elementCount_;
    for (int32_t i = 0; i < kept; ++i)
        fresh[i] = data_.elements[i];
    int32_t elementCode = elementType.IsSet() ? elementType->GetTypeCode() : kXiTypeUnknown;
    // nullElements affects new arrays and objects; scalar and text elements are made by the plain
    // constructor, whose null flag follows their type.
    bool makeNull = nullElements && (elementCode == kXiTypeArray || elementCode == kXiTypeObject);
    for (int32_t i = kept; i < count; ++i) {
        fresh[i] = makeNull ? XiMake<XiValueImp>(elementType, kXiNullValue) : XiMake<XiValueImp>(elementType);
        // The new row first has the length its type gives and is then brought to that of the first
        // row, going down level by level for deeper arrays.
        if (hasSubCount && fresh[i]->GetTypeCode() == kXiTypeArray)
            fresh[i]->ResizeArray(subCount, nullElements);
    }
    // The kept elements are already held by the new array, so deleting the old handles does not
    // destroy them.
    delete[] data_.elements;
    data_.elements = fresh;
    elementCount_ = count;
}

// ---- objects and blobs -----------------------------------------------------

XiHandle<XiValueObjectImp> XiValueImp::GetObject() const {
    if (GetTypeCode() != kXiTypeObject)
        return XiHandle<XiValueObjectImp>();
    return *data_.object;
}

// The value shares the object with the caller. Both flags follow the handle: an empty one makes
// the value null and not initialised, which Assign reads as a request to create an instance.
void XiValueImp::SetObject(const XiHandle<XiValueObjectImp>& object) {
    if (GetTypeCode() != kXiTypeObject)
        return;
    *data_.object = object;
    initialised_ = object.IsSet() ? 1 : 0;
    null_ = object.IsSet() ? 0 : 1;
}

XiHandle<XiBlobImp> XiValueImp::GetBlob() const {
    if (GetTypeCode() != kXiTypeBinary)
        return XiHandle<XiBlobImp>();
    return *data_.blob;
}

void XiValueImp::SetBlob(const XiHandle<XiBlobImp>& blob) {
    if (GetTypeCode() != kXiTypeBinary)
        return;
    *data_.blob = blob;
    // An empty handle and a blob without bytes both make the value null, yet it counts as
    // initialised.
    uint32_t size = blob.IsSet() ? blob->GetSize() : 0;
    length_ = static_cast<int32_t>(size);
    null_ = size == 0 ? 1 : 0;
    initialised_ = 1;
}

XiHandle<XiDateTimeImp> XiValueImp::GetDateTime() const {
    int32_t code = GetTypeCode();
    if (code != kXiTypeDateTime && code != kXiTypeDate && code != kXiTypeTime)
        return XiDateTime();
    return *data_.dateTime;
}

// ---- deep assignment -------------------------------------------------------

void XiValueImp::Assign(const XiHandle<XiValueImp>& source) {
    // An empty source handle leaves this value unchanged; it does not make it null.
    if (source.IsNull())
        return;
    XiValueImp& from = *source;
    // A LongInt into a LongInt stores the number as the conversion would.
    int32_t number = 0;
    if (from.PeekLongInt(number) && StoreLongInt(number))
        return;
    int32_t fromCode = from.GetTypeCode();
    int32_t ownCode = GetTypeCode();
    // A value keeps its kind: array and object sources go element by element
    // or through the object only into values of the same kind; anything else
    // takes the converting assignment (which refuses them and leaves this null).
    if (fromCode == kXiTypeArray && ownCode == kXiTypeArray) {
        if (from.elementCount_ != elementCount_) {
            // An array with elements keeps its own element type and changes its count alone. One
            // without elements has no first element as a model, so it takes over the whole type of
            // the source.
            if (elementCount_ > 0)
                ResizeArray(from.elementCount_, true);
            else
                SetType(from.type_);
        }
        // Assigns into the existing elements, so other handles to them see the new content. If the
        // counts still differ, GetElement gives an empty handle past the end of the source and
        // that element is left as it is.
        for (int32_t i = 0; i < elementCount_; ++i) {
            XiHandle<XiValueImp> element = from.GetElement(i);
            if (element.IsSet() && data_.elements[i].IsSet())
                data_.elements[i]->Assign(element);
        }
        return;
    }
    if (fromCode == kXiTypeObject && ownCode == kXiTypeObject) {
        XiHandle<XiValueObjectImp> object = from.GetObject();
        // A source without a usable object, or one whose GetGuard is set, makes this value null
        // and is not copied.
        if (!from.IsInitialised() || object.IsNull() || object->GetGuard()) {
            SetObject(XiHandle<XiValueObjectImp>());
            return;
        }
        // The instance is made from this value's own class and not the source's. Without a class
        // definition the handle stays empty, SetObject marks the value null, and the copy below is
        // skipped.
        if (!IsInitialised()) {
            XiHandle<XiValueObjectImp> instance;
            if (XiValueObjectDefImp* classDef = type_->GetClassDefPointer())
                classDef->CreateInstance(instance);
            SetObject(instance);
        }
        if (data_.object->IsSet())
            (*data_.object)->Assign(source);
        return;
    }
    AssignFrom(source);
}

// ---- the value handle ------------------------------------------------------

XiValue::XiValue(const XiHandle<XiValueTypeImp>& type) : XiHandle<XiValueImp>(new XiValueImp(type)) {}
XiValue::XiValue(const XiHandle<XiValueTypeImp>& type, XiNullValueTag tag)
    : XiHandle<XiValueImp>(new XiValueImp(type, tag)) {}
// The argument's type selects the value's type: int16_t gives ShortInt, while int32_t and both
// unsigned kinds give LongInt. Each constructor wraps a new body, so the handle starts without
// sharing.
XiValue::XiValue(const XiString& text) : XiHandle<XiValueImp>(new XiValueImp(text)) {}
XiValue::XiValue(const char* text) : XiHandle<XiValueImp>(new XiValueImp(text)) {}
XiValue::XiValue(int16_t number) : XiHandle<XiValueImp>(new XiValueImp(number)) {}
XiValue::XiValue(int32_t number) : XiHandle<XiValueImp>(new XiValueImp(number)) {}
XiValue::XiValue(uint32_t number) : XiHandle<XiValueImp>(new XiValueImp(number)) {}
XiValue::XiValue(uint16_t number) : XiHandle<XiValueImp>(new XiValueImp(number)) {}
XiValue::XiValue(bool flag) : XiHandle<XiValueImp>(new XiValueImp(flag)) {}
XiValue::XiValue(double number) : XiHandle<XiValueImp>(new XiValueImp(number)) {}
// The tagged constructors use the type objects from XiLiteralValueType instead of making one per
// value. XiIsPlainLiteral recognises a literal by the identity of that object.
XiValue::XiValue(XiLiteralTypeTag tag, const XiString& text)
    : XiHandle<XiValueImp>(new XiValueImp(tag, text)) {}
XiValue::XiValue(XiLiteralTypeTag tag, int16_t number) : XiHandle<XiValueImp>(new XiValueImp(tag, number)) {}
XiValue::XiValue(XiLiteralTypeTag tag, int32_t number) : XiHandle<XiValueImp>(new XiValueImp(tag, number)) {}
XiValue::XiValue(XiLiteralTypeTag tag, bool flag) : XiHandle<XiValueImp>(new XiValueImp(tag, flag)) {}
XiValue::XiValue(XiLiteralTypeTag tag, double number) : XiHandle<XiValueImp>(new XiValueImp(tag, number)) {}
XiValue::XiValue(const XiHandle<XiDateTimeImp>& dateTime) : XiHandle<XiValueImp>(new XiValueImp(dateTime)) {}

// Copies into the value already held and does not make the handle refer to the other one, so
// further handles to the same value see the change. Nothing happens when either handle is empty.
XiValue& XiValue::AssignValue(const XiHandle<XiValueImp>& other) {
    if (IsSet() && other.IsSet())
        Get()->Assign(other);
    return *this;
}

namespace {

// The held value as an integer of the given code; a Numeric value is unscaled
// first. 0 for an empty handle, a null value or a failed conversion.
template <class Integer> Integer AsInteger(const XiValue& handle, int32_t code) {
    Integer result = 0;
    if (handle.IsNull())
        return result;
    XiValueImp& value = *handle.Get();
    // Built into the 32-bit version alone, as PeekLongInt delivers an int32_t; it spares a LongInt
    // the general conversion.
    if constexpr (std::is_same_v<Integer, int32_t>) {
        int32_t number;
        if (code == kXiTypeLongInt && value.PeekLongInt(number))
            return number;
    }
    // The scaling is undone before the conversion to an integer, because ConvertTo would hand over
    // the scaled number.
    if (value.GetTypeCode() == kXiTypeNumeric) {
        if (value.IsNull())
            return 0;
        double unscaled = value.GetUnscaledNumber();
        return XiConvertData(kXiTypeDouble, &unscaled, code, &result, 0) ? result : 0;
    }
    return value.ConvertTo(code, &result, 0) ? result : 0;
}

} // namespace

int16_t XiValue::AsShortInt() const {
    return AsInteger<int16_t>(*this, kXiTypeShortInt);
}

int32_t XiValue::AsLongInt() const {
    return AsInteger<int32_t>(*this, kXiTypeLongInt);
}

bool XiValue::AsBoolean() const {
    uint8_t result = 0;
    if (IsNull() || !Get()->ConvertTo(kXiTypeBoolean, &result, 0))
        return false;
    return result != 0;
}

float XiValue::AsFloat() const {
    float result = 0.0f;
    if (IsNull() || !Get()->ConvertTo(kXiTypeFloat, &result, 0))
        return 0.0f;
    // The conversion of a Numeric yields the number with its decimals shifted into the integer
    // part: 1250 with 2 decimals is divided by 100 and gives 12.5.
    if (Get()->GetTypeCode() == kXiTypeNumeric)
        result = static_cast<float>(result / XiPowerOfTen(Get()->GetType()->GetDecimals()));
    return result;
}

double XiValue::AsDouble() const {
    double result = 0.0;
    if (IsNull() || !Get()->ConvertTo(kXiTypeDouble, &result, 0))
        return 0.0;
    // The same unscaling as in AsFloat; a failed conversion has already returned 0 above.
    if (Get()->GetTypeCode() == kXiTypeNumeric)
        result /= XiPowerOfTen(Get()->GetType()->GetDecimals());
    return result;
}

XiString& XiValue::AsString(XiString& out) const {
    // The output is emptied so that the caller does not read its former text as the value.
    if (IsNull()) {
        out.Empty();
        return out;
    }
    return Get()->ToString(out);
}

XiString XiValue::AsString() const {
    XiString out;
    AsString(out);
    return out;
}

void XiValue::AsDateTime(XiHandle<XiDateTimeImp>& out) const {
    // Starts from a date object of its own and passes the address of the handle, which is the form
    // a date value's data has. The result of the conversion is not tested, so out is replaced in
    // every case, also for an empty handle.
    XiDateTime date = XiMake<XiDateTimeImp>(0);
    if (IsSet())
        Get()->ConvertTo(kXiTypeDateTime, &date, 0);
    out = date;
}

bool XiIsPlainLiteral(XiValueImp& value) {
    const int32_t code = value.GetTypeCode();
    // The code is checked against the bounds of literalTypes before it is used as an index below.
    if (code < 0 || code > kXiTypeUnknown || value.IsNull() || !value.IsInitialised() ||
        value.GetElementCount() != 0)
        return false;
    // The reader's types live as long as the process.
    static const XiValueTypeImp* literalTypes[kXiTypeUnknown + 1] = {};
    if (!literalTypes[code])
        literalTypes[code] = XiLiteralValueType(code).Get();
    // Compares the type objects and not their content: a VarString made by the untagged
    // constructor has a type object of its own and is not a literal here.
    if (value.GetType().Get() != literalTypes[code])
        return false;
    switch (code) {
    case kXiTypeVarString: {
        const char* text = value.GetText();
        // A zero byte inside the text shows as a difference: "ab", a zero and "c" have a length of
        // 5 with the terminator, but strlen gives 2, and 3 is not 5.
        return text && std::strlen(text) + 1 == static_cast<size_t>(value.GetLength());
    }
    case kXiTypeShortInt:
        return value.GetLength() == 2;
    case kXiTypeLongInt:
        return value.GetLength() == 4;
    case kXiTypeDouble:
        return value.GetLength() == 8;
    case kXiTypeBoolean:
        // The byte is compared as a number, since one other than 0 or 1 would not come back from a
        // value made anew out of a bool.
        return value.GetLength() == 1 && *static_cast<const uint8_t*>(value.DataPointer()) <= 1;
    default:
        return false;
    }
}
