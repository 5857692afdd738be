#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "report/expr/report_expression.h"

// One piece of a compiled column template: a literal text or a field. The
// text of a field is rendered when it is read, so that a field known only at
// output time (the page number) shows its final value.
class XiRwTokenImp : public XiImp {
    XI_TYPE_KIND(XiRwTokenImp, XiImp)

public:
    explicit XiRwTokenImp(uint16_t position) noexcept : position_(position) {}

    virtual XiString GetText() const = 0;
    // The token for one output line: a literal answers itself.
    virtual XiHandle<XiRwTokenImp> Instantiate() = 0;
    // When the token for one output line would be a literal, its text into
    // out and true, without making that token; else false (the line then
    // takes Instantiate). A literal answers its own text.
    virtual bool InstantText(XiString& out);
    virtual bool IsLiteral() const = 0;
    // The field's expression; empty for a literal.
    virtual XiRwExpr GetExpression() const { return XiRwExpr(); }

    // Where the token's text or field starts in the template.
    uint16_t GetPosition() const noexcept { return position_; }

protected:
    void SetPosition(uint16_t position) noexcept { position_ = position; }

private:
    uint16_t position_; // character index in the template
};

// A literal piece of a template.
class XiRwTokenStringImp : public XiRwTokenImp {
    XI_TYPE_KIND(XiRwTokenStringImp, XiRwTokenImp)

public:
    XiRwTokenStringImp(const XiString& text, uint16_t position) : XiRwTokenImp(position), text_(text) {}

    XiString GetText() const override { return text_; }
    XiHandle<XiRwTokenImp> Instantiate() override { return XiHandle<XiRwTokenImp>(this); }
    bool IsLiteral() const override { return true; }
    bool InstantText(XiString& out) override {
        out = text_;
        return true;
    }
    // Gives a token of an output line the text of the next row.
    // REQUIRES: nobody but that line's list holds the token.
    // The bytes are copied into the literal's own body while nobody else
    // holds it, so that a literal refilled line after line allocates nothing.
    void Refill(const XiString& text, uint16_t position) {
        assert(GetRefCount() == 1 && "a literal seen elsewhere is not refilled");
        text_.Empty();
        text_.AppendBytes(text.c_str(), text.GetLength());
        SetPosition(position);
    }
    // The literal's own text, for a field of the next row to be rendered
    // straight into it at the position; the caller writes all of it.
    // REQUIRES: nobody but that line's list holds the token.
    XiString& TextToRefill(uint16_t position) {
        assert(GetRefCount() == 1 && "a literal seen elsewhere is not refilled");
        SetPosition(position);
        return text_;
    }
    // The text read in place, for a reader that is done with it before the
    // literal changes.
    const XiString& PeekText() const noexcept { return text_; }

private:
    XiString text_; // the literal text
};

// The tokens of one template in order; it owns them.
class XiRwTokenListImp : public XiImp {
    XI_TYPE_OWN(XiRwTokenListImp)

public:
    XiRwTokenListImp() = default;

    void Append(const XiHandle<XiRwTokenImp>& token) { tokens_.Append(token); }
    void RemoveAll() noexcept { Truncate(0); }
    int32_t GetCount() const noexcept { return tokens_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiRwTokenImp* TokenAt(int32_t index) const noexcept { return tokens_.AtAs<XiRwTokenImp>(index); }
    // Every token's text, joined in order with nothing between.
    XiString Text() const;
    // The text of a list of one literal, read in place (valid until the
    // list changes); null for any other list, whose text is Text's.
    const XiString* PeekSingleLiteral() const noexcept;
    // A new list of each token's Instantiate, consecutive literals merged
    // into one literal at position 0.
    XiHandle<XiRwTokenListImp> Instantiate() const;
    // Makes out what Instantiate would answer, reusing its literal tokens
    // that nobody else holds, so that an output line refilled row after
    // row allocates only what its texts need.
    // REQUIRES: out is not this list and nobody but its owner holds it.
    void InstantiateInto(XiRwTokenListImp& out) const;

private:
    // InstantiateInto for a template of one token that renders as a
    // literal, when out's first token is a literal only out holds: the text
    // goes straight into that literal. False (out untouched) otherwise.
    bool RefillSingleLiteral(XiRwTokenListImp& out) const;
    // Puts a literal at index (at most the count): a token there that only
    // this list holds is refilled, else a new one takes the place.
    void PlaceLiteral(int32_t index, const XiString& text, uint16_t position);
    // Puts the token at index (at most the count).
    void PlaceToken(int32_t index, const XiHandle<XiRwTokenImp>& token);
    // Drops the tokens from index on.
    void Truncate(int32_t count) noexcept;

    XiHandleArray tokens_{10}; // XiRwTokenImp, in template order
    // InstantiateInto's working texts: a field's rendered text and the run
    // of literals being joined. Kept from call to call so that their bodies
    // serve line after line; they mean nothing between calls.
    mutable XiString rendered_;
    mutable XiString run_;
};
