#pragma once

#include <cstdint>
#include <type_traits>

#include "core/string.h"

// Message texts by numeric id. The texts come from the string sets that the
// loaded project defines; until a set yields a text for an id, lookups give a
// fallback ("String #<id>" or the caller's default format).
//
// Texts are data of the project, yet they are used as printf formats: they
// are formatted by a checked formatter that consumes typed arguments, so a
// text whose conversions do not match the arguments can neither crash nor
// read past them.

using XiStringId = int32_t;

// One set of texts by id. The table owns its sets.
class XiStringSet {
public:
    virtual ~XiStringSet() = default;
    // The text the set holds for the id, or an empty text.
    virtual XiString Answer(XiStringId id) = 0;
};

// Appends a set (the table takes ownership); sets are asked in load order.
void XiStringTableAppend(XiStringSet* set);
// Destroys every set and empties the table.
void ClearStringTable();
int32_t XiStringTableCount();
// The first non-empty answer of the sets for the id, or an empty text.
XiString XiStringTableText(XiStringId id);

// One argument of a checked format: its kind and value.
struct XiFormatArg {
    enum Kind : uint8_t { kNone, kSigned, kUnsigned, kDouble, kText, kPointer };

    Kind kind = kNone;
    union {
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
        const void* p;
    };

    XiFormatArg() noexcept : i(0) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T>)
    XiFormatArg(T v) noexcept : kind(kSigned), i(v) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    XiFormatArg(T v) noexcept : kind(kUnsigned), u(v) {}
    XiFormatArg(bool v) noexcept : kind(kSigned), i(v ? 1 : 0) {}
    XiFormatArg(double v) noexcept : kind(kDouble), d(v) {}
    XiFormatArg(float v) noexcept : kind(kDouble), d(v) {}
    XiFormatArg(const char* v) noexcept : kind(kText), s(v) {}
    XiFormatArg(char* v) noexcept : kind(kText), s(v) {}
    XiFormatArg(const XiString& v) noexcept : kind(kText), s(v.c_str()) {}
    XiFormatArg(const void* v) noexcept : kind(kPointer), p(v) {}
};

// Formats a printf-style format with typed arguments. A conversion without an
// argument is copied as it stands; an argument of another kind is shown in a
// form of its own kind; "%n" writes nothing. No length limit.
void XiFormatChecked(XiString& out, const char* format, const XiFormatArg* args, int32_t count);

void XiLookupStringArgs(XiString& out, XiStringId id, const char* fallback, const XiFormatArg* args,
                        int32_t count);

// The text of the id formatted with the arguments: the project's text, else
// the system's default text of the id (core/message_ids.h), else
// "String #<id>".
template <class... A>
void LookupString(XiString& out, XiStringId id, const A&... args) {
    const XiFormatArg list[] = {XiFormatArg(args)..., XiFormatArg()};
    XiLookupStringArgs(out, id, nullptr, list, static_cast<int32_t>(sizeof...(A)));
}

// As LookupString, but the caller's default format is used when no set
// defines the id.
template <class... A>
void LookupStringOr(XiString& out, XiStringId id, const char* fallback, const A&... args) {
    const XiFormatArg list[] = {XiFormatArg(args)..., XiFormatArg()};
    XiLookupStringArgs(out, id, fallback ? fallback : "", list, static_cast<int32_t>(sizeof...(A)));
}
