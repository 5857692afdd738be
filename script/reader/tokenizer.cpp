#include "script/reader/tokenizer.h"

#include <cassert>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "core/message_ids.h"
#include "script/reader/char_stream.h"
#include "script/reader/reader_messages.h"

namespace {

inline int Upper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Whole-word comparison without regard to case against an upper-case word.
bool SameWord(const char* word, int32_t length, const char* upper) noexcept {
    for (int32_t i = 0; i < length; ++i)
        if (upper[i] == '\0' || Upper(word[i]) != upper[i])
            return false;
    return upper[length] == '\0';
}

// The ASCII classes by table: they are the same in every locale. Bytes above
// 127 are left to the C runtime's classification in the current locale.
enum : uint8_t { kSpaceClass = 1, kLetterClass = 2, kWordClass = 4 };
struct AsciiClasses {
    uint8_t of[128];
    constexpr AsciiClasses() : of() {
        for (int c = '\t'; c <= '\r'; ++c)
            of[c] = kSpaceClass;
        of[' '] = kSpaceClass;
        for (int c = 0; c < 26; ++c)
            of['A' + c] = of['a' + c] = kLetterClass | kWordClass;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = kWordClass;
        of['_'] = of['.'] = of['#'] = kWordClass;
    }
};
inline constexpr AsciiClasses kAscii{};

// The bytes that a string literal's run in the window takes as they stand:
// all but its end, escapes and the bytes that count lines.
struct StringPlainBytes {
    bool of[256];
    constexpr StringPlainBytes() : of() {
        for (int c = 0; c < 256; ++c)
            of[c] = c != '"' && c != '\\' && c != '\n' && c != '\r';
    }
};
inline constexpr StringPlainBytes kStringPlain{};

// What the window's fast path does with a token's first byte. The bytes
// it leaves to the general path begin operators of more than one byte,
// directives, character constants and comments, or need the locale.
enum : uint8_t { kStartOther = 0, kStartWord, kStartNumber, kStartString, kStartPunctuation, kStartOperator };
struct WindowStart {
    uint8_t action = kStartOther;
    uint8_t kind = 0;       // token kind of a punctuation or operator byte
    uint8_t code = 0;       // its operator code
    uint8_t longer[2] = {}; // the bytes after an operator byte that make a longer operator
};
constexpr WindowStart Punctuation(int32_t kind, int32_t code = 0) {
    return {kStartPunctuation, static_cast<uint8_t>(kind), static_cast<uint8_t>(code), {0, 0}};
}
// An operator of one byte unless one of the longer bytes follows it.
constexpr WindowStart Operator(int32_t code, char longer1, char longer2 = 0) {
    return {kStartOperator,
            static_cast<uint8_t>(kXiTokenOperator),
            static_cast<uint8_t>(code),
            {static_cast<uint8_t>(longer1), static_cast<uint8_t>(longer2)}};
}
struct WindowStarts {
    WindowStart of[256];
    constexpr WindowStarts() : of() {
        for (int c = 0; c < 26; ++c)
            of['A' + c].action = of['a' + c].action = kStartWord;
        of['_'].action = kStartWord;
        for (int c = '0'; c <= '9'; ++c)
            of[c].action = kStartNumber;
        of['"'].action = kStartString;
        of['('] = Punctuation(kXiTokenOpen);
        of[')'] = Punctuation(kXiTokenClose);
        of['{'] = Punctuation(kXiTokenBegin);
        of['}'] = Punctuation(kXiTokenEnd);
        of['['] = Punctuation(kXiTokenOperator, kXiTokIndexOpen);
        of[']'] = Punctuation(kXiTokenOperator, kXiTokIndexClose);
        of['?'] = Punctuation(kXiTokenOperator, kXiTokQuestion);
        of[','] = Punctuation(kXiTokenOperator, kXiTokComma);
        of['~'] = Punctuation(kXiTokenOperator, kXiTokComplement);
        of['!'] = Operator(kXiTokNot, '=');
        of['%'] = Operator(kXiTokRemainder, '=');
        of['&'] = Operator(kXiTokBitAnd, '&', '=');
        of['*'] = Operator(kXiTokMultiply, '=');
        of['+'] = Operator(kXiTokPlus, '+', '=');
        of['-'] = Operator(kXiTokMinus, '-', '=');
        of[':'] = Operator(kXiTokColon, ':');
        of['<'] = Operator(kXiTokLess, '<', '=');
        of['='] = Operator(kXiTokAssign, '=');
        of['>'] = Operator(kXiTokGreater, '=', '>');
        of['^'] = Operator(kXiTokBitXor, '=');
        of['|'] = Operator(kXiTokBitOr, '|', '=');
    }
};
inline constexpr WindowStarts kWindowStarts{};

inline bool IsSpace(int32_t c) noexcept {
    if (c >= 0 && c < 128)
        return kAscii.of[c] & kSpaceClass;
    return c >= 0 && std::isspace(static_cast<unsigned char>(c));
}
inline bool IsDigit(int32_t c) noexcept {
    return c >= '0' && c <= '9';
}
inline bool IsLetter(int32_t c) noexcept {
    if (c >= 0 && c < 128)
        return kAscii.of[c] & kLetterClass;
    return c >= 0 && std::isalpha(static_cast<unsigned char>(c));
}
inline bool IsWordChar(int32_t c) noexcept {
    if (c >= 0 && c < 128)
        return kAscii.of[c] & kWordClass;
    return c >= 0 && std::isalnum(static_cast<unsigned char>(c));
}

constexpr uint32_t kWordSlots = 256;

inline uint64_t Load64(const char* p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t Load32(const char* p) noexcept {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A multiplicative hash of all the bytes of a text, taken eight at a time
// (the last piece overlapping the one before); its top bits pick a slot.
// REQUIRES: length > 0.
inline uint64_t TextHash(const char* word, int32_t length) noexcept {
    assert(length > 0);
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = static_cast<uint64_t>(length);
    if (length >= 8) {
        for (int32_t i = 0; i + 8 < length; i += 8)
            hash = (hash ^ Load64(word + i)) * kMultiplier;
        hash = (hash ^ Load64(word + length - 8)) * kMultiplier;
    } else if (length >= 4) {
        const uint64_t ends = uint64_t{Load32(word)} << 32 | Load32(word + length - 4);
        hash = (hash ^ ends) * kMultiplier;
    } else {
        const uint64_t bytes = static_cast<uint8_t>(word[0]) | static_cast<uint8_t>(word[length / 2]) << 8 |
                               static_cast<uint8_t>(word[length - 1]) << 16;
        hash = (hash ^ bytes) * kMultiplier;
    }
    return hash;
}

// A word's slot in the word table.
inline uint32_t WordSlot(const char* word, int32_t length) noexcept {
    static_assert(kWordSlots == 256);
    return static_cast<uint32_t>(TextHash(word, length) >> 56);
}

// The same bytes, compared a machine word at a time where the length allows.
inline bool SameBytes(const XiString& text, const char* word, int32_t length) noexcept {
    if (text.GetLength() != length)
        return false;
    const char* p = text.c_str();
    if (length >= 8) {
        for (int32_t i = 0; i + 8 < length; i += 8)
            if (Load64(p + i) != Load64(word + i))
                return false;
        return Load64(p + length - 8) == Load64(word + length - 8);
    }
    if (length >= 4)
        return Load32(p) == Load32(word) && Load32(p + length - 4) == Load32(word + length - 4);
    for (int32_t i = 0; i < length; ++i)
        if (p[i] != word[i])
            return false;
    return true;
}

// The lengths of the reserved words by their first byte (either case): a
// word whose length bit is clear is no reserved word.
struct ReservedShapes {
    uint32_t lengths[256];
    constexpr ReservedShapes() : lengths() {
        const struct {
            char first;
            int length;
        } words[] = {{'A', 3}, {'C', 17}, {'E', 7}, {'F', 5}, {'L', 4}, {'N', 3}, {'O', 2}, {'T', 4}};
        for (const auto& w : words)
            lengths[static_cast<uint8_t>(w.first)] = lengths[static_cast<uint8_t>(w.first + 32)] =
                1u << w.length;
    }
};
inline constexpr ReservedShapes kReservedShapes{};

inline bool MayBeReserved(const char* word, int32_t length) noexcept {
    return length >= 2 && length < 32 &&
           ((kReservedShapes.lengths[static_cast<uint8_t>(word[0])] >> length) & 1u);
}

// Word bytes by table: 1 for the ASCII word characters, 2 for the bytes above
// 127 that the C runtime classifies in the current locale, 0 for the rest.
struct WordBytes {
    uint8_t of[256];
    constexpr WordBytes() : of() {
        for (int c = 0; c < 128; ++c)
            of[c] = (kAscii.of[c] & kWordClass) ? 1 : 0;
        for (int c = 128; c < 256; ++c)
            of[c] = 2;
    }
};
inline constexpr WordBytes kWordBytes{};

inline bool IsWordByte(uint8_t b) noexcept {
    const uint8_t k = kWordBytes.of[b];
    return k == 1 || (k == 2 && std::isalnum(b));
}

} // namespace

bool XiFindReservedWord(const char* word, int32_t length, XiReservedWord& out) noexcept {
    if (length < 2)
        return false;
    const int second = Upper(word[1]);
    const char* upper = nullptr;
    XiReservedWord found{kXiTokenOperator, 0};
    switch (Upper(word[0])) {
    case 'A':
        if (second != 'N')
            return false;
        upper = "AND";
        found.code = kXiTokAnd;
        break;
    case 'C':
        if (second != 'O')
            return false;
        upper = "CONVERTTOVARIABLE";
        found.code = kXiTokConvertToVariable;
        break;
    case 'E':
        if (second != 'X')
            return false;
        upper = "EXACTLY";
        found.code = kXiTokExactly;
        break;
    case 'F':
        if (second != 'A')
            return false;
        upper = "FALSE";
        found = {kXiTokenBoolean, 0};
        break;
    case 'L':
        if (second != 'I')
            return false;
        upper = "LIKE";
        found.code = kXiTokLike;
        break;
    case 'N':
        if (second != 'O')
            return false;
        upper = "NOT";
        found.code = kXiTokNot;
        break;
    case 'O':
        if (second != 'R' || length != 2)
            return false;
        out = {kXiTokenOperator, kXiTokOr};
        return true;
    case 'T':
        if (second != 'R')
            return false;
        upper = "TRUE";
        found = {kXiTokenBoolean, 1};
        break;
    default:
        return false;
    }
    if (!SameWord(word, length, upper))
        return false;
    out = found;
    return true;
}

void XiResCharStreamImp::MakeToken(int32_t kind, int32_t code) {
    token_->SetKind(kind);
    token_->SetCode(code);
}

// Inline in ReadWordHere, its only caller.
[[gnu::always_inline]] inline const XiString& XiResCharStreamImp::WordText(const char* word, int32_t length) {
    // A short text never repeats enough to pay for the table.
    if (wordsRead_ < kWordsBeforeCache || length == 0) {
        ++wordsRead_;
        lastUncachedWord_ = XiString(word, length);
        return lastUncachedWord_;
    }
    static_assert(kWordCacheSize == static_cast<int32_t>(kWordSlots));
    if (!wordCache_)
        wordCache_ = std::make_unique<XiString[]>(kWordCacheSize);
    XiString& cached = wordCache_[WordSlot(word, length)];
    if (!SameBytes(cached, word, length))
        cached = XiString(word, length);
    return cached;
}

const XiString& XiResCharStreamImp::SharedSourceText(const char* text, int32_t length) {
    if (sourceTextsMade_ < kSourceTextsBeforeCache || length == 0) {
        ++sourceTextsMade_;
        lastSourceText_ = XiString(text, length);
        return lastSourceText_;
    }
    if (!sourceTextCache_)
        sourceTextCache_ = std::make_unique<XiString[]>(kSourceTextCacheSize);
    static_assert(kSourceTextCacheSize == 512);
    XiString& cached = sourceTextCache_[TextHash(text, length) >> 55];
    if (!SameBytes(cached, text, length))
        cached = XiString(text, length);
    return cached;
}

[[gnu::always_inline]] inline bool XiResCharStreamImp::TakeWindowWord(const char*& word, int32_t& length) {
    if (pushedChar_ != -1 || !window_)
        return false;
    const char* const start = window_->next;
    const char* const limit = window_->fastLimit;
    const char* p = start;
    while (p < limit && kWordBytes.of[static_cast<uint8_t>(*p)] == 1)
        ++p;
    // The byte after the word must be one the window gives back unread.
    if (p >= limit || p - start >= 255)
        return false;
    const uint8_t after = static_cast<uint8_t>(*p);
    if (kWordBytes.of[after] != 0 || kXiSlowRawBytes.slow[after])
        return false;
    window_->next = p;
    length = static_cast<int32_t>(p - start);
    if (recording_ && length > 0)
        RecordWindow(start, p);
    word = start;
    return true;
}

// Inline in ReadToken's window path, where most words start, and in ReadWord.
[[gnu::always_inline]] inline bool XiResCharStreamImp::ReadWordHere(bool stopAtNewline, bool expand) {
    char buffer[256];
    const char* word = buffer; // the word's characters: the buffer or the window
    int32_t length = 0;
    const bool inWindow = TakeWindowWord(word, length);
    while (!inWindow && length < 255) {
        // The run of word characters in the window in one step; its end
        // is left unread when it is an ordinary byte.
        int32_t run;
        const char* start = TakeRun(255 - length, run, [](uint8_t b) { return IsWordByte(b); });
        const bool ended = length + run == 255 || NextIsWindowByte();
        if (ended && length == 0) {
            // The whole word is in the window: it is used where it stands,
            // before anything more is read.
            word = start;
            length = run;
            break;
        }
        if (run > 0) {
            std::memcpy(buffer + length, start, static_cast<size_t>(run));
            length += run;
        }
        if (ended)
            break;
        int32_t c = ReadChar(false);
        if (c == -1)
            break;
        if (!IsWordChar(c)) {
            UngetChar(c);
            break;
        }
        buffer[length++] = static_cast<char>(c);
    }

    XiReservedWord reserved;
    if (MayBeReserved(word, length) && XiFindReservedWord(word, length, reserved)) {
        if (reserved.kind == kXiTokenBoolean) {
            MakeToken(kXiTokenBoolean);
            token_->SetValue(reserved.code != 0);
        } else {
            MakeToken(kXiTokenOperator, reserved.code);
        }
        return true;
    }
    const XiString& text = WordText(word, length);
    if (expand && !noExpand_) {
        // Read from characters: every earlier replacement has been read.
        expansions_.clear();
        expansionTokens_ = 0;
        expansionCapped_ = false;
        if (MayExpand(text)) {
            // A copy: reading the replacement may reuse the text's slot.
            const XiString name = text;
            if (ExpandMacro(stopAtNewline, name)) {
                // Replacement tokens, if any, are taken by ReadToken from the
                // top of the pushed-back list; an empty one reads on.
                token_ = XiMake<XiResTokenImp>();
                return true;
            }
            token_->SetName(name);
            return true;
        }
    }
    token_->SetName(text);
    return true;
}

bool XiResCharStreamImp::ReadWord(bool stopAtNewline, bool expand) {
    return ReadWordHere(stopAtNewline, expand);
}

// Inline in ReadToken's window path and in ReadNumber.
[[gnu::always_inline]] inline bool XiResCharStreamImp::ReadWindowNumber() {
    if (pushedChar_ != -1 || !window_)
        return false;
    const char* const start = window_->next;
    const char* const limit = window_->fastLimit;
    const char* p = start;
    while (p < limit && IsDigit(*p))
        ++p;
    // Up to nine digits cannot wrap the general path's 32-bit sum.
    const std::ptrdiff_t digits = p - start;
    if (digits == 0 || digits > kMaxWindowDigits || p >= limit)
        return false;
    const bool fraction = *p == '.';
    if (fraction) {
        ++p;
        while (p < limit && IsDigit(*p))
            ++p;
        if (p >= limit || p - start > kMaxWindowDigits * 2 + 1)
            return false;
    } else if (start[0] == '0' && digits > 1) {
        return false; // octal, or digits that octal refuses
    }
    // The byte after the number must be one the window gives back unread,
    // and one after which the general path reads no more of the number.
    const uint8_t after = static_cast<uint8_t>(*p);
    if (kXiSlowRawBytes.slow[after] || after == 'E' || after == 'e' ||
        (!fraction && (after == 'x' || after == 'X' || after == 'L' || after == 'l')))
        return false;
    window_->next = p;
    if (recording_)
        RecordWindow(start, p);
    if (fraction) {
        double value = 0.0;
        std::from_chars(start, p, value);
        token_->SetKind(kXiTokenFloat);
        token_->SetValue(value);
        return true;
    }
    uint32_t value = 0;
    for (const char* q = start; q < p; ++q)
        value = value * 10u + static_cast<uint32_t>(*q - '0');
    token_->SetKind(kXiTokenInteger);
    token_->SetValue(static_cast<int32_t>(value));
    return true;
}

// Inline in ReadToken's window path: a string whose text and closing quote
// the window holds, with no escape or line end in it, read as ReadString
// reads it. False, with nothing read, otherwise.
[[gnu::always_inline]] inline bool XiResCharStreamImp::ReadWindowString() {
    if (pushedChar_ != -1 || !window_)
        return false;
    const char* const start = window_->next;
    const char* const limit = window_->fastLimit;
    const char* q = start;
    while (q < limit && kStringPlain.of[static_cast<uint8_t>(*q)])
        ++q;
    if (q >= limit || *q != '"')
        return false;
    const int32_t run = static_cast<int32_t>(q - start);
    window_->next = q + 1;
    if (recording_)
        RecordWindow(start, q + 1);
    MakeToken(kXiTokenString);
    token_->SetValue(run > 0 ? XiString(start, run) : XiString());
    return true;
}

// Inline in ReadToken, its only caller: a call of its own costs as much as
// the work it saves.
[[gnu::always_inline]] inline bool XiResCharStreamImp::ReadWindowToken(bool stopAtNewline, bool& ok) {
    if (pushedChar_ != -1 || !window_)
        return false;
    const char* const start = window_->next;
    const char* const limit = window_->fastLimit;
    const char* p = start;
    while (p < limit && (*p == ' ' || *p == '\t'))
        ++p;
    // The blanks are read whatever follows: as ReadChar would take them.
    if (p != start) {
        window_->next = p;
        if (recording_)
            RecordWindow(start, p);
    }
    // A closed window has its limit below next.
    if (p >= limit)
        return false;
    const WindowStart& first = kWindowStarts.of[static_cast<uint8_t>(*p)];
    // Tested in the order of their frequency in project texts.
    if (first.action == kStartWord) {
        ReadWordHere(stopAtNewline, true);
        return true;
    }
    if (first.action == kStartPunctuation) {
        TakeWindowByte();
        MakeToken(first.kind, first.code);
        return true;
    }
    if (first.action == kStartOperator) {
        // The byte after it decides, when the window gives it back unread.
        if (p + 1 >= limit)
            return false;
        const uint8_t after = static_cast<uint8_t>(p[1]);
        if (kXiSlowRawBytes.slow[after] || after == first.longer[0] || after == first.longer[1])
            return false;
        TakeWindowByte();
        MakeToken(first.kind, first.code);
        return true;
    }
    if (first.action == kStartNumber) {
        ok = ReadWindowNumber() || ReadNumber();
        return true;
    }
    if (first.action == kStartString) {
        TakeWindowByte();
        ok = ReadWindowString() || ReadString();
        return true;
    }
    return false;
}

bool XiResCharStreamImp::ReadToken(bool stopAtNewline) {
    // A source with a window is open (see window_).
    if (!window_ && !IsOpen())
        return false;
    for (;;) {
        // Tokens given back come first; a name among them may be a symbol.
        while (pushedTokens_.GetCount() > 0) {
            int32_t index = pushedTokens_.GetCount() - 1;
            token_ = XiResToken::Cast(pushedTokens_.At(index));
            pushedTokens_.RemoveAt(index);
            if (token_->GetKind() != kXiTokenName)
                return true;
            DropFinishedExpansions(index);
            const XiString name = token_->GetText();
            if (!MayExpand(name) || !ExpandMacro(stopAtNewline, name))
                return true;
        }

        OnTokenStart();
        atLineStart_ = false;
        // A token that no one else holds is made new in place.
        if (token_.IsSet() && token_->GetRefCount() == 1)
            token_->Clear();
        else
            token_ = XiMake<XiResTokenImp>();
        while (token_->GetKind() == kXiTokenNone) {
            bool ok = true;
            for (;;) {
                if (ReadWindowToken(stopAtNewline, ok))
                    break;
                const int32_t c = ReadChar(false);
                if (c == ' ' || c == '\t')
                    continue; // the rest of the blanks go through the window
                if (c == '\n') {
                    if (stopAtNewline) {
                        UngetChar(c);
                        return false;
                    }
                    atLineStart_ = true;
                    continue;
                }
                if (IsSpace(c))
                    continue;
                if (c == -1)
                    return false;
                ok = ReadOperator(c, stopAtNewline);
                break;
            }
            if (!ok)
                return false;
            if (!stopAtNewline && IsSkipping())
                token_ = XiMake<XiResTokenImp>();
            else if (token_->GetKind() == kXiTokenNone && pushedTokens_.GetCount() > 0)
                break; // a name was replaced: its tokens are read from the top
        }
        if (token_->GetKind() != kXiTokenNone)
            return true;
    }
}

// Inline in the operator steps: most calls are one peek.
[[gnu::always_inline]] inline bool XiResCharStreamImp::TakeCharIf(int32_t wanted) {
    if (PeekChar(false) != wanted)
        return false;
    ReadChar(false);
    return true;
}

// Dispatches on the first character of a token; false ends ReadToken with false.
bool XiResCharStreamImp::ReadOperator(int32_t c, bool stopAtNewline) {
    assert(c >= 0 && c < 256);
    // The bytes of one-byte tokens and the first bytes of operators are
    // those that the window's table marks.
    const WindowStart& start = kWindowStarts.of[c];
    if (start.action == kStartPunctuation) {
        MakeToken(start.kind, start.code);
        return true;
    }
    if (start.action == kStartOperator) {
        MakeToken(kXiTokenOperator, ReadOperatorCode(c));
        return true;
    }
    switch (c) {
    case '#':
        if (atLineStart_)
            ParseDirective();
        else
            Report(kXiErrLexical, kXiMsgIllegalCharacter, c, c);
        return true;
    case '"':
        return ReadString();
    case '\'':
        return ReadCharConstant();
    case '.':
        if (IsDigit(PeekChar(false))) {
            UngetChar(c);
            return ReadNumber();
        }
        MakeToken(kXiTokenOperator, kXiTokDot);
        return true;
    case '/':
        ReadSlashToken();
        return true;
    case '@':
        ReadKeywordIdName();
        return true;
    default:
        break;
    }
    if (c == '_' || IsLetter(c)) {
        UngetChar(c);
        ReadWord(stopAtNewline, true);
        return true;
    }
    if (IsDigit(c)) {
        UngetChar(c);
        return ReadNumber();
    }
    ReportOr(kXiErrLexical, kXiMsgIllegalCharacter, c, c);
    return true;
}

void XiResCharStreamImp::ReadKeywordIdName() {
    if (!IsDigit(PeekChar(false))) {
        const int32_t at = '@';
        ReportOr(kXiErrLexical, kXiMsgIllegalCharacter, at, at);
        return;
    }
    // Ten digits hold every 32-bit id; a longer run is no id the writer
    // gives and reads on as a number of its own.
    char text[12] = {'@'};
    int32_t length = 1;
    while (length < 11 && IsDigit(PeekChar(false)))
        text[length++] = static_cast<char>(ReadChar(false));
    token_->SetName(XiString(text, length));
}

int32_t XiResCharStreamImp::ReadOperatorCode(int32_t first) {
    switch (first) {
    case '!':
        return TakeCharIf('=') ? kXiTokNotEqual : kXiTokNot;
    case '%':
        return TakeCharIf('=') ? kXiTokRemainderAssign : kXiTokRemainder;
    case '&':
        return TakeCharIf('&') ? kXiTokAnd : TakeCharIf('=') ? kXiTokBitAndAssign : kXiTokBitAnd;
    case '*':
        return TakeCharIf('=') ? kXiTokMultiplyAssign : kXiTokMultiply;
    case '+':
        return TakeCharIf('+') ? kXiTokIncrement : TakeCharIf('=') ? kXiTokPlusAssign : kXiTokPlus;
    case '-':
        return TakeCharIf('-') ? kXiTokDecrement : TakeCharIf('=') ? kXiTokMinusAssign : kXiTokMinus;
    case ':':
        return TakeCharIf(':') ? kXiTokScope : kXiTokColon;
    case '<':
        if (TakeCharIf('<'))
            return TakeCharIf('=') ? kXiTokShiftLeftAssign : kXiTokShiftLeft;
        return TakeCharIf('=') ? kXiTokLessEqual : kXiTokLess;
    case '=':
        return TakeCharIf('=') ? kXiTokEqual : kXiTokAssign;
    case '>':
        if (TakeCharIf('='))
            return kXiTokGreaterEqual;
        if (TakeCharIf('>'))
            return TakeCharIf('=') ? kXiTokShiftRightAssign : kXiTokShiftRight;
        return kXiTokGreater;
    case '^':
        return TakeCharIf('=') ? kXiTokBitXorAssign : kXiTokBitXor;
    case '|':
        return TakeCharIf('|') ? kXiTokOr : TakeCharIf('=') ? kXiTokBitOrAssign : kXiTokBitOr;
    default:
        assert(false && "not the first byte of an operator");
        return kXiTokNot;
    }
}

void XiResCharStreamImp::ReadSlashToken() {
    const int32_t second = PeekChar(false);
    if (second == '*' || second == '/') {
        ReadChar(false);
        ReadCommentToken(second);
        return;
    }
    MakeToken(kXiTokenOperator, TakeCharIf('=') ? kXiTokDivideAssign : kXiTokDivide);
}

void XiResCharStreamImp::ReadCommentToken(int32_t second) {
    XiString text;
    if (second == '*') {
        for (;;) {
            int32_t c = ReadChar(false);
            if (c == -1) {
                Report(kXiErrLexical, kXiMsgEndInComment);
                break;
            }
            if (c == '*' && PeekChar(false) == '/') {
                ReadChar(false);
                break;
            }
            text.AppendChar(static_cast<char>(c));
        }
    } else {
        for (;;) {
            int32_t c = ReadChar(false);
            if (c == -1)
                break;
            if (c == '\n' || c == '\r') {
                UngetChar(c);
                break;
            }
            text.AppendChar(static_cast<char>(c));
        }
    }
    MakeToken(kXiTokenComment);
    token_->SetValue(text);
}

bool XiResCharStreamImp::ReadNumber() {
    if (ReadWindowNumber())
        return true;
    token_->SetKind(kXiTokenNone);
    char text[512];
    int32_t length = 0;
    auto add = [&](int32_t c) {
        if (length < static_cast<int32_t>(sizeof text) - 1)
            text[length++] = static_cast<char>(c);
    };
    int32_t base = 10;
    int32_t kind = kXiTokenInteger;
    int32_t c = ReadChar(false);
    if (c == '0') {
        add(c);
        c = ReadChar(false);
        if (c == 'x' || c == 'X') {
            base = 16;
            add(c);
            while (std::isxdigit(static_cast<unsigned char>(PeekChar(false) & 0xFF)))
                add(ReadChar(false));
            c = ReadChar(false);
        } else {
            base = 8;
            while (c >= '0' && c <= '7') {
                add(c);
                c = ReadChar(false);
            }
            if (IsDigit(c)) {
                while (IsDigit(c)) {
                    add(c);
                    c = ReadChar(false);
                }
                if (c != '.' && c != 'E' && c != 'e') {
                    text[length] = '\0';
                    Report(kXiErrLexical, kXiMsgBadOctalNumber, static_cast<const char*>(text));
                    UngetChar(c);
                    return false;
                }
            }
            if (c == '.' || c == 'E' || c == 'e')
                kind = kXiTokenFloat;
        }
    } else {
        while (IsDigit(c)) {
            add(c);
            c = ReadChar(false);
        }
        if (c == '.' || c == 'E' || c == 'e')
            kind = kXiTokenFloat;
    }
    if (kind == kXiTokenFloat) {
        if (c == '.') {
            add(c);
            c = ReadChar(false);
        }
        bool exponent = false;
        for (;;) {
            if (!IsDigit(c)) {
                if ((c != 'E' && c != 'e') || exponent)
                    break;
                exponent = true;
            }
            add(c);
            c = ReadChar(false);
        }
    }
    UngetChar(c);
    text[length] = '\0';

    if (kind == kXiTokenFloat) {
        double value = 0.0;
        std::from_chars(text, text + length, value);
        token_->SetKind(kXiTokenFloat);
        token_->SetValue(value);
        return true;
    }
    uint32_t value = 0;
    for (int32_t i = base == 16 ? 2 : 0; i < length; ++i) {
        int32_t digit = IsDigit(text[i]) ? text[i] - '0' : Upper(text[i]) - 55;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    token_->SetKind(kXiTokenInteger);
    int32_t next = PeekChar(false);
    if (next == 'L' || next == 'l') {
        ReadChar(false);
        token_->SetLongValue(static_cast<int32_t>(value));
    } else if (static_cast<int32_t>(value) >= 32768) {
        token_->SetLongValue(static_cast<int32_t>(value));
    } else {
        token_->SetValue(static_cast<int32_t>(value));
    }
    return true;
}

bool XiResCharStreamImp::ReadString() {
    XiString text;
    for (;;) {
        // Plain characters in the window in one step: without a backslash
        // a raw character is itself, and '/' begins no comment in a string.
        int32_t run;
        const char* start = TakeRun(INT32_MAX, run, [](uint8_t b) { return kStringPlain.of[b]; });
        if (run > 0 && text.GetLength() == 0)
            text = XiString(start, run);
        else if (run > 0)
            text.AppendBytes(start, run);
        int32_t c = PeekChar(true);
        if (c == '"') {
            ReadChar(true);
            MakeToken(kXiTokenString);
            token_->SetValue(text);
            return true;
        }
        if (c == -1) {
            Report(kXiErrLexical, kXiMsgEndInString);
            return false;
        }
        text.AppendChar(static_cast<char>(ReadEscapedChar()));
    }
}

bool XiResCharStreamImp::ReadCharConstant() {
    MakeToken(kXiTokenInteger);
    token_->SetValue(static_cast<int32_t>(static_cast<int8_t>(ReadEscapedChar())));
    if (PeekChar(false) != '\'') {
        Report(kXiErrLexical, kXiMsgUnclosedCharacter);
        return false;
    }
    ReadChar(false);
    return true;
}

uint8_t XiResCharStreamImp::ReadEscapedChar() {
    int32_t c = ReadChar(true);
    if (c != '\\')
        return static_cast<uint8_t>(c);
    c = ReadChar(true);
    if (c == -1)
        return 0;
    if (c >= '0' && c <= '7') {
        int32_t value = c - '0';
        for (int32_t i = 0; i < 2; ++i) {
            int32_t d = PeekChar(true);
            if (d < '0' || d > '7')
                break;
            value = value * 8 + (ReadChar(true) - '0');
        }
        return static_cast<uint8_t>(value & 0xFF);
    }
    switch (c) {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return static_cast<uint8_t>(c);
    }
}
