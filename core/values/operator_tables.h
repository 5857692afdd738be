#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "core/values/value_type.h"

// Operator codes of expression nodes, with their texts in the text forms of an
// expression and their precedence levels.
enum XiOperatorCode : int32_t {
    kXiOpNone = 0,
    kXiOpIndex = 1, // closing text "]"
    kXiOpMember = 2,
    kXiOpPostIncrement = 3,
    kXiOpPostDecrement = 4,
    kXiOpPreIncrement = 5,
    kXiOpPreDecrement = 6,
    kXiOpUnaryPlus = 7,
    kXiOpNegate = 8,
    kXiOpNot = 9,
    kXiOpComplement = 10,
    kXiOpMultiply = 11,
    kXiOpDivide = 12,
    kXiOpRemainder = 13,
    kXiOpAdd = 14,
    kXiOpSubtract = 15,
    kXiOpShiftLeft = 16,
    kXiOpShiftRight = 17,
    kXiOpLessEqual = 18,
    kXiOpGreaterEqual = 19,
    kXiOpLess = 20,
    kXiOpGreater = 21,
    kXiOpEqual = 22,
    kXiOpNotEqual = 23,
    kXiOpLike = 24,
    kXiOpExactly = 25,
    kXiOpBitAnd = 26,
    kXiOpBitXor = 27,
    kXiOpBitOr = 28,
    kXiOpAnd = 29,
    kXiOpOr = 30,
    kXiOpConditional = 31, // closing text "?"
    kXiOpAssign = 32,
    kXiOpMultiplyAssign = 33,
    kXiOpDivideAssign = 34,
    kXiOpRemainderAssign = 35,
    kXiOpAddAssign = 36,
    kXiOpSubtractAssign = 37,
    kXiOpShiftLeftAssign = 38,
    kXiOpShiftRightAssign = 39,
    kXiOpBitAndAssign = 40,
    kXiOpBitXorAssign = 41,
    kXiOpBitOrAssign = 42,
    kXiOpScope = 43,
    kXiOpValueAssign = 44,
    kXiOpConvertToVariable = 45,
};

constexpr int32_t kXiOperatorCount = 46;

// Columns of the text tables: script, query, SQL and English form.
constexpr int32_t kXiOperatorTextColumns = 4;

// Texts of each operator code by column, texts written after the operands,
// and precedence levels (0 none, 1 postfix ... 14 assignment; a smaller level
// binds tighter).
extern const char* const XiOperatorTextTable[kXiOperatorCount][kXiOperatorTextColumns];
extern const char* const XiOperatorCloseTextTable[kXiOperatorCount][kXiOperatorTextColumns];
extern const int32_t XiOperatorPrecedenceTable[kXiOperatorCount];

// The operator's text in a text form: 0 script and 4 postfix text give the
// script column, 1 query, 2 SQL, 3 English; any other form or code the empty text.
XiString& GetOperatorText(XiString& out, int32_t form, int32_t code);
// The same column choice over the texts written after the operands.
XiString& GetOperatorCloseText(XiString& out, int32_t form, int32_t code);
// The precedence level of a code; 0 for a code outside the table.
int32_t GetOperatorPrecedence(int32_t code) noexcept;

// The name of a type code; Object names its class ("Class: " and the class
// name) when the type handle names one; "Unknown" for 14 and other codes.
XiString& GetTypeName(XiString& out, int32_t typeCode, const XiHandle<XiValueTypeImp>& type);

// Type code of the result of a binary or ternary operation before the
// operator's own rules: Unknown when either is Unknown, Double for Double with
// LongInt, else the left code.
int32_t CombineTypeCodes(int32_t left, int32_t right) noexcept;
