#pragma once

#include <cstdint>
#include <utility>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"

// The kinds of token of the script reader.
enum XiTokenKind : int32_t {
    kXiTokenNone = 0,      // nothing read yet: the tokenizer reads on
    kXiTokenName = 1,      // VarString: the word as written
    kXiTokenString = 2,    // VarString: the text between the quotes, escapes applied
    kXiTokenInteger = 3,   // LongInt (also character constants)
    kXiTokenFloat = 5,     // Double
    kXiTokenBoolean = 6,   // TRUE or FALSE
    kXiTokenOpen = 7,      // "("
    kXiTokenClose = 8,     // ")"
    kXiTokenBegin = 9,     // "{"
    kXiTokenEnd = 10,      // "}"
    kXiTokenOperator = 11, // operator or punctuation; the operator is the code
    kXiTokenComment = 12,  // VarString: the comment without its delimiters
};

// The operator codes of kind-11 tokens. They are the reader's own codes, not
// the operator codes of expression nodes; the expression builder translates.
enum XiTokenCode : int32_t {
    kXiTokScope = 0,         // "::"
    kXiTokIndexOpen = 1,     // "["
    kXiTokIndexClose = 2,    // "]"
    kXiTokDot = 3,           // "."
    kXiTokPostIncrement = 4, // made by the expression builder only
    kXiTokPostDecrement = 5, // made by the expression builder only
    kXiTokIncrement = 6,     // "++"
    kXiTokDecrement = 7,     // "--"
    kXiTokUnaryPlus = 8,     // made by the expression builder only
    kXiTokUnaryMinus = 9,    // made by the expression builder only
    kXiTokNot = 10,          // "!" or NOT
    kXiTokComplement = 11,   // "~"
    kXiTokConvertToVariable = 12,
    kXiTokMultiply = 13,
    kXiTokDivide = 14,
    kXiTokRemainder = 15,
    kXiTokPlus = 16,
    kXiTokMinus = 17,
    kXiTokShiftLeft = 18,
    kXiTokShiftRight = 19,
    kXiTokLess = 20,
    kXiTokLessEqual = 21,
    kXiTokGreater = 22,
    kXiTokGreaterEqual = 23,
    kXiTokEqual = 24,
    kXiTokNotEqual = 25,
    kXiTokLike = 26,
    kXiTokExactly = 27,
    kXiTokBitAnd = 28,
    kXiTokBitXor = 29,
    kXiTokBitOr = 30,
    kXiTokAnd = 31, // "&&" or AND
    kXiTokOr = 32,  // "||" or OR
    kXiTokQuestion = 33,
    kXiTokColon = 34,
    kXiTokAssign = 35,
    kXiTokMultiplyAssign = 36,
    kXiTokDivideAssign = 37,
    kXiTokRemainderAssign = 38,
    kXiTokPlusAssign = 39,
    kXiTokMinusAssign = 40,
    kXiTokShiftLeftAssign = 41,
    kXiTokShiftRightAssign = 42,
    kXiTokBitAndAssign = 43,
    kXiTokBitXorAssign = 44,
    kXiTokBitOrAssign = 45,
    kXiTokParenMarker = 46, // the expression builder's opening-parenthesis marker
    kXiTokComma = 47,
};

constexpr int32_t kXiTokenCodeCount = 48;

// One token: its kind, its value (a script value) and, for operators, its
// code. A token is filled once by the tokenizer and then shared by handle
// between the current-token field, the pushed-back list and the replacement
// lists of #define symbols. Pooled (1000 per chunk).
class XiResTokenImp : public XiImp {
    XI_TYPE_KIND(XiResTokenImp, XiImp)
    XI_POOLED(XiResTokenImp, 1000)

public:
    // Kind 0, no value.
    XiResTokenImp() = default;
    // Copies kind and code and shares the value object.
    XiResTokenImp(const XiResTokenImp& other)
        : XiImp(other), kind_(other.kind_), value_(other.GetValue()), code_(other.code_), name_(other.name_) {
    }
    ~XiResTokenImp() override = default;

    XiResTokenImp& operator=(const XiResTokenImp&) = delete;

    // Back to a new token's state: kind 0, no value, code 0. The old name
    // stays until the next SetName replaces it: only a name token shows
    // its name, and every name token is made by SetName.
    void Clear() noexcept {
        kind_ = kXiTokenNone;
        value_.Reset();
        code_ = 0;
    }

    int32_t GetKind() const noexcept { return kind_; }
    void SetKind(int32_t kind) noexcept { kind_ = kind; }
    int32_t GetCode() const noexcept { return code_; }
    void SetCode(int32_t code) noexcept { code_ = code; }
    // A name's value object is made on first use: most names are only
    // looked at as text.
    const XiValue& GetValue() const {
        if (kind_ == kXiTokenName && value_.IsEmpty())
            value_ = XiValue(kXiLiteralType, name_);
        return value_;
    }
    // The value's text; empty without a value. Inline: a name's text is
    // asked for at almost every token.
    XiString GetText() const {
        if (kind_ == kXiTokenName && value_.IsEmpty())
            return name_;
        return value_.IsEmpty() ? XiString() : ValueText();
    }
    // Makes the token a name (kind 1) with the word as its text.
    void SetName(const XiString& word) {
        kind_ = kXiTokenName;
        name_ = word;
        value_.Reset();
    }
    void SetName(XiString&& word) {
        kind_ = kXiTokenName;
        name_ = std::move(word);
        value_.Reset();
    }

    // Each replaces the value handle by a new literal value object.
    void SetValue(int32_t number) { value_ = XiValue(kXiLiteralType, number); }
    // The long form of the numeric setter; also a LongInt value.
    void SetLongValue(int32_t number) { value_ = XiValue(kXiLiteralType, number); }
    void SetValue(double number) { value_ = XiValue(kXiLiteralType, number); }
    void SetValue(bool flag) { value_ = XiValue(kXiLiteralType, flag); }
    void SetValue(const XiString& text) { value_ = XiValue(kXiLiteralType, text); }

    bool IsKind(int32_t kind) const noexcept { return kind_ == kind; }
    bool IsOperator(int32_t code) const noexcept { return kind_ == kXiTokenOperator && code_ == code; }

private:
    XiString ValueText() const;

    int32_t kind_ = kXiTokenNone; // XiTokenKind
    mutable XiValue value_;       // empty for brackets and operators; made late for names
    int32_t code_ = 0;            // XiTokenCode, meaningful for kind 11
    XiString name_;               // the word of a name token
};

using XiResToken = XiHandle<XiResTokenImp>;
