/*
 * Turns operator and type codes of expression nodes into texts, precedence levels and result types
 * by looking them up in constant tables. Both text lookups go through one helper, which first maps
 * the requested text form to a table column and then takes the row of the operator code. The row
 * position is the operator code itself, so the tables, the enumeration and kXiOperatorCount have
 * to change together. A form or code outside the tables gives an empty text or level 0, not an
 * error. Texts are written into the caller's string, and that same string is returned so that a
 * call can stand inside a larger expression.
 */
#include "core/values/operator_tables.h"

#include "core/values/variable.h"

// Columns: script, query, SQL, English.
const char* const XiOperatorTextTable[kXiOperatorCount][kXiOperatorTextColumns] = {
    {"", "", "", ""},                                              // 0 none
    {"[", "[", "[", "["},                                          // 1 index
    {".", ".", ".", "."},                                          // 2 member
    {"++", "++", "++", "++"},                                      // 3 postfix increment
    {"--", "--", "--", "--"},                                      // 4 postfix decrement
    {"++", "++", "++", "++"},                                      // 5 prefix increment
    {"--", "--", "--", "--"},                                      // 6 prefix decrement
    {"+", "+", "+", "+"},                                          // 7 unary plus
    {"-", "-", "-", "negative "},                                  // 8 negation
    {"!", "NOT ", "NOT ", "not "},                                 // 9 logical not
    {"~", "~", "~", "bitwise complement of "},                     // 10 complement
    {"*", "*", "*", " times "},                                    // 11
    {"/", "/", "/", " divided by "},                               // 12
    {"%", " MOD ", " MOD ", " modulo "},                           // 13
    {"+", "+", "+", " plus "},                                     // 14
    {"-", "-", "-", " minus "},                                    // 15
    {"<<", "<<", "<<", " left shifted by "},                       // 16
    {">>", ">>", ">>", " right shifted by "},                      // 17
    {"<=", "<=", "<=", " less than or equal to "},                 // 18
    {">=", ">=", ">=", " greater than or equal to "},              // 19
    {"<", "<", "<", " less than "},                                // 20
    {">", ">", ">", " greater than "},                             // 21
    {"==", "=", "=", " equal to "},                                // 22
    {"!=", "<>", "<>", " not equal to "},                          // 23
    {" LIKE ", " LIKE ", " LIKE ", " like "},                      // 24
    {" EXACTLY ", " EXACTLY ", " LIKE ", " exactly like "},        // 25
    {"&", "&", "&", " bitwise and "},                              // 26
    {"^", "^", "^", " bitwise xor "},                              // 27
    {"|", "|", "|", " bitwise or "},                               // 28
    {"&&", " AND ", " AND ", " and "},                             // 29
    {"||", " OR ", " OR ", " or "},                                // 30
    {"?", "?", "?", "?"},                                          // 31 conditional
    {"=", "=", "=", " gets "},                                     // 32
    {"*=", "=", "=", "*="},                                        // 33
    {"/=", "=", "=", "/="},                                        // 34
    {"%=", "=", "=", "%="},                                        // 35
    {"+=", "=", "=", "+="},                                        // 36
    {"-=", "=", "=", "-="},                                        // 37
    {"<<=", "=", "=", "<<="},                                      // 38
    {">>=", "=", "=", ">>="},                                      // 39
    {"&=", "=", "=", "&="},                                        // 40
    {"^=", "=", "=", "^="},                                        // 41
    {"|=", "=", "=", "|="},                                        // 42
    {"::", "::", "::", "::"},                                      // 43 scope
    {"ValueAssign", "ValueAssign", "ValueAssign", "ValueAssign "}, // 44
    {"ConvertToVariable", "ConvertToVariable", "ConvertToVariable", "ConvertToVariable "}, // 45
};

// Rows 1 (index) and 31 (conditional) are the two with a closing text; the rest are empty but must
// stay, as the row number is the operator code. The rows stand five to a line, so row 31 is the
// second entry of the seventh line. A row left out would move the closing text of the conditional
// to another operator, and the fixed array size would not report it.
const char* const XiOperatorCloseTextTable[kXiOperatorCount][kXiOperatorTextColumns] = {
    {"", "", "", ""}, {"]", "]", "]", "]"}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"?", "?", "?", "?"}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""}, {"", "", "", ""},     {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""},
    {"", "", "", ""},
};

// Indexed by operator code, several codes to a line. For a + b * c the codes 14 and 11 give levels
// 4 and 3, so the multiplication binds tighter. An entry dropped in the middle shifts the levels
// after it and leaves a 0 at the end without an error from the compiler. The eleven 14s belong to
// codes 32 to 42.
const int32_t XiOperatorPrecedenceTable[kXiOperatorCount] = {
    0,                                          // none
    1,  1,  1,  1,                              // index, member, postfix ++ --
    2,  2,  2,  2,  2,  2,                      // prefix ++ --, + - ! ~
    3,  3,  3,                                  // * / %
    4,  4,                                      // + -
    5,  5,                                      // << >>
    6,  6,  6,  6,                              // <= >= < >
    7,  7,  7,  7,                              // == != LIKE EXACTLY
    8,                                          // &
    9,                                          // ^
    10,                                         // |
    11,                                         // &&
    12,                                         // ||
    13,                                         // ?
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // = and the compound assignments
    0,                                          // ::
    0,                                          // ValueAssign
    2,                                          // ConvertToVariable
};

namespace {

// Column of a text form: postfix text is written with the script texts.
int32_t ColumnOf(int32_t form) {
    // Forms and columns are numbered apart: there are five forms but four columns, so forms 0 and
    // 4 share column 0.
    switch (form) {
    case 0:
    case 4:
        return 0;
    case 1:
    case 2:
    case 3:
        // Forms 1 to 3 have the same number as their column.
        return form;
    default:
        // No column has this number, so the caller can tell an unknown form before it indexes a
        // table.
        return -1;
    }
}

// The table is taken as a reference to an array of the full size, so a table with another number
// of rows or columns does not compile. For code 22, forms 0 and 4 give "==", forms 1 and 2 give
// "=" and form 3 gives " equal to ".
XiString& TextFrom(const char* const (&table)[kXiOperatorCount][kXiOperatorTextColumns], XiString& out,
                   int32_t form, int32_t code) {
    int32_t column = ColumnOf(form);
    // Both indexes are tested before the table is read. The emptied string replaces what the
    // caller had in it, so no text of an earlier call is left behind.
    if (column < 0 || code < 0 || code >= kXiOperatorCount)
        out.Empty();
    else
        out = table[code][column];
    return out;
}

} // namespace

// The blanks around a word are part of the text and differ by column: code 29 is "&&" in form 0
// and " AND " in form 1. A compound assignment keeps its operation in the script and English
// columns alone: code 36 is "+=" in form 0 but "=" in form 2.
XiString& GetOperatorText(XiString& out, int32_t form, int32_t code) {
    return TextFrom(XiOperatorTextTable, out, form, code);
}

// For code 1 this gives the "]" that matches the "[" of GetOperatorText. An empty result is the
// normal answer for most codes, so it does not show that the code was invalid.
XiString& GetOperatorCloseText(XiString& out, int32_t form, int32_t code) {
    return TextFrom(XiOperatorCloseTextTable, out, form, code);
}

int32_t GetOperatorPrecedence(int32_t code) noexcept {
    // The 0 for a bad code is also the level of codes 0, 43 and 44, so a caller cannot tell them
    // apart by the result.
    if (code < 0 || code >= kXiOperatorCount)
        return 0;
    return XiOperatorPrecedenceTable[code];
}

XiString& GetTypeName(XiString& out, int32_t typeCode, const XiHandle<XiValueTypeImp>& type) {
    // Indexed by type code, so the order of the names is the order of the codes. The range test
    // below uses kXiMatrixTypeCount, which must not exceed the number of names here.
    static const char* const names[] = {"String",  "VarString", "ShortInt", "LongInt", "Float",
                                        "Double",  "Boolean",   "DateTime", "Date",    "Time",
                                        "Numeric", "Array",     "Object",   "Binary"};
    if (typeCode < 0 || typeCode >= kXiMatrixTypeCount) {
        out = "Unknown";
        return out;
    }
    // The handle is tested before it is followed. An Object without a type or without a class
    // definition falls through to the plain name "Object".
    if (typeCode == kXiTypeObject && type.IsSet() && type->GetClassDefPointer()) {
        XiString className;
        type->GetClassDefPointer()->GetName(className);
        // The left operand is made an XiString first, because the joining operator is a member of
        // that class. A class named Order gives "Class: Order".
        out = XiString("Class: ") + className;
        return out;
    }
    out = names[typeCode];
    return out;
}

// The result depends on the order of the operands outside the two special cases: Float with
// ShortInt gives Float, ShortInt with Float gives ShortInt.
int32_t CombineTypeCodes(int32_t left, int32_t right) noexcept {
    if (left == kXiTypeUnknown || right == kXiTypeUnknown)
        return kXiTypeUnknown;
    // Tested in both orders, so that LongInt with Double does not end as LongInt by the left-hand
    // rule below.
    if ((left == kXiTypeDouble && right == kXiTypeLongInt) ||
        (left == kXiTypeLongInt && right == kXiTypeDouble))
        return kXiTypeDouble;
    return left;
}
