#include "platform/os/collation.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QN_COLLATE_AVX2 1
#endif

namespace plat {

namespace {

enum Kind : uint8_t { kEnd, kNormal, kIgnored, kExpand };

struct Weight {
    uint16_t primary = 0;
    uint8_t accent = 0;
    uint8_t upper = 0;
};

struct Entry {
    Kind kind = kNormal;
    Weight first;
    Weight second; // the second element of an expansion
};

constexpr uint16_t kSymbolBase = 0x0001;
constexpr uint16_t kDigitBase = 0x0200;
constexpr uint16_t kLetterBase = 0x0300;

// Accent weights (level 2).
enum Accent : uint8_t {
    kPlain = 0,
    kGrave,
    kAcute,
    kCircumflex,
    kTilde,
    kDiaeresis,
    kRing,
    kCedilla,
    kStroke,
    kSlash,
    kCaron,
    kHook,
    kOrdinal,
    kSuperscript,
    kLigature,
};

struct Table {
    Entry e[256];
    unsigned char lower[256];
    unsigned char upper[256];
};

constexpr Weight Letter(char base, uint8_t accent, bool upper) {
    return Weight{static_cast<uint16_t>(kLetterBase + (base - 'a') * 2), accent, static_cast<uint8_t>(upper)};
}

constexpr void SetLetter(Table& t, unsigned char c, char base, uint8_t accent, bool upper) {
    t.e[c].kind = kNormal;
    t.e[c].first = Letter(base, accent, upper);
}

constexpr void SetExpansion(Table& t, unsigned char c, char a, char b, bool upper) {
    t.e[c].kind = kExpand;
    t.e[c].first = Letter(a, kLigature, upper);
    t.e[c].second = Letter(b, kPlain, upper);
}

constexpr void SetPair(Table& t, unsigned char up, unsigned char low, char base, uint8_t accent) {
    SetLetter(t, up, base, accent, true);
    SetLetter(t, low, base, accent, false);
    t.lower[up] = low;
    t.upper[low] = up;
}

struct Accented {
    unsigned char upper;
    char base;
    uint8_t accent;
};
constexpr Accented kAccented[] = {
    {0xC0, 'a', kGrave},     {0xC1, 'a', kAcute},      {0xC2, 'a', kCircumflex}, {0xC3, 'a', kTilde},
    {0xC4, 'a', kDiaeresis}, {0xC5, 'a', kRing},       {0xC7, 'c', kCedilla},    {0xC8, 'e', kGrave},
    {0xC9, 'e', kAcute},     {0xCA, 'e', kCircumflex}, {0xCB, 'e', kDiaeresis},  {0xCC, 'i', kGrave},
    {0xCD, 'i', kAcute},     {0xCE, 'i', kCircumflex}, {0xCF, 'i', kDiaeresis},  {0xD0, 'd', kStroke},
    {0xD1, 'n', kTilde},     {0xD2, 'o', kGrave},      {0xD3, 'o', kAcute},      {0xD4, 'o', kCircumflex},
    {0xD5, 'o', kTilde},     {0xD6, 'o', kDiaeresis},  {0xD8, 'o', kSlash},      {0xD9, 'u', kGrave},
    {0xDA, 'u', kAcute},     {0xDB, 'u', kCircumflex}, {0xDC, 'u', kDiaeresis},  {0xDD, 'y', kAcute},
};

constexpr Table Build() {
    Table t{};
    for (int c = 0; c < 256; ++c) {
        t.e[c].kind = kNormal;
        t.e[c].first = Weight{static_cast<uint16_t>(kSymbolBase + c), 0, 0};
        t.lower[c] = t.upper[c] = static_cast<unsigned char>(c);
    }
    t.e[0].kind = kEnd;
    for (unsigned char c : {static_cast<unsigned char>('-'), static_cast<unsigned char>('\''),
                            static_cast<unsigned char>(0xAD)})
        t.e[c].kind = kIgnored;
    for (int d = 0; d < 10; ++d)
        t.e['0' + d].first = Weight{static_cast<uint16_t>(kDigitBase + d), 0, 0};
    t.e[0xB9].first = Weight{kDigitBase + 1, kSuperscript, 0};
    t.e[0xB2].first = Weight{kDigitBase + 2, kSuperscript, 0};
    t.e[0xB3].first = Weight{kDigitBase + 3, kSuperscript, 0};
    for (int i = 0; i < 26; ++i)
        SetPair(t, static_cast<unsigned char>('A' + i), static_cast<unsigned char>('a' + i),
                static_cast<char>('a' + i), kPlain);

    for (const Accented& a : kAccented)
        SetPair(t, a.upper, static_cast<unsigned char>(a.upper + 0x20), a.base, a.accent);
    SetPair(t, 0x8A, 0x9A, 's', kCaron);
    SetPair(t, 0x8E, 0x9E, 'z', kCaron);
    SetPair(t, 0x9F, 0xFF, 'y', kDiaeresis);
    SetLetter(t, 0x83, 'f', kHook, false);
    SetLetter(t, 0xAA, 'a', kOrdinal, false);
    SetLetter(t, 0xBA, 'o', kOrdinal, false);
    // Thorn sorts as a letter of its own after z.
    t.e[0xDE].first = Weight{static_cast<uint16_t>(kLetterBase + 26 * 2), 0, 1};
    t.e[0xFE].first = Weight{static_cast<uint16_t>(kLetterBase + 26 * 2), 0, 0};
    t.lower[0xDE] = 0xFE;
    t.upper[0xFE] = 0xDE;
    SetExpansion(t, 0xC6, 'a', 'e', true);
    SetExpansion(t, 0xE6, 'a', 'e', false);
    t.lower[0xC6] = 0xE6;
    t.upper[0xE6] = 0xC6;
    SetExpansion(t, 0x8C, 'o', 'e', true);
    SetExpansion(t, 0x9C, 'o', 'e', false);
    t.lower[0x8C] = 0x9C;
    t.upper[0x9C] = 0x8C;
    SetExpansion(t, 0xDF, 's', 's', false);
    return t;
}

constexpr Table kTable = Build();

const Table& T() {
    return kTable;
}

// Walks the weighted elements of a text, expansions split in two.
class Cursor {
public:
    explicit Cursor(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}

    // False at the end of the text.
    bool Next(const Table& t, Weight* w) {
        if (pending_) {
            pending_ = false;
            *w = second_;
            return true;
        }
        for (;;) {
            const Entry& e = t.e[*p_];
            if (e.kind == kEnd)
                return false;
            ++p_;
            if (e.kind == kIgnored)
                continue;
            *w = e.first;
            if (e.kind == kExpand) {
                pending_ = true;
                second_ = e.second;
            }
            return true;
        }
    }

private:
    const unsigned char* p_;
    bool pending_ = false;
    Weight second_;
};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// The first three levels in one walk: the first primary difference decides
// at once; otherwise the first accent difference, then the first case
// difference, each remembered on the way. Both walks stay in step, so each
// remembered difference is the one a walk of its own level would meet first.
int CompareLevels(const Table& t, const char* a, const char* b, bool ignoreCase) {
    Cursor ca(a), cb(b);
    Weight wa, wb;
    int accent = 0, upper = 0;
    for (;;) {
        const bool ha = ca.Next(t, &wa);
        const bool hb = cb.Next(t, &wb);
        if (!ha || !hb) {
            if (ha != hb)
                return static_cast<int>(ha) - static_cast<int>(hb);
            return accent != 0 ? accent : ignoreCase ? 0 : upper;
        }
        if (wa.primary != wb.primary)
            return Sign(wa.primary - wb.primary);
        if (accent == 0)
            accent = Sign(wa.accent - wb.accent);
        if (upper == 0)
            upper = Sign(wa.upper - wb.upper);
    }
}

// Yields the ignored characters of a text with the number of weighted
// characters before each.
class IgnoredCursor {
public:
    explicit IgnoredCursor(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}

    bool Next(const Table& t, int* position, unsigned char* c) {
        for (; *p_; ++p_) {
            if (t.e[*p_].kind == kIgnored) {
                *position = weighted_;
                *c = *p_++;
                return true;
            }
            ++weighted_;
        }
        return false;
    }

private:
    const unsigned char* p_;
    int weighted_ = 0;
};

// The final tie-break on the ignored characters: fewer sorts first, and of
// two at different places the later one sorts first ("coop" < "co-op").
int CompareIgnored(const Table& t, const char* a, const char* b) {
    IgnoredCursor ca(a), cb(b);
    for (;;) {
        int pa = 0, pb = 0;
        unsigned char xa = 0, xb = 0;
        bool ha = ca.Next(t, &pa, &xa);
        bool hb = cb.Next(t, &pb, &xb);
        if (!ha || !hb)
            return static_cast<int>(ha) - static_cast<int>(hb);
        if (pa != pb)
            return pa > pb ? -1 : 1;
        if (xa != xb)
            return xa < xb ? -1 : 1;
    }
}

size_t CommonPrefixSse(const char* a, const char* b, size_t n);

#ifdef QN_COLLATE_AVX2
// Bits of the thirty-two bytes at the offset that are equal and not NUL.
__attribute__((target("avx2"))) inline uint32_t SameAvx2(const char* a, const char* b, size_t at) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
    const __m256i equal =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(x, _mm256_setzero_si256()), _mm256_cmpeq_epi8(x, y));
    return static_cast<uint32_t>(_mm256_movemask_epi8(equal));
}

// Thirty-two bytes a step, on processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) size_t CommonPrefixAvx2(const char* a, const char* b, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const uint32_t bits = SameAvx2(a, b, i);
        if (bits != 0xFFFFFFFFu)
            return i + static_cast<size_t>(__builtin_ctz(~bits));
    }
    if (i < n && n >= 32) {
        // The last thirty-two bytes, overlapping bytes already known equal.
        const uint32_t bits = SameAvx2(a, b, n - 32);
        return bits == 0xFFFFFFFFu ? n : n - 32 + static_cast<size_t>(__builtin_ctz(~bits));
    }
    return i + CommonPrefixSse(a + i, b + i, n - i);
}

const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Length of the common prefix of the first n bytes; it stops before a NUL,
// where a C text ends.
size_t CommonPrefix(const char* a, const char* b, size_t n) {
#ifdef QN_COLLATE_AVX2
    if (kHasAvx2)
        return CommonPrefixAvx2(a, b, n);
#endif
    return CommonPrefixSse(a, b, n);
}

// The same, sixteen bytes a step where SSE2 is there.
size_t CommonPrefixSse(const char* a, const char* b, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    // Bits of the sixteen bytes at the offset that are equal and not NUL.
    auto same = [a, b](size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const __m128i equal = _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()), _mm_cmpeq_epi8(x, y));
        return static_cast<unsigned>(_mm_movemask_epi8(equal));
    };
    for (; i + 16 <= n; i += 16) {
        const unsigned bits = same(i);
        if (bits != 0xFFFF)
            return i + static_cast<size_t>(__builtin_ctz(~bits));
    }
    if (i < n && n >= 16) {
        // The last sixteen bytes, overlapping bytes already known equal.
        const unsigned bits = same(n - 16);
        return bits == 0xFFFF ? n : n - 16 + static_cast<size_t>(__builtin_ctz(~bits));
    }
#endif
    while (i < n && a[i] == b[i] && a[i] != '\0')
        ++i;
    return i;
}

} // namespace

int Collate(const char* a, size_t lengthA, const char* b, size_t lengthB, bool ignoreCase) noexcept {
    // A common prefix weighs the same at every level: start at the first
    // byte that differs (bytes are whole elements, so nothing is split).
    const size_t common = CommonPrefix(a, b, lengthA < lengthB ? lengthA : lengthB);
    a += common;
    b += common;
    if (*a == *b)
        return 0;
    const Table& t = T();
    // Most texts differ in plain characters of different base weights:
    // that first pair decides.
    const Entry& ea = t.e[static_cast<unsigned char>(*a)];
    const Entry& eb = t.e[static_cast<unsigned char>(*b)];
    if (ea.kind == kNormal && eb.kind == kNormal && ea.first.primary != eb.first.primary)
        return ea.first.primary < eb.first.primary ? -1 : 1;
    const int r = CompareLevels(t, a, b, ignoreCase);
    if (r != 0 || ignoreCase)
        return r;
    return CompareIgnored(t, a, b);
}

uint64_t CollateHashIgnoringCase(const char* text) noexcept {
    // FNV-1a over the weights the case-blind comparison looks at, in the
    // order it meets them.
    const Table& t = T();
    Cursor c(text);
    Weight w;
    uint64_t h = 14695981039346656037ULL;
    while (c.Next(t, &w)) {
        h = (h ^ w.primary) * 1099511628211ULL;
        h = (h ^ w.accent) * 1099511628211ULL;
    }
    return h;
}

int lstrcmpA(const char* a, const char* b) noexcept {
    return Collate(a, std::strlen(a), b, std::strlen(b), false);
}
int lstrcmpiA(const char* a, const char* b) noexcept {
    return Collate(a, std::strlen(a), b, std::strlen(b), true);
}

unsigned char ToLower1252(unsigned char c) noexcept {
    return T().lower[c];
}
unsigned char ToUpper1252(unsigned char c) noexcept {
    return T().upper[c];
}

} // namespace plat
