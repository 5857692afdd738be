#include "report/doc/report_token.h"

bool XiRwTokenImp::InstantText(XiString&) {
    return false;
}

XiString XiRwTokenListImp::Text() const {
    if (tokens_.GetCount() == 0)
        return XiString();
    // The first text is shared, not copied: most columns hold one token.
    XiString text = TokenAt(0)->GetText();
    for (int32_t i = 1; i < tokens_.GetCount(); ++i)
        text += TokenAt(i)->GetText();
    return text;
}

const XiString* XiRwTokenListImp::PeekSingleLiteral() const noexcept {
    if (tokens_.GetCount() != 1)
        return nullptr;
    const XiHandleBase& only = tokens_.At(0);
    return only.HoldsKind<XiRwTokenStringImp>() ? &static_cast<XiRwTokenStringImp*>(only.Get())->PeekText()
                                                : nullptr;
}

XiHandle<XiRwTokenListImp> XiRwTokenListImp::Instantiate() const {
    auto list = XiMake<XiRwTokenListImp>();
    InstantiateInto(*list);
    return list;
}

bool XiRwTokenListImp::RefillSingleLiteral(XiRwTokenListImp& out) const {
    if (tokens_.GetCount() != 1 || out.tokens_.GetCount() == 0)
        return false;
    XiHandleBase& slot = out.tokens_.At(0);
    if (!slot.HoldsKind<XiRwTokenStringImp>() || slot.Get()->GetRefCount() != 1)
        return false;
    XiRwTokenImp* token = TokenAt(0);
    auto* literal = static_cast<XiRwTokenStringImp*>(slot.Get());
    // A token that does not render as a literal leaves the text alone.
    if (!token->InstantText(literal->TextToRefill(token->GetPosition())))
        return false;
    out.Truncate(1);
    return true;
}

void XiRwTokenListImp::InstantiateInto(XiRwTokenListImp& out) const {
    assert(&out != this && "a list is not instantiated into itself");
    // Most columns hold one field: its text is rendered where the line
    // keeps it, without passing through the working strings.
    if (RefillSingleLiteral(out))
        return;
    int32_t filled = 0;
    // Consecutive literals are joined here before they take a place; a
    // joined literal stands at position 0, a single one keeps its own.
    // The texts are copied, not shared, between the working strings and the
    // literals, so that each keeps a body of its own to refill.
    XiString& run = run_;
    XiString& text = rendered_;
    int32_t runPieces = 0;
    uint16_t runPosition = 0;
    for (int32_t i = 0; i < tokens_.GetCount(); ++i) {
        XiRwTokenImp* token = TokenAt(i);
        uint16_t position = token->GetPosition();
        if (!token->InstantText(text)) {
            const XiHandle<XiRwTokenImp> made = token->Instantiate();
            if (!made->IsLiteral()) {
                if (runPieces > 0)
                    out.PlaceLiteral(filled++, run, runPieces == 1 ? runPosition : 0);
                runPieces = 0;
                out.PlaceToken(filled++, made);
                continue;
            }
            text = made->GetText();
            position = made->GetPosition();
        }
        if (runPieces++ == 0) {
            run.Empty();
            run += text;
            runPosition = position;
        } else {
            run += text;
        }
    }
    if (runPieces > 0)
        out.PlaceLiteral(filled++, run, runPieces == 1 ? runPosition : 0);
    out.Truncate(filled);
}

void XiRwTokenListImp::PlaceLiteral(int32_t index, const XiString& text, uint16_t position) {
    assert(index >= 0 && index <= tokens_.GetCount());
    if (index < tokens_.GetCount()) {
        XiHandleBase& slot = tokens_.At(index);
        if (slot.HoldsKind<XiRwTokenStringImp>() && slot.Get()->GetRefCount() == 1) {
            static_cast<XiRwTokenStringImp*>(slot.Get())->Refill(text, position);
            return;
        }
        slot = XiMake<XiRwTokenStringImp>(text, position);
        return;
    }
    Append(XiMake<XiRwTokenStringImp>(text, position));
}

void XiRwTokenListImp::PlaceToken(int32_t index, const XiHandle<XiRwTokenImp>& token) {
    assert(index >= 0 && index <= tokens_.GetCount());
    if (index < tokens_.GetCount())
        tokens_.At(index) = token;
    else
        Append(token);
}

void XiRwTokenListImp::Truncate(int32_t count) noexcept {
    while (tokens_.GetCount() > count)
        tokens_.RemoveAt(tokens_.GetCount() - 1);
}
