#include "report/doc/report_token.h"

XiString XiRwTokenListImp::Text() const {
    XiString text;
    for (int32_t i = 0; i < tokens_.GetCount(); ++i)
        text += TokenAt(i)->GetText();
    return text;
}

XiHandle<XiRwTokenListImp> XiRwTokenListImp::Instantiate() const {
    auto list = XiMake<XiRwTokenListImp>();
    for (int32_t i = 0; i < tokens_.GetCount(); ++i) {
        XiHandle<XiRwTokenImp> next = TokenAt(i)->Instantiate();
        const int32_t count = list->GetCount();
        if (count > 0 && next->IsLiteral() && list->TokenAt(count - 1)->IsLiteral()) {
            const XiString joined = list->TokenAt(count - 1)->GetText() + next->GetText();
            list->tokens_.RemoveAt(count - 1);
            list->Append(XiMake<XiRwTokenStringImp>(joined, 0));
        } else {
            list->Append(next);
        }
    }
    return list;
}
