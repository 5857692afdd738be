#include "core/string.h"

#include <algorithm>

#include <climits>
#include <cstring>
#include <new>
#include <ostream>

#include "platform/os/collation.h"
#include "platform/os/crt.h"

// Never from the pool and never freed: the one count it starts with is never
// released, so the body outlives every string, also those of static objects.
XiString::EmptyBody XiString::empty_{{0, 0, 1}, {'\0'}};

namespace {

// Bodies of up to 128 bytes (text included) come from pools by size class;
// larger ones from the heap.
constexpr size_t kBodyClassBytes[] = {24, 32, 48, 64, 96, 128};
constexpr int kBodyClassCount = sizeof kBodyClassBytes / sizeof kBodyClassBytes[0];
XiBlockPool* g_bodyPools[kBodyClassCount] = {};

inline size_t BodyBytes(int32_t capacity) noexcept {
    return sizeof(XiStringBody) + static_cast<size_t>(capacity) + 1;
}
inline int BodyClass(size_t bytes) noexcept {
    int k = 0;
    while (k < kBodyClassCount && bytes > kBodyClassBytes[k])
        ++k;
    return k; // kBodyClassCount: from the heap
}

constexpr size_t kScratchBytes = 1024;

inline unsigned char Fold(char c) {
    return plat::ToLower1252(static_cast<unsigned char>(c));
}
} // namespace

XiString::XiString(const char* text) {
    int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    body_ = NewBody(text, n, n);
}

XiString::XiString(const char* text, int32_t length) {
    body_ = NewBody(text, length, length);
}

XiString& XiString::operator=(const char* text) {
    XiString copy(text);
    return *this = static_cast<XiString&&>(copy);
}

XiStringBody* XiString::NewBody(const char* text, int32_t length, int32_t capacity) {
    // A negative length (a failed measure passed on) would make the body too
    // small for its own terminator: it becomes an empty text.
    if (length < 0)
        length = 0;
    if (capacity < length)
        capacity = length;
    const size_t bytes = BodyBytes(capacity);
    const int k = BodyClass(bytes);
    void* block = k < kBodyClassCount ? XiPooledAlloc(g_bodyPools[k], kBodyClassBytes[k], 0, bytes)
                                      : ::operator new(bytes);
    XiStringBody* b = ::new (block) XiStringBody;
    if (length > 0)
        std::memcpy(b->Text(), text, static_cast<size_t>(length));
    b->Text()[length] = '\0';
    b->capacity = capacity;
    b->length = length;
    b->count = 1;
    return b;
}

void XiString::FreeBody(XiStringBody* body) noexcept {
    if (body == &empty_.body)
        return;
    const size_t bytes = BodyBytes(body->capacity);
    const int k = BodyClass(bytes);
    if (k < kBodyClassCount)
        XiPooledFree(g_bodyPools[k], kBodyClassBytes[k], body, bytes);
    else
        ::operator delete(body);
}

void XiString::Unshare() {
    XiStringBody* old = body_;
    // The whole buffer is copied: its bytes past the length may be a direct
    // write that SyncLength has not measured yet.
    XiStringBody* b = NewBody(nullptr, 0, old->capacity);
    std::memcpy(b->Text(), old->Text(), static_cast<size_t>(old->capacity) + 1);
    b->length = old->length;
    body_ = b;
    Drop(old);
}

void XiString::WriteTo(std::ostream& out) const {
    out << body_->Text();
}

const char* XiString::FindText(const char* text) const noexcept {
    if (!text)
        return nullptr;
    return std::strstr(body_->Text(), text);
}

int32_t XiString::ToLong() const noexcept {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(body_->Text());
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<int64_t>(INT32_MAX) + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void XiString::Reserve(int32_t capacity, bool keep) {
    MakeUnique();
    if (body_ == &empty_.body) {
        // The shared empty body is never changed in place.
        if (capacity == 0)
            return;
        Drop(body_);
        body_ = NewBody(nullptr, 0, capacity);
        return;
    }
    if (capacity == body_->capacity)
        return;
    // The body is private here, so it is replaced by one of the new size.
    const int32_t length = keep ? std::min(body_->length, capacity) : 0;
    XiStringBody* b = NewBody(body_->Text(), length, capacity);
    FreeBody(body_);
    body_ = b;
}

void XiString::SyncLength() {
    body_->length = static_cast<int32_t>(strnlen(body_->Text(), static_cast<size_t>(body_->capacity) + 1));
    if (body_->length > body_->capacity) {
        body_->length = body_->capacity;
        body_->Text()[body_->length] = '\0';
    }
}

void XiString::Empty() {
    MakeUnique();
    if (body_ == &empty_.body)
        return;
    body_->Text()[0] = '\0';
    body_->length = 0;
}

XiString& XiString::AppendBytesGrowing(const char* bytes, int32_t count) {
    if (count <= 0)
        return *this;
    MakeUnique();
    int32_t length = body_->length;
    if (body_ == &empty_.body || length + count > body_->capacity) {
        // Growth by half the size at least, so that a text built by appends
        // is copied O(1) times per byte.
        const int64_t wanted = std::max<int64_t>(int64_t{length} + count, int64_t{body_->capacity} * 3 / 2);
        const int32_t capacity =
            XiStringBody::RoundCapacity(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX - 128)));
        if (bytes >= body_->Text() && bytes <= body_->Text() + length) {
            // Appending the string to itself: keep the source alive across the reserve.
            XiString self(*this);
            Reserve(capacity, true);
            return AppendBytes(self.c_str() + (bytes - self.c_str()), count);
        }
        Reserve(capacity, true);
    }
    std::memmove(body_->Text() + length, bytes, static_cast<size_t>(count));
    body_->length = length + count;
    body_->Text()[body_->length] = '\0';
    return *this;
}

XiString& XiString::AppendText(const char* text) {
    if (!text)
        return *this;
    return AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void XiString::MakeUpper() {
    MakeUnique();
    for (char* p = body_->Text(); *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
}

void XiString::MakeLower() {
    MakeUnique();
    for (char* p = body_->Text(); *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

void XiString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void XiString::FormatV(const char* format, va_list args) {
    char scratch[kScratchBytes];
    int32_t length = 0;
    char* text = plat::VFormat(scratch, sizeof scratch, &length, format, args);
    // Only now is the old body let go: the arguments may point into it.
    XiString result(text, length);
    if (text != scratch)
        delete[] text;
    *this = static_cast<XiString&&>(result);
}

XiString XiString::Mid(int32_t first, int32_t last) const {
    if (last > body_->length - 1)
        last = body_->length - 1;
    if (first < 0)
        first = 0;
    if (last < first)
        return XiString();
    return XiString(body_->Text() + first, last - first + 1);
}

XiString XiString::operator+(const XiString& other) const {
    XiString result(body_->Text(), body_->length);
    result.Append(other);
    return result;
}

XiString XiString::PlusText(const char* text) const {
    XiString result(body_->Text(), body_->length);
    result.AppendText(text);
    return result;
}

int XiString::Compare(const char* text, bool ignoreCase) const noexcept {
    if (!text)
        return IsEmpty() ? 0 : 1;
    return ignoreCase ? plat::lstrcmpiA(body_->Text(), text) : plat::lstrcmpA(body_->Text(), text);
}

bool XiString::MatchWildcard(const XiString& pattern, int mode) const noexcept {
    return MatchWildcardText(body_->Text(), pattern.c_str(), mode);
}

bool XiString::MatchWildcardText(const char* t, const char* p, int mode) noexcept {
    const bool fold = (mode == 1);
    // The same byte is the same letter in either mode.
    auto same = [fold](char a, char b) { return a == b || (fold && Fold(a) == Fold(b)); };
    const char* restartPattern = nullptr; // the remembered '*'
    const char* restartText = nullptr;
    for (;;) {
        // A run of plain characters the same byte for byte, taken at once.
        while (*t != '\0' && *p == *t && *p != '*' && *p != '?') {
            ++p;
            ++t;
        }
        const char c = *p;
        if (*t == '\0') {
            while (*p == '*')
                ++p;
            return *p == '\0';
        }
        if (c != '*' && c != '?') {
            // A plain character of the pattern, the most frequent step, or
            // its end: the text's character must be the same, else the
            // remembered star takes one character more.
            if (c != '\0' && same(c, *t)) {
                ++p;
                ++t;
            } else if (restartPattern) {
                p = restartPattern;
                t = restartText;
                restartPattern = nullptr;
            } else {
                return false;
            }
        } else if (c == '?') {
            ++p;
            ++t;
        } else if (p[1] == '*') {
            ++p;
        } else if (p[1] == '\0') {
            // A star that ends the pattern takes the rest of the text,
            // whatever it holds: no need to walk it.
            return true;
        } else if (p[1] == '?') {
            restartPattern = p;
            restartText = t + 1;
            p += 2;
            ++t;
        } else if (!same(*t, p[1])) {
            ++t;
        } else {
            restartPattern = p;
            restartText = t + 1;
            p += 2;
            ++t;
        }
    }
}
