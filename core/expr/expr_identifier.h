#pragma once

#include <memory>
#include <utility>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/variable.h"

// A name not resolved yet, possibly dotted. Bind replaces it through the
// parser's Resolve; a name that no scope knows stays in the tree, where it
// type-checks false and evaluates to an empty handle. Nodes come from a pool.
class XiExprIdentifierImp : public XiExprImp {
    XI_TYPE_KIND(XiExprIdentifierImp, XiExprImp)
    XI_POOLED(XiExprIdentifierImp, 100)

public:
    explicit XiExprIdentifierImp(const XiString& name) : name_(name) {}
    explicit XiExprIdentifierImp(XiString&& name) noexcept : name_(std::move(name)) {}
    ~XiExprIdentifierImp() override = default;

    int32_t GetTypeCode() const override;
    // The name, unchanged, in every form.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    // The whole name, or its head object's member named by the tail.
    bool RefersTo(const XiExprContext& context) override;
    // Another identifier of the same name (case-sensitive).
    bool Equals(const XiExpr& other) const override;
    // False, nothing reported.
    bool TypeCheck(const XiError& errors) override;
    // As TypeCheck, without making an empty receiver for it.
    bool LastTypeCheck() override { return false; }
    // The parser's Resolve of this node.
    void Bind(XiExpr& out, const XiExprParser& parser) override;
    // An empty handle.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 0 with the name.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    void Clone(XiExpr& out) const override;
    // Each dotted part found in from becomes the element of to at its index.
    void Rename(const XiStringArray& from, const XiStringArray& to) override;

    const XiString& GetName() const noexcept { return name_; }
    // Appends the separator and the part to the name: the builder joins a
    // dotted name in the node while no other holder sees it.
    void AppendToName(const char* separator, const XiString& part) {
        name_.AppendText(separator);
        name_.Append(part);
    }
    // What the last member lookup by this name found (the name of a member
    // access), kept here rather than in the access node so that the node
    // stays one cache line; made on first use, not copied.
    XiMemberLookupMemo& MemberMemo() const {
        if (!memberMemo_)
            memberMemo_ = std::make_unique<XiMemberLookupMemo>();
        return *memberMemo_;
    }

private:
    XiString name_;                                          // as written, parts joined by dots
    mutable std::unique_ptr<XiMemberLookupMemo> memberMemo_; // see MemberMemo; may be empty
};

// A literal: one value, shared by handle (neither construction nor Clone
// copies it, so changing the value seen through Evaluate changes the literal
// and every clone of it). A literal that a reader makes of a bare number,
// flag or text keeps only that payload until its value is first asked for
// (GetValue, Evaluate, Clone): then it makes the very value object that
// XiValue(kXiLiteralType, payload) gives and holds it from then on, so a
// read project does not pay for a value object per literal. A literal that
// keeps its payload answers its type from the payload's kind; its texts,
// comparisons and record come from a value made for the moment and dropped,
// and a fold reads its number in place. Nodes come from a pool.
class XiExprValueImp : public XiExprImp {
    XI_TYPE_KIND(XiExprValueImp, XiExprImp)
    XI_POOLED(XiExprValueImp, 100)

public:
    explicit XiExprValueImp(const XiHandle<XiValueImp>& value) : value_(value) {}
    // Literals that keep their payload; each stands for the value
    // XiValue(kXiLiteralType, payload) would give.
    XiExprValueImp(XiLiteralTypeTag, const XiString& text) : payload_(Payload::kText), text_(text) {}
    XiExprValueImp(XiLiteralTypeTag, int32_t number) : payload_(Payload::kLongInt), longInt_(number) {}
    XiExprValueImp(XiLiteralTypeTag, double number) : payload_(Payload::kDouble), double_(number) {}
    XiExprValueImp(XiLiteralTypeTag, bool flag) : payload_(Payload::kBoolean), flag_(flag) {}
    ~XiExprValueImp() override;

    // A literal of the value: the value's payload alone when nobody else
    // holds the value (a count of one, the caller's own handle) and it is
    // what XiValue(kXiLiteralType, payload) gives, else the shared value.
    static XiExpr OfValue(const XiValue& value);

    // The value's type code (Unknown without a value).
    int32_t GetTypeCode() const override;
    // The value's own type.
    void GetType(XiValueType& out) const override;
    // The text info's FormatLiteral of the value.
    void ToText(XiString& out, const XiExprTextInfo& info) override;
    // The value's own text, no quotes.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    bool IsConstant() const override;
    // Another literal whose value compares equal with nulls first (null equals
    // null, differs from any value).
    bool Equals(const XiExpr& other) const override;
    // True.
    bool TypeCheck(const XiError& errors) override;
    // As TypeCheck, without making an empty receiver for it.
    bool LastTypeCheck() override { return true; }
    // The same value object.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // The record of the value's type; nulls as record 12. A value without a
    // record form (Array, Object, Binary, Unknown) writes nothing: false.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    // False for a date or time whose parts its key cannot hold (a year
    // beyond four digits, an hour beyond two): it would read back changed.
    bool CanWriteBinary(XiString& why) const override;
    void Clone(XiExpr& out) const override;

    // False while the node keeps only its payload.
    bool HasValueObject() const noexcept { return payload_ == Payload::kValue; }
    // The number of a literal that keeps a LongInt or Double payload, as
    // its value's PeekDouble and PeekLongInt would read it; false for any
    // other literal (those give theirs through GetValue).
    bool PeekNumberPayload(int32_t& code, int32_t& longInt, double& number) const noexcept {
        if (payload_ == Payload::kLongInt) {
            code = kXiTypeLongInt;
            longInt = longInt_;
            number = static_cast<double>(longInt_);
            return true;
        }
        if (payload_ != Payload::kDouble)
            return false;
        code = kXiTypeDouble;
        number = double_;
        return true;
    }
    // True without a value or for a null value; a payload is neither.
    bool IsNullOrEmpty() const noexcept {
        return payload_ == Payload::kValue && (value_.IsEmpty() || value_->IsNull());
    }
    // The value object, made from the payload on the first call; the
    // address stays the same for the node's life.
    const XiValue& GetValue() const {
        if (payload_ != Payload::kValue)
            MakeValue();
        return value_;
    }

private:
    // What the node holds: the value handle, or one of the payloads.
    enum class Payload : uint8_t { kValue, kText, kLongInt, kDouble, kBoolean };

    // Replaces the payload by the value object made of it.
    void MakeValue() const;
    // The value: the held one, or one made of the payload for the moment.
    XiValue PeekValue() const;

    mutable Payload payload_ = Payload::kValue; // which member of the union is live
    union {
        mutable XiValue value_; // kValue: shared with the builder and every clone
        XiString text_;         // kText
        int32_t longInt_;       // kLongInt
        double double_;         // kDouble
        bool flag_;             // kBoolean
    };
};

// Writes one expression record whose payload is a text (u16 length, bytes).
// False when the text does not fit a record (32,767 bytes at most) or the
// output refuses it.
[[nodiscard]] bool XiWriteTextRecord(const XiHandle<XiResOutputImp>& output, uint8_t code,
                                     const XiString& text);
