#pragma once

#include <cassert>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "core/block_pool.h"
#include "platform/os/collation.h"

// Shared, counted body of a string. Invariant: length <= capacity and
// text[length] is NUL (except between a direct write and SyncLength). The
// text follows the body in the same block (one allocation per string); the
// block's size follows from the capacity, which changes only with a new block.
struct XiStringBody {
    int32_t capacity; // characters the buffer holds without the NUL
    int32_t length;   // characters before the NUL
    int32_t count;    // strings sharing the body

    // The capacity + 1 bytes right behind the body.
    char* Text() noexcept { return reinterpret_cast<char*>(this + 1); }

    // Capacity for a needed length n: the next whole multiple of 64 above n.
    static int32_t RoundCapacity(int32_t n) noexcept { return (n / 64 + 1) * 64; }
};

// The one string type of the system: a handle to a shared body of 8-bit
// (Windows-1252) text. Copies share the body; every change first makes the
// body private to the string being changed. A string is never without a body.
class XiString {
public:
    // Shares the process-wide empty body.
    XiString() noexcept : body_(&empty_.body) { ++empty_.body.count; }
    // New body holding a copy of the text; capacity equals its length.
    XiString(const char* text);
    XiString(const char* text, int32_t length);
    XiString(const XiString& other) noexcept : body_(other.body_) { ++body_->count; }
    // The other string is left empty.
    XiString(XiString&& other) noexcept : body_(other.body_) {
        other.body_ = &empty_.body;
        ++empty_.body.count;
    }
    ~XiString() { Drop(body_); }

    XiString& operator=(const XiString& other) noexcept {
        ++other.body_->count;
        XiStringBody* old = body_;
        body_ = other.body_;
        Drop(old);
        return *this;
    }
    XiString& operator=(XiString&& other) noexcept {
        if (this != &other) {
            XiStringBody* old = body_;
            body_ = other.body_;
            other.body_ = &empty_.body;
            ++empty_.body.count;
            Drop(old);
        }
        return *this;
    }
    XiString& operator=(const char* text);

    static XiString FromText(const char* text) { return XiString(text); }

    const char* c_str() const noexcept { return body_->Text(); }
    int32_t GetLength() const noexcept { return body_->length; }
    int32_t GetCapacity() const noexcept { return body_->capacity; }
    bool IsEmpty() const noexcept { return body_->Text()[0] == '\0'; }
    // Address of a character; write through it only after Reserve or MakeUnique.
    char* At(int32_t index) const noexcept { return body_->Text() + index; }
    // REQUIRES: 0 <= index <= GetLength() (the terminating zero may be read).
    char operator[](int32_t index) const noexcept {
        assert(index >= 0 && index <= GetLength());
        return body_->Text()[index];
    }
    void WriteTo(std::ostream& out) const;
    // First occurrence of the other text, or null.
    const char* FindText(const char* text) const noexcept;
    const char* FindString(const XiString& other) const noexcept { return FindText(other.c_str()); }
    // Decimal number at the start of the text (atol rules, clamped to 32 bits).
    int32_t ToLong() const noexcept;
    // True when both strings share one body (copies before any write).
    bool SharesBodyWith(const XiString& other) const noexcept { return body_ == other.body_; }

    void MakeUnique() {
        if (body_->count > 1)
            Unshare();
    }
    // Makes the body unique, then sets the capacity; keep carries the text over
    // (cut to the new capacity), otherwise the text becomes empty.
    void Reserve(int32_t capacity, bool keep);
    // Length from the NUL-terminated text now in the buffer.
    void SyncLength();
    void Empty();

    XiString& Append(const XiString& other) { return AppendBytes(other.c_str(), other.GetLength()); }
    XiString& AppendText(const char* text);
    // Inline while the body is private and has room; else as AppendBytes.
    XiString& AppendChar(char c) {
        XiStringBody* body = body_;
        if (body->count == 1 && body->length < body->capacity) {
            body->Text()[body->length++] = c;
            body->Text()[body->length] = '\0';
            return *this;
        }
        return AppendBytes(&c, 1);
    }
    // Keeps the first n characters; the capacity stays. Nothing when n is
    // not below the length. REQUIRES: n >= 0.
    void Truncate(int32_t n) {
        assert(n >= 0);
        if (n >= body_->length)
            return;
        MakeUnique();
        body_->length = n;
        body_->Text()[n] = '\0';
    }
    // Inline while the body is private and has room (the shared empty body
    // has none); else the general way, which grows the body.
    XiString& AppendBytes(const char* bytes, int32_t count) {
        XiStringBody* body = body_;
        if (count > 0 && body->count == 1 && count <= body->capacity - body->length) {
            std::memmove(body->Text() + body->length, bytes, static_cast<size_t>(count));
            body->length += count;
            body->Text()[body->length] = '\0';
            return *this;
        }
        return AppendBytesGrowing(bytes, count);
    }
    XiString& operator+=(const XiString& other) { return Append(other); }
    XiString& operator+=(const char* text) { return AppendText(text); }
    XiString& operator+=(char c) { return AppendChar(c); }

    // ASCII letters only, as the C runtime's "C" locale does, whatever the
    // process locale is.
    void MakeUpper();
    void MakeLower();

    // Replaces the text by the printf-style formatting of the arguments. The
    // arguments may refer to this string's own text. No length limit.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // Characters first..last inclusive; last is clamped to length - 1.
    XiString Mid(int32_t first, int32_t last) const;
    XiString operator+(const XiString& other) const;
    XiString PlusText(const char* text) const;

    // Locale-aware order (the Windows user-locale order of 1252 text);
    // ignoreCase compares letters without regard to case. A null text
    // equals an empty string and is greater than any other.
    int Compare(const char* text, bool ignoreCase) const noexcept;
    // The same order; the lengths of both strings are known, so neither is measured.
    int CompareString(const XiString& other, bool ignoreCase) const noexcept {
        return plat::Collate(body_->Text(), static_cast<size_t>(body_->length), other.body_->Text(),
                             static_cast<size_t>(other.body_->length), ignoreCase);
    }
    bool operator==(const char* text) const noexcept { return Compare(text, false) == 0; }
    bool Equals(const XiString& other) const noexcept { return CompareString(other, false) == 0; }
    bool NotEquals(const XiString& other) const noexcept { return CompareString(other, false) != 0; }
    bool NotEqualsText(const char* text) const noexcept { return Compare(text, false) != 0; }

    // Whole-text match: '*' any run, '?' one character; mode 1 ignores case.
    bool MatchWildcard(const XiString& pattern, int mode) const noexcept;
    // The same match of zero-terminated texts.
    static bool MatchWildcardText(const char* text, const char* pattern, int mode) noexcept;

private:
    explicit XiString(XiStringBody* body) noexcept : body_(body) {}
    static XiStringBody* NewBody(const char* text, int32_t length, int32_t capacity);
    static void Drop(XiStringBody* body) noexcept {
        if (--body->count == 0)
            FreeBody(body);
    }
    static void FreeBody(XiStringBody* body) noexcept;
    XiString& AppendBytesGrowing(const char* bytes, int32_t count);
    void Unshare();

    // The body of every empty string made without a text, and its text.
    struct EmptyBody {
        XiStringBody body;
        char text[1];
    };
    static_assert(offsetof(EmptyBody, text) == sizeof(XiStringBody), "the empty text follows its body");
    static EmptyBody empty_;
    XiStringBody* body_; // never null
};
