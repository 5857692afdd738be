/*
 * Checks the lookups that turn an operator code into its opening text, closing text and
 * precedence, and those that combine and name type codes. The form chooses the wording: 0 and 4
 * give script text, 1 query text, 2 SQL and 3 English. A code or form outside the known range gets
 * a neutral answer, such as empty text or level 0, instead of an error.
 */
#include "core/values/operator_tables.h"

#include <gtest/gtest.h>

#include "value_fixtures.h"

using namespace script_test;

namespace {

// The output starts as "garbage", so a call that returns without writing to it cannot pass where
// empty text is expected.
std::string Text(int32_t form, int32_t code) {
    XiString out("garbage");
    GetOperatorText(out, form, code);
    return out.c_str();
}

// Covers the text that follows the operand, such as the "]" of an index, with the same prefilled
// output.
std::string Close(int32_t form, int32_t code) {
    XiString out("garbage");
    GetOperatorCloseText(out, form, code);
    return out.c_str();
}

} // namespace

TEST(OperatorTablesTest, OperatorTextsByForm) {
    struct Case {
        int32_t code;
        const char* script;
        const char* query;
        const char* sql;
        const char* english;
    } cases[] = {
        {kXiOpNone, "", "", "", ""},
        {kXiOpNegate, "-", "-", "-", "negative "},
        {kXiOpNot, "!", "NOT ", "NOT ", "not "},
        {kXiOpComplement, "~", "~", "~", "bitwise complement of "},
        {kXiOpRemainder, "%", " MOD ", " MOD ", " modulo "},
        {kXiOpEqual, "==", "=", "=", " equal to "},
        {kXiOpNotEqual, "!=", "<>", "<>", " not equal to "},
        {kXiOpLessEqual, "<=", "<=", "<=", " less than or equal to "},
        {kXiOpLike, " LIKE ", " LIKE ", " LIKE ", " like "},
        {kXiOpExactly, " EXACTLY ", " EXACTLY ", " LIKE ", " exactly like "},
        {kXiOpBitOr, "|", "|", "|", " bitwise or "},
        {kXiOpAnd, "&&", " AND ", " AND ", " and "},
        {kXiOpOr, "||", " OR ", " OR ", " or "},
        {kXiOpAssign, "=", "=", "=", " gets "},
        {kXiOpAddAssign, "+=", "=", "=", "+="},
        {kXiOpBitOrAssign, "|=", "=", "=", "|="},
        {kXiOpScope, "::", "::", "::", "::"},
        {kXiOpValueAssign, "ValueAssign", "ValueAssign", "ValueAssign", "ValueAssign "},
        {kXiOpConvertToVariable, "ConvertToVariable", "ConvertToVariable", "ConvertToVariable",
         "ConvertToVariable "},
    };
    // The blanks belong to the texts: word operators carry their own, as in " MOD ", while signs
    // such as "%" have none.
    for (const Case& c : cases) {
        EXPECT_EQ(Text(0, c.code), c.script) << c.code;
        EXPECT_EQ(Text(4, c.code), c.script) << c.code;
        EXPECT_EQ(Text(1, c.code), c.query) << c.code;
        EXPECT_EQ(Text(2, c.code), c.sql) << c.code;
        EXPECT_EQ(Text(3, c.code), c.english) << c.code;
    }
    for (int32_t code = 0; code < kXiOperatorCount; ++code) {
        EXPECT_EQ(Text(5, code), "") << code;
        EXPECT_EQ(Text(-1, code), "") << code;
        // An operator without a text must hold an empty string in the tables, not a null pointer.
        for (int32_t column = 0; column < kXiOperatorTextColumns; ++column) {
            EXPECT_NE(XiOperatorTextTable[code][column], nullptr);
            EXPECT_NE(XiOperatorCloseTextTable[code][column], nullptr);
        }
    }
    // An unknown code, too high or negative, also clears what the output held before.
    EXPECT_EQ(Text(0, 46), "");
    EXPECT_EQ(Text(0, -1), "");
}

TEST(OperatorTablesTest, CloseTextsAndPrecedence) {
    for (int32_t code = 0; code < kXiOperatorCount; ++code) {
        // Just two operators have a closing text, and unlike many opening texts it is the same in
        // all five forms.
        const char* expected = code == kXiOpIndex ? "]" : (code == kXiOpConditional ? "?" : "");
        for (int32_t form : {0, 1, 2, 3, 4})
            EXPECT_EQ(Close(form, code), expected) << code;
        EXPECT_EQ(Close(5, code), "");
    }
    // A lower level binds tighter: multiply (3) groups before add (4), and assignment (14) comes
    // last. Level 0 stands outside this order and is given to codes such as kXiOpScope that have
    // no place in it.
    struct Case {
        int32_t code;
        int32_t level;
    } cases[] = {
        {kXiOpNone, 0},
        {kXiOpIndex, 1},
        {kXiOpPostDecrement, 1},
        {kXiOpPreIncrement, 2},
        {kXiOpComplement, 2},
        {kXiOpMultiply, 3},
        {kXiOpRemainder, 3},
        {kXiOpAdd, 4},
        {kXiOpShiftRight, 5},
        {kXiOpGreater, 6},
        {kXiOpEqual, 7},
        {kXiOpExactly, 7},
        {kXiOpBitAnd, 8},
        {kXiOpBitXor, 9},
        {kXiOpBitOr, 10},
        {kXiOpAnd, 11},
        {kXiOpOr, 12},
        {kXiOpConditional, 13},
        {kXiOpAssign, 14},
        {kXiOpBitOrAssign, 14},
        {kXiOpScope, 0},
        {kXiOpValueAssign, 0},
        {kXiOpConvertToVariable, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOperatorPrecedence(c.code), c.level) << c.code;
    // An unknown code also gives 0, so the level alone cannot tell it from kXiOpNone.
    EXPECT_EQ(GetOperatorPrecedence(99), 0);
}

// The order of the arguments matters. The left code mostly wins, so 2 with 5 gives 2 but 5 with 2
// gives 5. A left 3 (LongInt) yields to 5 (Double) and to 14 (Unknown), yet a left 14 also stays
// 14.
TEST(OperatorTablesTest, CombineTypeCodes) {
    struct Case {
        int32_t left;
        int32_t right;
        int32_t result;
    } cases[] = {
        {3, 5, 5},   {5, 3, 5},   {2, 5, 2}, {5, 2, 5}, {3, 14, 14},
        {14, 0, 14}, {10, 3, 10}, {0, 3, 0}, {3, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineTypeCodes(c.left, c.right), c.result) << c.left << ", " << c.right;
}

TEST(OperatorTablesTest, TypeNames) {
    // The position in this list is the type code, so a new name must go in at the index of its
    // code.
    const char* names[] = {"String",  "VarString", "ShortInt", "LongInt", "Float",
                           "Double",  "Boolean",   "DateTime", "Date",    "Time",
                           "Numeric", "Array",     "Object",   "Binary",  "Unknown"};
    XiString out;
    for (int32_t code = 0; code <= 14; ++code)
        EXPECT_STREQ(GetTypeName(out, code, XiValueType()).c_str(), names[code]);
    // Codes beyond either end share the name of code 14.
    EXPECT_STREQ(GetTypeName(out, 15, XiValueType()).c_str(), "Unknown");
    EXPECT_STREQ(GetTypeName(out, -3, XiValueType()).c_str(), "Unknown");

    // An object type that carries a class is named after it; without a class the plain "Object"
    // remains.
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    EXPECT_STREQ(GetTypeName(out, kXiTypeObject, ObjectType(customer.Get())).c_str(), "Class: Customer");
    EXPECT_STREQ(GetTypeName(out, kXiTypeObject, TypeOf(kXiTypeObject)).c_str(), "Object");
}
