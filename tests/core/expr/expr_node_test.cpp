/*
 * Builds small expression trees and checks the nodes from the outside: the bytes they write, their
 * text, equality, types and values, and how they react when operands are bound, renamed or
 * replaced. Nodes are shared through counted handles, so several tests compare object identity to
 * tell sharing from copying. Others ask a tree a question, replace an operand below and ask again,
 * because nodes keep earlier answers. The last part tears down very deep trees and counts the
 * destroyed leaves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/date_time.h"
#include "core/expr/expr_convert.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

using Bytes = std::vector<uint8_t>;

// A record starts with a tag byte. The operator writes its two bytes first, followed by the left
// and then the right operand. Numbers are written low byte first, so the short -2 is FE FF, and
// names and texts carry a two-byte length before their characters.
TEST(ExprRecords, LiteralsAndOperators) {
    EXPECT_EQ(Record(Bin(kXiOpAdd, Lit(1), Lit(2))), (Bytes{0x08, 0x0E, 0x03, 1, 0, 0, 0, 0x03, 2, 0, 0, 0}));
    EXPECT_EQ(Record(Name("ab")), (Bytes{0, 2, 0, 'a', 'b'}));
    EXPECT_EQ(Record(Lit("hi")), (Bytes{1, 2, 0, 'h', 'i'}));
    EXPECT_EQ(Record(LitShort(-2)), (Bytes{2, 0xFE, 0xFF}));
    EXPECT_EQ(Record(Lit(true)), (Bytes{6, 1}));
    EXPECT_EQ(Record(NullLit()), (Bytes{12, 4, 0, 'N', 'U', 'L', 'L'}));

    Bytes d = Record(Lit(1.5));
    // The size is asserted before the bytes are read, since the copy below takes eight bytes after
    // the tag. memcpy is used because the number starts at offset 1, where a double is not
    // aligned.
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[0], 5);
    double number;
    std::memcpy(&number, d.data() + 1, 8);
    EXPECT_EQ(number, 1.5);

    // Float and Numeric literals carry their number as a float and as a double.
    Bytes f = Record(LitOf(kXiTypeFloat, "0.25"));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], 4);
    float single;
    std::memcpy(&single, f.data() + 1, 4);
    EXPECT_EQ(single, 0.25f);
    XiValue numeric(XiValueType(new XiValueTypeImp(XiString(""), kXiTypeNumeric, 2)));
    numeric.AssignValue(XiValue("12.5"));
    Bytes n = Record(XiExpr(numeric));
    ASSERT_EQ(n.size(), 9u);
    EXPECT_EQ(n[0], 5);
    std::memcpy(&number, n.data() + 1, 8);
    EXPECT_DOUBLE_EQ(number, 12.5);
}

// The kind of record follows from the parts that are set: -1 in the time fields gives a date,
// zeros in the date fields give a time, and a full set gives both.
TEST(ExprRecords, DateLiteralsAsDigitKeys) {
    // The first three bytes are the tag and the two-byte length, so the digits begin at offset 3.
    auto text = [](const Bytes& bytes) { return std::string(bytes.begin() + 3, bytes.end()); };
    Bytes date = Record(XiExpr(XiValue(XiDateTime(new XiDateTimeImp(2024, 5, 6, -1, -1, -1, -1)))));
    EXPECT_EQ(date[0], 14);
    EXPECT_EQ(text(date), "20240506");
    Bytes time = Record(XiExpr(XiValue(XiDateTime(new XiDateTimeImp(0, 0, 0, 9, 8, 7, 6)))));
    EXPECT_EQ(time[0], 15);
    // Hour, minute and second take two digits and the milliseconds three, so 9, 8, 7 and 6 become
    // 09 08 07 006.
    EXPECT_EQ(text(time), "090807006");
    Bytes both = Record(XiExpr(XiValue(XiDateTime(new XiDateTimeImp(2024, 5, 6, 9, 8, 7, 6)))));
    EXPECT_EQ(both[0], 16);
    EXPECT_EQ(text(both), "20240506090807006");

    // A null Date is the null record, not a date record.
    XiValue nullDate = XiNewValueOfCode(kXiTypeDate);
    nullDate->SetNull(true);
    EXPECT_EQ(Record(XiExpr(nullDate))[0], 12);
}

// The tree has five nodes but the output is allowed only two tokens. The write must report the
// failure up to the root and record nothing after it.
TEST(ExprRecords, FailuresStopTheWrite) {
    XiHandle<RecordingOutput> output(new RecordingOutput());
    output->tokensLeft = 2;
    XiExpr tree = Bin(kXiOpAdd, Bin(kXiOpMultiply, Lit(1), Lit(2)), Lit(3));
    EXPECT_FALSE(tree->WriteBinary(output));
    EXPECT_EQ(output->tokens, 2);

    // Values without a record form, and texts too long for a record.
    bool ok = true;
    Record(XiExpr(XiNewValueOfCode(kXiTypeArray)), &ok);
    EXPECT_FALSE(ok);
    std::string longText(40000, 'x');
    Record(Lit(longText.c_str()), &ok);
    EXPECT_FALSE(ok);
    // 32767 is the largest signed 16-bit number, and a text of that length still fits; its record
    // adds the tag and the two length bytes.
    std::string fits(32767, 'x');
    EXPECT_EQ(Record(Lit(fits.c_str()), &ok).size(), 3u + 32767u);
    // The flag was left false by the call before, so this also shows that a successful record sets
    // it again.
    EXPECT_TRUE(ok);
}

// The tree contains a binary, a unary, an identifier and a value node, so all four classes have
// been allocated before their pools are asked for.
TEST(ExprNode, SmallNodesComeFromPoolsOf100) {
    XiExpr tree = Bin(kXiOpAdd, Un(kXiOpNegate, Name("a")), Lit(1));
    for (XiBlockPool* pool : {XiExprBinaryImp::PoolSlot(), XiExprUnaryImp::PoolSlot(),
                              XiExprIdentifierImp::PoolSlot(), XiExprValueImp::PoolSlot()}) {
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetBlocksPerChunk(), 100);
    }
    // Comparing with sizeof keeps this check valid when members are added to the class.
    EXPECT_EQ(XiExprBinaryImp::PoolSlot()->GetBlockSize(), sizeof(XiExprBinaryImp));
}

// Null is tested against 0 from both sides because Equals is a method of the left operand, and
// either literal could get the mixed case wrong on its own.
TEST(ExprLiteral, EqualityAndSharing) {
    EXPECT_TRUE(Lit("ab")->Equals(Lit("ab")));
    EXPECT_TRUE(NullLit()->Equals(NullLit()));
    EXPECT_FALSE(NullLit()->Equals(Lit(0)));
    EXPECT_FALSE(Lit(0)->Equals(NullLit()));
    EXPECT_FALSE(Lit(1)->Equals(Name("a")));

    XiExpr literal = Lit(5);
    XiExpr clone;
    literal->Clone(clone);
    // Evaluating a literal hands out the value that it holds, and the clone holds the same one.
    // Writing 6 through the result therefore changes the clone too, so code that evaluates a
    // literal must not modify the result unless that is wanted.
    Eval(literal).AssignValue(XiValue(6));
    EXPECT_EQ(Eval(clone).AsLongInt(), 6);
    EXPECT_TRUE(literal->IsConstant());
    EXPECT_TRUE(literal->TypeCheck(XiError()));
    EXPECT_EQ(literal->GetTypeCode(), kXiTypeLongInt);
}

// A name that was not bound has no type and no value: type checking fails and evaluation leaves
// the result empty, while text, equality and renaming still work. Equality is case-sensitive.
TEST(ExprIdentifier, UnresolvedNameStaysInertAndRenames) {
    XiExpr name = Name("a.b");
    EXPECT_EQ(name->GetTypeCode(), kXiTypeUnknown);
    EXPECT_FALSE(name->TypeCheck(XiError()));
    EXPECT_TRUE(Eval(name).IsEmpty());
    EXPECT_EQ(Text(name, kXiTextSql), "a.b");
    EXPECT_TRUE(name->Equals(Name("a.b")));
    EXPECT_FALSE(name->Equals(Name("A.b")));

    // The two arrays run in parallel: an entry in from is replaced by the entry at the same
    // position in to. With only x to y, "a.b" stays as it is; once b to c is added, it becomes
    // "a.c".
    XiStringArray from(2), to(2);
    from.Append(XiString("x"));
    to.Append(XiString("y"));
    name->Rename(from, to);
    EXPECT_EQ(Text(name), "a.b");
    from.Append(XiString("b"));
    to.Append(XiString("c"));
    name->Rename(from, to);
    EXPECT_EQ(Text(name), "a.c");

    // Renaming descends through binary and unary nodes and replaces matching parts of a dotted
    // name, not just the first one, so "b.b" becomes "c.c".
    XiExpr tree = Bin(kXiOpAdd, Name("b"), Un(kXiOpNegate, Name("b.b")));
    tree->Rename(from, to);
    EXPECT_EQ(Text(tree), "c + - c.c");
}

// Resolves every name to a literal of its length; counts the calls.
class LengthParser : public XiExprParserImp {
public:
    void Resolve(XiExpr& out, const XiExpr& node) override {
        ++resolved;
        XiString text;
        node->ToTextAs(text, kXiTextScript);
        // The literal's number depends on the name, so a test can tell from the evaluated result
        // which name ended up in which place.
        out = Lit(text.GetLength());
    }
    int resolved = 0;
};

// Binding returns the same root and swaps the operands inside it, so anyone else who holds the
// tree sees the bound operands as well. Here "abc" becomes 3 and "de" becomes 2, and 3 + -2
// evaluates to 1.
TEST(ExprBind, OperatorsReplaceOperandsInPlace) {
    XiHandle<LengthParser> parser(new LengthParser());
    XiExpr tree = Bin(kXiOpAdd, Name("abc"), Un(kXiOpNegate, Name("de")));
    XiExpr bound;
    tree->Bind(bound, parser);
    EXPECT_EQ(bound.Get(), tree.Get());
    EXPECT_EQ(parser->resolved, 2);
    EXPECT_TRUE(bound->TypeCheck(XiError()));
    EXPECT_EQ(Eval(bound).AsLongInt(), 1);

    // A member name is left for run time.
    XiExpr member = Bin(kXiOpMember, Name("obj"), Name("m"));
    member->Bind(bound, parser);
    XiExpr right;
    bound->GetChild(right, 1);
    EXPECT_TRUE(right->IsKindOf(XiExprIdentifierImp::StaticTypeId()));
    // The count rises from 2 to 3 only: the object name was resolved, and the member name to its
    // right was not handed to the parser.
    EXPECT_EQ(parser->resolved, 3);
}

// Child positions start at 0, so a binary node has 0 and 1. Reading position 2 gives an empty
// handle, and setting it is refused.
TEST(ExprNode, OperandWalksAndSetChild) {
    XiExpr node = Bin(kXiOpAdd, Name("a"), Name("b"));
    XiExpr child;
    node->GetChild(child, 2);
    EXPECT_TRUE(child.IsEmpty());
    // An empty operand is refused as well, and the read that follows shows that the old operand
    // "b" is still in place.
    EXPECT_FALSE(node->SetChild(1, XiExpr()));
    node->GetChild(child, 1);
    EXPECT_EQ(Text(child), "b");
    EXPECT_FALSE(node->SetChild(2, Name("c")));
    EXPECT_TRUE(node->SetChild(1, Name("c")));
    EXPECT_EQ(Text(node), "a + c");

    // Equality compares operands position by position. It does not treat addition as commutative,
    // so a + b and b + a differ.
    EXPECT_FALSE(Bin(kXiOpAdd, Name("a"), Name("b"))->Equals(Bin(kXiOpAdd, Name("b"), Name("a"))));
    EXPECT_TRUE(Bin(kXiOpAdd, Name("a"), Name("b"))->Equals(Bin(kXiOpAdd, Name("a"), Name("b"))));
    EXPECT_FALSE(Bin(kXiOpAdd, Name("a"), Name("b"))->Equals(Un(kXiOpNegate, Name("a"))));
    EXPECT_FALSE(Bin(kXiOpAdd, Name("a"), Name("b"))->IsKindOf(XiExprUnaryImp::StaticTypeId()));
    EXPECT_TRUE(Bin(kXiOpAdd, Name("a"), Name("b"))->IsKindOf(XiExprImp::StaticTypeId()));
}

// Where below the root an operand is replaced: the parent node whose
// operand 0 is replaced, and the root above it (the parent itself or not).
struct ReplacedOperandCase {
    const char* name;
    int32_t depth; // operator nodes between the root and the replaced operand
    bool unary;    // the replaced operand belongs to a unary node
};
constexpr ReplacedOperandCase kReplacedOperandCases[] = {
    {"child", 0, false}, {"grandchild", 1, false}, {"under a unary node", 1, true}};

// Operand 0 is a plain literal in both shapes, so neither question asked by the tests below starts
// out with a yes.
XiExpr ParentOf(const ReplacedOperandCase& c) {
    return c.unary ? Un(kXiOpNegate, Lit(1)) : Bin(kXiOpAdd, Lit(1), Lit(2));
}

// At depth 0 the root is the parent node itself. Otherwise one more node is put above, with the
// parent as its right operand.
XiExpr RootAbove(const ReplacedOperandCase& c, const XiExpr& parent) {
    return c.depth == 0 ? parent : Bin(kXiOpAdd, Lit(3), parent);
}

// Whether a tree holds a conversion to a variable is asked at every
// evaluation and kept by the nodes: a replaced operand anywhere below, in
// any kind of operator node, is seen by every node above it.
TEST(ExprNode, AConversionPutAnywhereBelowIsSeenFromTheRoot) {
    for (const auto& c : kReplacedOperandCases) {
        SCOPED_TRACE(c.name);
        XiExpr parent = ParentOf(c);
        XiExpr root = RootAbove(c, parent);
        // Asking before the operand is replaced matters: the nodes now keep a "no", and the next
        // question fails if that kept answer is not dropped all the way up to the root.
        EXPECT_FALSE(root->ContainsConvertToVariable());
        EXPECT_TRUE(parent->SetChild(0, XiExpr(new XiExprConvertToVariableImp(Lit(4)))));
        EXPECT_TRUE(root->ContainsConvertToVariable());
        EXPECT_TRUE(parent->SetChild(0, Lit(5)));
        // The change back is checked too, since a kept "yes" would be just as wrong as a kept
        // "no".
        EXPECT_FALSE(root->ContainsConvertToVariable());
    }
}

// A variable that counts the releases of its objects.
class ReleaseCounter : public XiVariableImp {
public:
    ReleaseCounter() : XiVariableImp(XiString("t"), XiValueType(new XiValueTypeImp(kXiTypeLongInt))) {}
    // The override only counts and does not call the base class, so a release in these tests lets
    // go of nothing.
    void ReleaseObjects() override { ++releases; }
    int32_t releases = 0;
};

// A release of a tree walks it only where something below may let go of
// objects, and that answer is kept by the nodes: a temporary object put
// anywhere below, at once or by replacing an operand, is released from the
// root.
TEST(ExprNode, AReleaseReachesATemporaryObjectPutAnywhereBelow) {
    for (const auto& c : kReplacedOperandCases) {
        SCOPED_TRACE(c.name);
        XiHandle<ReleaseCounter> counter(new ReleaseCounter());
        const XiExpr temporary(new XiExprVariableImp(counter, XiExprVariableImp::kTemporaryObject));
        XiExpr parent = ParentOf(c);
        XiExpr root = RootAbove(c, parent);
        // This first release finds nothing to do and lets the nodes keep that answer. The
        // temporary object put in afterwards must still be reached.
        root->Release();
        EXPECT_TRUE(parent->SetChild(0, temporary));
        root->Release();
        EXPECT_EQ(counter->releases, 1);
        EXPECT_TRUE(parent->SetChild(0, Lit(5)));
        root->Release();
        // The operand has been replaced by a literal, so another release must leave the count at 1
        // even though the temporary node still exists in this test.
        EXPECT_EQ(counter->releases, 1);
        // Built with it from the start.
        XiExpr built = Bin(kXiOpAdd, Lit(3), Bin(kXiOpMultiply, temporary, Lit(2)));
        built->Release();
        EXPECT_EQ(counter->releases, 2);
    }
}

// The overloaded operators build nodes and do not compare handles, so identity has to be tested
// with Get(). The operands are taken over by handle, not cloned. As with overloaded && and || in
// C++ generally, both sides are evaluated and there is no short-circuit.
TEST(ExprBuilders, OperatorFunctionsShareTheirOperands) {
    XiExpr a = Name("a");
    XiExpr b = Name("b");
    XiExpr eq = a == b;
    EXPECT_EQ(eq->GetOperatorCode(), kXiOpEqual);
    XiExpr left, right;
    eq->GetChild(left, 0);
    eq->GetChild(right, 1);
    EXPECT_EQ(left.Get(), a.Get());
    EXPECT_EQ(right.Get(), b.Get());

    struct Case {
        XiExpr node;
        int32_t op;
    } cases[] = {
        {a + b, kXiOpAdd},        {a - b, kXiOpSubtract},      {a * b, kXiOpMultiply},
        {a / b, kXiOpDivide},     {a % b, kXiOpRemainder},     {a != b, kXiOpNotEqual},
        {a <= b, kXiOpLessEqual}, {a >= b, kXiOpGreaterEqual}, {a < b, kXiOpLess},
        {a > b, kXiOpGreater},    {a && b, kXiOpAnd},          {a || b, kXiOpOr},
        {a << b, kXiOpShiftLeft}, {a >> b, kXiOpShiftRight},   {a & b, kXiOpBitAnd},
        {a ^ b, kXiOpBitXor},     {a | b, kXiOpBitOr},         {-a, kXiOpNegate},
        {!a, kXiOpNot},           {~a, kXiOpComplement},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetOperatorCode(), c.op);

    // The built nodes already know their types: ~ on a Double is refused and gives the unknown
    // type, and dividing two LongInts gives a Double.
    EXPECT_EQ((!Lit(true))->GetTypeCode(), kXiTypeBoolean);
    EXPECT_EQ((~Lit(1.5))->GetTypeCode(), kXiTypeUnknown);
    EXPECT_EQ((Lit(7) / Lit(2))->GetTypeCode(), kXiTypeDouble);
}

TEST(ExprBuilders, MakeDateLiteral) {
    XiExpr text = Lit("2024/05/06");
    XiExpr out;
    MakeDateLiteral(out, kXiTypeDate, text);
    // A converted literal is a new node and the text node is left alone, which is why it can be
    // passed in again further down.
    ASSERT_NE(out.Get(), text.Get());
    EXPECT_EQ(out->GetTypeCode(), kXiTypeDate);
    XiDateTime date;
    Eval(out).AsDateTime(date);
    EXPECT_EQ(date->GetYear(), 2024);
    EXPECT_EQ(date->GetMonth(), 5);
    EXPECT_EQ(date->GetDay(), 6);

    MakeDateLiteral(out, kXiTypeTime, Lit("10:11:12.013"));
    EXPECT_EQ(out->GetTypeCode(), kXiTypeTime);
    MakeDateLiteral(out, kXiTypeDateTime, Lit("2024/05/06 10:11:12.013"));
    EXPECT_EQ(out->GetTypeCode(), kXiTypeDateTime);

    XiExpr null = NullLit();
    MakeDateLiteral(out, kXiTypeDate, null);
    // When there is nothing to convert, the node passed in comes back itself: once for a null
    // literal, and once for a type code that is not a date or time type.
    EXPECT_EQ(out.Get(), null.Get());
    MakeDateLiteral(out, kXiTypeLongInt, text);
    EXPECT_EQ(out.Get(), text.Get());
}

TEST(ExprChangedVariables, DependenceOfExpressions) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "1");
    XiHandle<XiVariableImp> y = Variable("y", kXiTypeLongInt, "2");
    XiChangedVariableList list;
    list.Append(x);
    EXPECT_TRUE(list.Contains(x));
    EXPECT_FALSE(list.Contains(y));
    // A second variable over the same value object counts as the same value.
    XiHandle<XiVariableImp> alias(new XiVariableImp(XiString("alias"), x->GetValueHandle()));
    EXPECT_FALSE(list.Contains(alias));
    EXPECT_TRUE(list.ContainsValueOf(alias));

    XiExprContext context = Context();
    // An empty expression is allowed here and depends on nothing.
    EXPECT_FALSE(list.IsUsedBy(XiExpr(), context));
    EXPECT_EQ(list.DependencyOf(XiExpr(), context, context), 0);
    EXPECT_TRUE(list.IsUsedBy(Bin(kXiOpAdd, Lit(1), Var(x)), context));
    EXPECT_FALSE(list.IsUsedBy(Bin(kXiOpAdd, Lit(1), Var(y)), context));
    // The condition is the literal true and x stands in the last operand. It still counts as used,
    // because the operands are searched without deciding which of them would be evaluated.
    EXPECT_TRUE(list.IsUsedBy(Cond(Lit(true), Lit(1), Un(kXiOpNegate, Var(x))), context));

    XiChangedVariableList copy(list);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_TRUE(copy.Contains(x));
}

// Listing the object alone does not make an access to its member dependent, and the answer is 0.
// Once the member's own variable is listed too, the answer is 2.
TEST(ExprChangedVariables, ObjectChangeIsNoMemberChange) {
    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("m", kXiTypeLongInt);
    XiHandle<XiVariableImp> obj = ObjectVariable("obj", cls.Get());
    XiExpr access = Bin(kXiOpMember, Var(obj), Name("m"));
    XiChangedVariableList list;
    list.Append(obj);
    XiExprContext context = Context();
    EXPECT_EQ(access->DependsOn(list, context, XiExprContext()), 0);

    XiHandle<XiVariableImp> member;
    // The member variable is taken from the object that obj holds, so the list gets the very
    // variable that the access will find, not another one with the same name.
    obj->GetValueHandle()->GetObject()->LookupMember(member, XiString("m"));
    list.Append(member);
    EXPECT_EQ(access->DependsOn(list, context, XiExprContext()), 2);
}

} // namespace

namespace {

// A leaf that counts its destruction.
class CountedLeaf : public XiExprImp {
    XI_TYPE_KIND(CountedLeaf, XiExprImp)

public:
    // The counter is only borrowed, so it must outlive all leaves that point to it. The test below
    // declares it before the handles for that reason.
    explicit CountedLeaf(int* destroyed) : destroyed_(destroyed) {}
    ~CountedLeaf() override { ++*destroyed_; }
    int32_t GetTypeCode() const override { return kXiTypeLongInt; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "leaf"; }
    bool Equals(const XiExpr&) const override { return false; }
    bool TypeCheck(const XiError&) override { return true; }
    void Evaluate(XiValue& out, const XiExprContext&) override { out = XiValue(1); }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    // A clone reports to the same counter, so its destruction would be counted as well.
    void Clone(XiExpr& out) const override { out = XiExpr(new CountedLeaf(destroyed_)); }

private:
    int* destroyed_;
};

// Releasing a chain of 100000 nodes by plain recursion could exhaust the stack, so the deep rows
// fail by crashing. Both directions are tried because an unwinding that handles only left operands
// iteratively would still recurse on the right.
TEST(ExprNode, TreesOfAnyShapeAndDepthAreReleasedWhole) {
    const struct {
        const char* name;
        int depth;
        bool leftDeep;
    } cases[] = {
        {"shallow", 10, true},
        {"just past the direct depth", 66, true},
        {"deep to the left", 100000, true},
        {"deep to the right", 100000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        XiExpr shared(new CountedLeaf(&destroyed)); // also held here: must survive
        {
            XiExpr tree(new CountedLeaf(&destroyed));
            for (int i = 0; i < c.depth; ++i) {
                // The shared leaf is used at i = 3, 10, 17 and so on. It appears many times in one
                // tree and is also held outside, so the teardown has to give up its references
                // without destroying it.
                XiExpr leaf = i % 7 == 3 ? shared : XiExpr(new CountedLeaf(&destroyed));
                tree = c.leftDeep ? Bin(kXiOpAdd, tree, leaf) : Bin(kXiOpAdd, leaf, tree);
            }
        }
        // Counts the i below depth with i % 7 == 3. At depth 10 that is only i = 3, and (10 + 3) /
        // 7 = 1; at depth 66 it is nine. The destroyed leaves are then the first one plus one per
        // level, less the shared uses: 1 + 10 - 1 = 10 for the shallow row.
        const int sharedUses = (c.depth + 3) / 7;
        EXPECT_EQ(destroyed, 1 + c.depth - sharedUses);
        // Only the local handle may be left. A higher count would mean that some node in the tree
        // was not released, even if the number of destroyed leaves were right.
        EXPECT_EQ(shared->GetRefCount(), 1);
    }
}

} // namespace
