#include "script/reader/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/defs/scope.h"
#include "core/message_ids.h"
#include "script/reader/char_stream.h"
#include "script/reader/reader_messages.h"

namespace {

inline bool IsBlank(int32_t c) noexcept {
    return c >= 0 && c != '\n' && std::isspace(static_cast<unsigned char>(c));
}

} // namespace

void XiResCharStreamImp::DropRestOfLine() {
    while (ReadToken(true)) {
    }
}

bool XiResCharStreamImp::ReadDirectiveName() {
    while (IsBlank(PeekChar(false)))
        ReadChar(false);
    // The word goes into a token of its own: the current one may be shared
    // with the replacement of a symbol.
    token_ = XiMake<XiResTokenImp>();
    int32_t c = PeekChar(false);
    if (c == '\n' || c == -1 || !(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
        Report(kXiErrLexical, kXiMsgNameExpected);
        return false;
    }
    ReadWord(true, false);
    if (token_->GetKind() != kXiTokenName) {
        Report(kXiErrLexical, kXiMsgNameExpected);
        return false;
    }
    return true;
}

void XiResCharStreamImp::ParseDirective() {
    if (!ReadDirectiveName()) {
        Report(kXiErrLexical, kXiMsgUnknownDirective, token_->GetText());
        DropRestOfLine();
        OnSyntaxError();
        return;
    }
    const XiString name = token_->GetText();
    const char* word = name.c_str();
    bool ok = true;
    bool redefined = false;
    bool includeFailed = false;
    if (std::strcmp(word, "define") == 0) {
        ok = ParseDefine(redefined);
    } else if (std::strcmp(word, "undef") == 0) {
        if (!IsSkipping() && ReadDirectiveName())
            symbols_->Remove(token_->GetText());
        else
            ok = false;
    } else if (std::strcmp(word, "ifdef") == 0 || std::strcmp(word, "ifndef") == 0) {
        const bool negate = word[2] == 'n';
        if (!ReadDirectiveName()) {
            ok = false;
        } else if (IsSkipping()) {
            PushCondState();
            condState_ = kXiCondInSkipped;
        } else {
            bool defined = symbols_->FindPointer(token_->GetText().c_str()) != nullptr;
            if (negate)
                defined = !defined;
            PushCondState();
            condState_ = defined ? kXiCondIfdefTrue : kXiCondIfdefFalse;
        }
    } else if (std::strcmp(word, "if") == 0) {
        ok = ParseIf();
    } else if (std::strcmp(word, "elif") == 0) {
        ok = ParseElif();
    } else if (std::strcmp(word, "else") == 0) {
        switch (condState_) {
        case kXiCondIfdefTrue:
        case kXiCondIfTrue:
        case kXiCondDone:
        case kXiCondInSkipped:
            condState_ = kXiCondElseSkipped;
            break;
        case kXiCondIfdefFalse:
        case kXiCondIfFalse:
            condState_ = kXiCondElseTaken;
            break;
        default:
            Report(kXiErrLexical, kXiMsgElseMisplaced);
            break;
        }
    } else if (std::strcmp(word, "endif") == 0) {
        PopCondState();
    } else if (std::strcmp(word, "include") == 0) {
        ok = ParseInclude(includeFailed);
    } else {
        Report(kXiErrLexical, kXiMsgUnknownDirective, name);
        ok = false;
    }

    token_ = XiMake<XiResTokenImp>();
    if (ok && ReadToken(true)) {
        Report(kXiErrLexical, kXiMsgTextAfterDirective);
        ok = false;
    }
    DropRestOfLine();
    if (redefined)
        OnRedefinition();
    else if (ok && !includeFailed)
        OnDirective();
    else
        OnSyntaxError();
}

bool XiResCharStreamImp::ParseDefine(bool& redefined) {
    struct NoExpand {
        bool& flag;
        explicit NoExpand(bool& f) : flag(f) { flag = true; }
        ~NoExpand() { flag = false; }
    } noExpand(noExpand_);

    if (IsSkipping() || !ReadDirectiveName())
        return false;
    const XiString name = token_->GetText();
    XiResSymbol symbol = XiMake<XiResSymbolImp>(name);
    bool result = true;

    int32_t c = ReadChar(false);
    if (c == '(') {
        bool first = true;
        for (;;) {
            if (!ReadToken(true)) {
                Report(kXiErrLexical, kXiMsgNameExpected);
                result = false;
                break;
            }
            // An empty pair of parentheses declares a function-like symbol
            // without parameters.
            if (first && token_->GetKind() == kXiTokenClose)
                break;
            first = false;
            if (token_->GetKind() != kXiTokenName) {
                Report(kXiErrLexical, kXiMsgNameExpected);
                result = false;
                break;
            }
            symbol->AddParameter(token_->GetText());
            if (!ReadToken(true)) {
                Report(kXiErrLexical, kXiMsgBadMacroParameterList);
                result = false;
                break;
            }
            if (token_->GetKind() == kXiTokenClose)
                break;
            if (token_->IsOperator(kXiTokComma))
                continue;
            Report(kXiErrLexical, kXiMsgBadMacroParameterList);
            result = false;
            break;
        }
        if (symbol->GetParameterCount() == 0)
            symbol->AddParameter(XiString());
    } else {
        UngetChar(c);
    }

    while (ReadToken(true))
        symbol->AddToken(token_);

    if (!symbols_->Add(symbol)) {
        Report(kXiErrLexical, kXiMsgMacroDefinedTwice, name);
        redefined = true;
    }
    return result;
}

bool XiResCharStreamImp::TestCondition(const XiExpr& condition, bool& truth) {
    XiExpr folded;
    condition->CopyHandle(folded);
    if (folded.IsEmpty() || !folded->IsConstant()) {
        Report(kXiErrContent, kXiMsgDirectiveNeedsConstant);
        return false;
    }
    XiValue value;
    folded->Evaluate(value, XiMake<XiExprContextImp>(1u));
    truth = value.IsSet() && value.AsBoolean();
    return true;
}

bool XiResCharStreamImp::ParseIf() {
    if (!ReadToken(true)) {
        Report(kXiErrLexical, kXiMsgDirectiveNeedsConstant);
        return false;
    }
    XiExpr condition;
    BuildExpression(condition, XiMake<XiResScopeImp>(), true, true, XiString());
    if (condition.IsEmpty())
        return true;
    if (IsSkipping()) {
        PushCondState();
        condState_ = kXiCondInSkipped;
        return true;
    }
    bool truth = false;
    if (!TestCondition(condition, truth))
        return false;
    PushCondState();
    condState_ = truth ? kXiCondIfTrue : kXiCondIfFalse;
    return true;
}

bool XiResCharStreamImp::ParseElif() {
    // The condition is read as outside any group, so that its names expand.
    const int32_t saved = condState_;
    condState_ = kXiCondOutside;
    if (!ReadToken(true)) {
        condState_ = saved;
        Report(kXiErrLexical, kXiMsgDirectiveNeedsConstant);
        return false;
    }
    XiExpr condition;
    BuildExpression(condition, XiMake<XiResScopeImp>(), true, true, XiString());
    condState_ = saved;
    if (condition.IsEmpty())
        return true;
    if (TopCondState() >= kXiCondIfdefFalse) {
        if (condState_ == kXiCondDone || condState_ == kXiCondInSkipped)
            condState_ = kXiCondDone;
        else
            Report(kXiErrLexical, kXiMsgElifMisplaced);
        return true;
    }
    bool truth = false;
    if (!TestCondition(condition, truth))
        return false;
    switch (condState_) {
    case kXiCondIfTrue:
        condState_ = kXiCondDone;
        break;
    case kXiCondIfFalse:
        if (truth)
            condState_ = kXiCondIfTrue;
        break;
    case kXiCondDone:
        break;
    default:
        Report(kXiErrLexical, kXiMsgElifMisplaced);
        break;
    }
    return true;
}

bool XiResCharStreamImp::ParseInclude(bool& failed) {
    if (!ReadToken(true)) {
        Report(kXiErrLexical, kXiMsgIncludeNeedsFileName);
        return false;
    }
    if (token_->GetKind() != kXiTokenString) {
        Report(kXiErrLexical, kXiMsgIncludeNameNotQuoted);
        return false;
    }
    if (IsSkipping())
        return true;
    const XiString fileName = token_->GetText();
    if (ReadToken(true)) {
        Report(kXiErrLexical, kXiMsgTextAfterDirective);
        return false;
    }
    ReadChar(false);
    if (!OpenInclude(fileName)) {
        Report(kXiErrLexical, kXiMsgCannotIncludeFile, fileName);
        failed = true;
    }
    // The directive line ends here; the included text begins a new line.
    UngetChar('\n');
    return true;
}

void XiResCharStreamImp::PushCondState() {
    condStack_.Push(condState_);
}

void XiResCharStreamImp::PopCondState() {
    if (condStack_.IsEmpty()) {
        Report(kXiErrLexical, kXiMsgEndifWithoutIf);
        return;
    }
    condState_ = condStack_.Pop();
}

int32_t XiResCharStreamImp::TopCondState() const noexcept {
    return condStack_.IsEmpty() ? 0 : condStack_.Top();
}

bool XiResCharStreamImp::IsBeingExpanded(const XiResSymbolImp* symbol) const noexcept {
    for (const Expansion& e : expansions_)
        if (e.symbol == symbol)
            return true;
    return false;
}

void XiResCharStreamImp::DropFinishedExpansions(int32_t pushedCount) noexcept {
    while (!expansions_.empty() && expansions_.back().base > pushedCount)
        expansions_.pop_back();
}

// Reads the arguments of a call of a function-like symbol after its "(";
// false (reported) when their number does not fit the parameters.
bool XiResCharStreamImp::ReadMacroArguments(bool stopAtNewline, const XiResSymbolImp& symbol,
                                            XiResSymbolTable& arguments) {
    int32_t count = symbol.GetParameterCount();
    if (count > 0 && symbol.GetParameterAt(0).IsEmpty())
        count = 0;
    if (count == 0) {
        // No parameters: only the closing parenthesis may follow.
        bool extra = false;
        int32_t depth = 0;
        while (ReadToken(stopAtNewline)) {
            if (depth == 0 && token_->GetKind() == kXiTokenClose) {
                if (!extra)
                    return true;
                break;
            }
            extra = true;
            if (token_->GetKind() == kXiTokenOpen)
                ++depth;
            else if (token_->GetKind() == kXiTokenClose)
                --depth;
        }
        Report(kXiErrLexical, kXiMsgMacroTooManyArguments);
        return false;
    }
    arguments = XiMake<XiResSymbolTableImp>(XiString());
    int32_t i = 0;
    bool closed = false;
    for (; i < count; ++i) {
        XiResSymbol argument = XiMake<XiResSymbolImp>(symbol.GetParameterAt(i));
        int32_t depth = 0;
        while (ReadToken(stopAtNewline)) {
            const int32_t kind = token_->GetKind();
            if (depth == 0 && kind == kXiTokenClose) {
                closed = true;
                break;
            }
            if (depth == 0 && token_->IsOperator(kXiTokComma))
                break;
            if (kind == kXiTokenOpen)
                ++depth;
            else if (kind == kXiTokenClose)
                --depth;
            argument->AddToken(token_);
        }
        arguments->Add(argument);
        if (closed)
            break;
    }
    if (closed && i < count - 1) {
        Report(kXiErrLexical, kXiMsgMacroTooFewArguments);
        return false;
    }
    if (i == count) {
        Report(kXiErrLexical, kXiMsgMacroTooManyArguments);
        return false;
    }
    return true;
}

bool XiResCharStreamImp::ExpandMacro(bool stopAtNewline, const XiString& name) {
    if (IsSkipping())
        return false;
    XiResSymbolImp* found = symbols_->FindPointer(name.c_str());
    // A name is not replaced again inside its own replacement: that is
    // what ends a symbol that leads back to itself.
    if (!found || IsBeingExpanded(found))
        return false;
    const XiResSymbol symbol(found);
    // What one name read from the text expands to is bounded: symbols that
    // each repeat the one before would otherwise grow it geometrically.
    if (expansionCapped_)
        return false;
    const int32_t before = pushedTokens_.GetCount();

    if (!symbol->IsFunctionLike()) {
        const int32_t base = pushedTokens_.GetCount();
        for (int32_t j = symbol->GetTokenCount() - 1; j >= 0; --j)
            pushedTokens_.Append(symbol->GetTokenAt(j));
        expansions_.push_back({symbol.Get(), base});
    } else {
        // The token after the name and the arguments are read with their
        // own symbols expanded, which nests on the stack: for calls inside
        // arguments, and for a run of names of function-like symbols, each
        // read as the token after the one before. The name past the bound
        // is dropped.
        if (macroArgumentDepth_ >= kMaxNesting) {
            if (!nestingReported_)
                ReportNestingTooDeep(kMaxNesting);
            nestingReported_ = true;
            return true;
        }
        ++macroArgumentDepth_;
        const bool next = ReadToken(stopAtNewline);
        --macroArgumentDepth_;
        if (!next) {
            Report(kXiErrLexical, kXiMsgMacroNeedsArguments);
            return true;
        }
        if (token_->GetKind() != kXiTokenOpen) {
            // The token after the name is kept: only the name is dropped.
            Report(kXiErrLexical, kXiMsgMacroNeedsArguments);
            PushBackToken();
            return true;
        }
        XiResSymbolTable arguments;
        ++macroArgumentDepth_;
        const bool read = ReadMacroArguments(stopAtNewline, *symbol, arguments);
        --macroArgumentDepth_;
        if (!read)
            return true;
        const int32_t base = pushedTokens_.GetCount();
        for (int32_t j = symbol->GetTokenCount() - 1; j >= 0; --j) {
            XiResTokenImp* token = symbol->TokenAt(j);
            XiResSymbolImp* argument = nullptr;
            if (token->GetKind() == kXiTokenName && arguments.IsSet())
                argument = arguments->FindPointer(token->GetText().c_str());
            if (!argument) {
                pushedTokens_.Append(symbol->GetTokenAt(j));
                continue;
            }
            for (int32_t k = argument->GetTokenCount() - 1; k >= 0; --k)
                pushedTokens_.Append(argument->GetTokenAt(k));
        }
        expansions_.push_back({symbol.Get(), base});
    }
    expansionTokens_ += pushedTokens_.GetCount() - before;
    if (expansionTokens_ > kMaxExpansionTokens) {
        XiString limit;
        limit.Format("%d", static_cast<int>(kMaxExpansionTokens));
        XiString text;
        LookupMessage(text, kXiMsgMacroExpansionTooLong, name, limit);
        ReportText(kXiErrLexical, text);
        expansionCapped_ = true;
        const int32_t keep = expansions_.empty() ? before : std::min(before, expansions_.front().base);
        while (pushedTokens_.GetCount() > keep)
            pushedTokens_.RemoveAt(pushedTokens_.GetCount() - 1);
        expansions_.clear();
        return true;
    }
    if (pushedTokens_.GetCount() > 0)
        OnMacroExpanded();
    return true;
}
