#pragma once

// Checks a literal node that a reader made against a literal over the value
// the reader's type gives for the same payload: what either node answers
// (types, texts, records, comparisons, operators over it), the value object
// it hands out, and changes made through evaluation.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "tests/core/expr/expr_test_support.h"

namespace exprtest {

// Whether the type is the reader's one type object of its code (other types
// are made one per value, so their addresses say nothing), and its details.
inline std::string TypeProfile(const XiValueTypeImp* type) {
    if (!type)
        return "none";
    std::ostringstream out;
    out << (type == XiLiteralValueType(type->GetTypeCode()).Get() ? "literal" : "own") << ' '
        << type->GetTypeCode() << '/' << type->GetDecimals() << '/' << type->GetGeneralFormat();
    return out.str();
}

// Everything a caller can see of the value object.
inline std::string ValueProfile(const XiValue& value) {
    if (value.IsEmpty())
        return "no value";
    std::ostringstream out;
    out << "code " << value->GetTypeCode() << " type " << TypeProfile(value->GetType().Get()) << " null "
        << value->IsNull() << " set " << value->IsInitialised() << " length " << value->GetLength()
        << " elements " << value->GetElementCount() << " text [" << Str(value) << "] bytes";
    const auto* data = static_cast<const uint8_t*>(value->DataPointer());
    for (int32_t i = 0; data && i < value->GetLength(); ++i)
        out << ' ' << int(data[i]);
    return out.str();
}

// Everything a caller can see of the literal node without evaluating it.
inline std::string LiteralProfile(const XiExpr& literal) {
    std::ostringstream out;
    XiValueType type;
    literal->GetType(type);
    XiString render;
    literal->RenderText(render, XiExprTextInfo());
    XiString why;
    out << "code " << literal->GetTypeCode() << " type " << TypeProfile(type.Get()) << " script ["
        << Text(literal) << "] sql [" << Text(literal, kXiTextSql) << "] render [" << render.c_str()
        << "] constant " << literal->IsConstant() << " checks " << literal->TypeCheck(XiError())
        << " writable " << literal->CanWriteBinary(why) << " record";
    for (uint8_t byte : Record(literal))
        out << ' ' << int(byte);
    // Operators over it type-check through what it answers (null literals
    // take the other side's type).
    out << " plus " << Bin(kXiOpAdd, literal, Lit(1))->GetTypeCode() << " equal-null "
        << Bin(kXiOpEqual, literal, NullLit())->GetTypeCode() << " equal-text "
        << Bin(kXiOpEqual, Lit("1"), literal)->GetTypeCode();
    return out.str();
}

// make gives a fresh literal as the reader makes it, reference a fresh
// value the same literal held before readers kept payloads.
inline void ExpectLiteralOf(const std::function<XiExpr()>& make, const std::function<XiValue()>& reference,
                            bool keepsPayload) {
    const XiHandle<XiExprValueImp> eagerNode(new XiExprValueImp(reference()));
    const XiExpr eager(eagerNode);
    const XiExpr literal = make();
    ASSERT_TRUE(literal.HoldsKind<XiExprValueImp>());
    const auto& node = *static_cast<const XiExprValueImp*>(literal.Get());
    EXPECT_EQ(!node.HasValueObject(), keepsPayload);

    // Before and after the value object exists, the node answers alike.
    EXPECT_EQ(LiteralProfile(literal), LiteralProfile(eager));
    EXPECT_EQ(!node.HasValueObject(), keepsPayload) << "read-only answers made the value";
    EXPECT_TRUE(literal->Equals(eager));
    EXPECT_TRUE(eager->Equals(literal));
    EXPECT_TRUE(literal->Equals(make()));
    EXPECT_FALSE(literal->Equals(Lit(-12345)));
    EXPECT_EQ(ValueProfile(node.GetValue()), ValueProfile(eagerNode->GetValue()));
    EXPECT_TRUE(node.HasValueObject());
    EXPECT_EQ(LiteralProfile(literal), LiteralProfile(eager));
    EXPECT_TRUE(literal->Equals(eager));
    EXPECT_EQ(Eval(literal).Get(), node.GetValue().Get()) << "evaluation hands out the literal's own value";
    EXPECT_EQ(Str(Eval(Bin(kXiOpEqual, make(), XiExpr(reference())))), "TRUE");

    // A clone made before the first read shares the value object with its
    // source, so a change through the clone's evaluation shows in both.
    const XiExpr fresh = make();
    XiExpr clone;
    fresh->Clone(clone);
    XiExpr eagerClone;
    XiExpr(new XiExprValueImp(reference()))->Clone(eagerClone);
    for (const XiExpr* changed : {&clone, &eagerClone}) {
        XiValue value = Eval(*changed);
        value.AssignValue(XiValue("7"));
    }
    EXPECT_EQ(Eval(fresh).Get(), Eval(clone).Get());
    EXPECT_EQ(ValueProfile(Eval(fresh)), ValueProfile(Eval(eagerClone)));
    EXPECT_EQ(LiteralProfile(fresh), LiteralProfile(eagerClone));
    // Every literal has a value of its own.
    EXPECT_NE(Eval(make()).Get(), Eval(make()).Get());
}

} // namespace exprtest
