#include "script/reader/resource_parser.h"

#include <cassert>
#include <cctype>
#include <cstdint>
#include <strings.h>
#include <utility>

#include "core/defs/scope.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "script/reader/char_stream.h"
#include "script/reader/reader_messages.h"

namespace {

// A letter or "_", then letters, digits or "_".
bool IsNameText(const XiString& text) {
    const char* p = text.c_str();
    if (!(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_'))
        return false;
    for (++p; *p; ++p)
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
            return false;
    return true;
}

// The id of a name the writer gives a property without a name of its own:
// "@" and the decimal id. False for any other name.
bool KeywordIdOfName(const XiString& name, XiResKeywordId& id) {
    const char* p = name.c_str();
    if (*p != '@' || !std::isdigit(static_cast<unsigned char>(p[1])))
        return false;
    int64_t value = 0;
    for (++p; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            return false;
    }
    id = static_cast<XiResKeywordId>(value);
    return true;
}

// A composite whose definition names no properties: what it holds is
// described by the text alone, as a layout built without a schema is.
bool IsOpenComposite(const XiResProperty& def) {
    return def->GetKind() == kXiKindComposite && def->GetPropertyCount() == 0;
}

} // namespace

void XiResCharStreamImp::StopParsing(XiStringId id) {
    ReportOr(kXiErrContent, id);
    XiString text;
    LookupMessage(text, kXiMsgCannotContinue);
    if (errors_.IsSet())
        errors_->Report(kXiErrParser, text);
    stop_ = true;
    OnSyntaxError();
}

void XiResCharStreamImp::StopIncomplete() {
    ReportOr(kXiErrContent, kXiMsgPropertyIncomplete);
    stop_ = true;
}

void XiResCharStreamImp::ReportNestingTooDeep(int32_t limit) {
    XiString count;
    count.Format("%d", static_cast<int>(limit));
    XiString text;
    LookupMessage(text, kXiMsgNestingTooDeep, count);
    ReportText(kXiErrContent, text);
}

bool XiResCharStreamImp::ParseProperty(const XiResProperty& def, const XiResScope& context, XiResNode& node,
                                       bool& gotNode, bool recordReference) {
    gotNode = false;
    XiResOffset offset;
    if (recordReference)
        GetOffset(offset);
    if (!NextToken()) {
        if (depth_ == 0)
            return true;
        StopIncomplete();
        return false;
    }
    XiResErrorReference reference;
    GetReference(reference);

    if (token_->GetKind() == kXiTokenEnd)
        return CloseComposite(reference);
    if (token_->GetKind() != kXiTokenName) {
        StopParsing(kXiMsgExpectedPropertyName);
        return false;
    }

    const XiString name = token_->GetText();
    XiResProperty property;
    int32_t ordinal = 0;
    FindPropertyOrInclude(def, name, property, ordinal);
    XiResKeywordId selfDescribed = kXiNoKeywordId;
    if (property.IsEmpty() && !(IsOpenComposite(def) && KeywordIdOfName(name, selfDescribed)))
        return ParseCallStatement(def, context, name, reference, node, gotNode);

    if (!NextToken()) {
        StopIncomplete();
        return false;
    }
    if (property.IsEmpty())
        SelfDescribedDefinition(property, selfDescribed);
    node = XiMake<XiResNodeImp>(property, ordinal, false);
    if (offset.IsSet()) {
        offset->SetDefinition(def);
        node->SetOffset(offset);
    }
    node->SetSourceReference(reference);
    if (property->GetKind() == kXiKindComposite)
        return OpenComposite(node, name, reference, gotNode);
    return ParseSimpleProperty(def, context, node, name, reference, gotNode);
}

bool XiResCharStreamImp::CloseComposite(const XiResErrorReference& reference) {
    if (depth_ == 0) {
        ReportAt(reference, kXiErrContent, kXiMsgUnmatchedCloseBrace);
        OnSyntaxError();
        return false;
    }
    --depth_;
    OnCompositeEnd();
    return true;
}

void XiResCharStreamImp::FindPropertyOrInclude(const XiResProperty& def, const XiString& name,
                                               XiResProperty& property, int32_t& ordinal) {
    def->FindPropertyByName(property, name, &ordinal);
    if (property.IsSet())
        return;
    // A definition without a name is written by its id; the schema's
    // definition of that id reads it back.
    if (XiResKeywordId id = kXiNoKeywordId; KeywordIdOfName(name, id)) {
        def->FindPropertyById(property, id, &ordinal);
        return;
    }
    if (strcasecmp(name.c_str(), "IncludeResource") != 0)
        return;
    auto include = XiMake<XiResPropertyImp>(XiString("IncludeResource"), kXiKwIncludeResource, kXiKindName);
    include->SetRepeatable(true);
    include->SetHidden(true);
    include->SetCodeFlag(true);
    property = include;
    ordinal = 0;
}

void XiResCharStreamImp::SelfDescribedDefinition(XiResProperty& out, XiResKeywordId id) const {
    if (token_->GetKind() == kXiTokenBegin) {
        out = XiMake<XiResCompositePropertyImp>(XiString(), id);
        return;
    }
    // The text does not say which kind of value it was written from (a
    // number may have been a 16- or 32-bit one, or a keyword): the value is
    // kept as the expression it reads as, and the reader's typed getters
    // take a constant one for the kind they are asked for.
    auto value = XiMake<XiResPropertyImp>(XiString(), id, kXiKindExpression);
    value->SetExpressionA(1);
    out = value;
}

bool XiResCharStreamImp::TakesStatements(const XiResProperty& def, const XiResScope& context) const {
    if (def->GetId() == kXiKwStatementComposite)
        return true;
    if (context.IsEmpty())
        return false;
    const XiResProperty& actions = context->GetActionsSchema();
    const XiResProperty& types = context->GetDataTypeSchema();
    return (actions.IsSet() && def->Contains(actions.Get())) || (types.IsSet() && def->Contains(types.Get()));
}

bool XiResCharStreamImp::RefuseUnknownProperty(const XiResProperty& def, const XiString& name) {
    ReportOr(kXiErrContent, kXiMsgNotAProperty, name, def->GetName());
    SkipGroup();
    OnSyntaxError();
    return false;
}

bool XiResCharStreamImp::ParseCallStatement(const XiResProperty& def, const XiResScope& context,
                                            const XiString& name, const XiResErrorReference& reference,
                                            XiResNode& node, bool& gotNode) {
    if (!TakesStatements(def, context))
        return RefuseUnknownProperty(def, name);
    // A call statement: the name, "{", arguments, "}".
    if (!NextToken()) {
        StopIncomplete();
        OnSyntaxError();
        return false;
    }
    if (token_->GetKind() == kXiTokenOpen) {
        ReportAt(reference, kXiErrContent, kXiMsgNotAProperty, name, def->GetName());
        SkipToClose(kXiTokenClose);
        OnSyntaxError();
        return false;
    }
    if (token_->GetKind() != kXiTokenBegin) {
        StopParsing(kXiMsgExpectedOpenBrace);
        return false;
    }
    OnValueStart();
    XiExpr call;
    BuildAdHocCall(call, context, name);
    OnValueEnd();
    if (call.IsEmpty())
        return true;
    XiResProperty holder;
    int32_t holderOrdinal = 0;
    def->FindPropertyById(holder, kXiKwCallStatement, &holderOrdinal);
    if (holder.IsEmpty())
        def->FindPropertyById(holder, kXiKwCallStatementOld, &holderOrdinal);
    if (holder.IsEmpty())
        return RefuseUnknownProperty(def, name);
    node = XiMake<XiResNodeImp>(holder, holderOrdinal, false);
    node->SetExpression(call);
    node->SetSourceReference(reference);
    OnNodeStart(node);
    gotNode = true;
    return true;
}

bool XiResCharStreamImp::OpenComposite(XiResNode& node, const XiString& name,
                                       const XiResErrorReference& reference, bool& gotNode) {
    const int32_t kind = token_->GetKind();
    if (kind == kXiTokenBegin && depth_ >= kMaxNesting) {
        ReportNestingTooDeep(kMaxNesting);
        stop_ = true;
        return false;
    }
    if (kind == kXiTokenBegin) {
        ++depth_;
        OnNodeStart(node);
        gotNode = true;
        return true;
    }
    if (kind == kXiTokenOpen) {
        ReportAt(reference, kXiErrContent, kXiMsgNotComposite, name);
        SkipToClose(kXiTokenClose);
        OnSyntaxError();
        return false;
    }
    StopParsing(kXiMsgExpectedOpenBrace);
    return false;
}

bool XiResCharStreamImp::ParseSimpleProperty(const XiResProperty& def, const XiResScope& context,
                                             XiResNode& node, const XiString& name,
                                             const XiResErrorReference& reference, bool& gotNode) {
    const int32_t kind = token_->GetKind();
    if (kind == kXiTokenOpen)
        return ParseRecordedValue(node, context, reference, gotNode);
    if (kind == kXiTokenBegin) {
        if (def->GetId() == kXiKwAdHocCall)
            ReportAt(reference, kXiErrContent, kXiMsgArgumentWithoutProperties, name, def->GetName());
        else
            ReportAt(reference, kXiErrContent, kXiMsgNotSimple, name);
        SkipToClose(kXiTokenEnd);
        OnSyntaxError();
        return false;
    }
    StopParsing(kXiMsgExpectedOpenParenthesis);
    return false;
}

bool XiResCharStreamImp::ParseRecordedValue(XiResNode& node, const XiResScope& context,
                                            const XiResErrorReference& reference, bool& gotNode) {
    OnNodeStart(node);
    ClearRecordedText();
    recording_ = true;
    if (!NextToken()) {
        SetRecording(false);
        StopIncomplete();
        return false;
    }
    const bool ok = ParsePropertyValue(node, context, reference);
    if (!ok) {
        SetRecording(false);
        OnSyntaxError();
        return false;
    }
    recording_ = false;
    // Mostly the value is one span of the window's buffer, taken from there.
    const char* text = recordFrom_;
    int32_t length = static_cast<int32_t>(recordEnd_ - recordFrom_);
    if (recordedText_.GetLength() > 0) {
        FlushRecorded();
        text = recordedText_.c_str();
        length = recordedText_.GetLength();
    }
    if (length > 2)
        node->SetSourceText(SharedSourceText(text, length - 1));
    // The span is not kept: the buffer it lies in may change from here on.
    recordFrom_ = recordEnd_ = nullptr;
    OnNodeEnd();
    gotNode = true;
    return true;
}

bool XiResCharStreamImp::ParsePropertyValue(const XiResNode& node, const XiResScope& context,
                                            const XiResErrorReference& reference) {
    switch (node->GetProperty()->GetKind()) {
    case kXiKindNone:
        if (token_->GetKind() != kXiTokenClose) {
            ReportAt(reference, kXiErrContent, kXiMsgExpectedCloseParenthesis);
            SkipToClose(kXiTokenClose);
            return false;
        }
        return true;
    case kXiKindName:
        if (!StoreNameValue(node, reference))
            return false;
        break;
    case kXiKindKeyword:
        if (!StoreKeywordValue(node, reference))
            return false;
        break;
    case kXiKindString:
        if (token_->GetKind() != kXiTokenString)
            return RefuseValue(node, reference, kXiMsgPropertyNeedsConstantString);
        return StoreConstantValue(node, context, reference, kXiMsgPropertyNeedsConstantString,
                                  kXiMsgTextNotAccepted);
    case kXiKindInteger:
    case kXiKindLong:
    case kXiKindDouble:
    case kXiKindBoolean:
        return StoreConstantValue(node, context, reference, kXiMsgPropertyNeedsConstantNumber,
                                  kXiMsgValueNotAccepted);
    case kXiKindExpression: {
        XiExpr expression;
        if (token_->GetKind() != kXiTokenClose)
            ParseValueExpression(expression, context, XiString(), false);
        node->SetExpression(expression);
        return true;
    }
    default:
        break;
    }
    if (!NextToken()) {
        ReportOr(kXiErrContent, kXiMsgPropertyIncomplete);
        return false;
    }
    if (token_->GetKind() != kXiTokenClose) {
        ReportAt(reference, kXiErrContent, kXiMsgExpectedCloseParenthesis);
        return false;
    }
    return true;
}

bool XiResCharStreamImp::RefuseValue(const XiResNode& node, const XiResErrorReference& reference,
                                     XiStringId id) {
    ReportAt(reference, kXiErrContent, id, node->GetProperty()->GetName());
    if (token_->GetKind() != kXiTokenClose)
        SkipToClose(kXiTokenClose);
    return false;
}

bool XiResCharStreamImp::StoreNameValue(const XiResNode& node, const XiResErrorReference& reference) {
    const int32_t tokenKind = token_->GetKind();
    if (tokenKind == kXiTokenName) {
        // A name always converts to a name: the node keeps the word itself,
        // the token's own value object is not needed.
        (void)node->AdoptLiteral(token_->GetText());
        return true;
    }
    if (tokenKind == kXiTokenString && IsNameText(token_->GetText())) {
        // A name-like string too.
        (void)node->SetValue(token_->GetValue());
        return true;
    }
    return RefuseValue(node, reference, kXiMsgPropertyNeedsName);
}

bool XiResCharStreamImp::StoreKeywordValue(const XiResNode& node, const XiResErrorReference& reference) {
    const int32_t tokenKind = token_->GetKind();
    if (tokenKind == kXiTokenInteger) {
        // A value without a name, as the writer puts it: its number.
        const int32_t number = token_->GetValue().AsLongInt();
        if (number < INT16_MIN || number > INT16_MAX)
            return RefuseValue(node, reference, kXiMsgPropertyNeedsName);
        // A 16-bit number always converts to the keyword kind.
        (void)node->SetValue(XiValue(number));
        return true;
    }
    if (tokenKind != kXiTokenName)
        return RefuseValue(node, reference, kXiMsgPropertyNeedsName);
    const XiResProperty& property = node->GetProperty();
    XiResKeyword keyword;
    const XiString word = token_->GetText();
    property->FindKeyword(keyword, word);
    if (keyword.IsEmpty()) {
        ReportAt(reference, kXiErrContent, kXiMsgNotAKeyword, word, property->GetName());
        SkipToClose(kXiTokenClose);
        return false;
    }
    // A keyword id always converts to the keyword kind.
    (void)node->AdoptLiteral(static_cast<int32_t>(keyword->GetId()));
    return true;
}

bool XiResCharStreamImp::StoreConstantValue(const XiResNode& node, const XiResScope& context,
                                            const XiResErrorReference& reference, XiStringId notConstant,
                                            XiStringId refused) {
    const XiString& propertyName = node->GetProperty()->GetName();
    XiValue alone;
    if (ReadLoneLiteral(alone)) {
        // Mostly held by nobody else now that the token has moved on:
        // then the node takes it over instead of a copy.
        if (alone.IsEmpty() || !node->AdoptValue(std::move(alone))) {
            ReportAt(reference, kXiErrContent, refused, propertyName);
            return false;
        }
        return true;
    }
    XiExpr expression;
    ParseValueExpression(expression, context, XiString(), false);
    if (expression.IsEmpty())
        return false;
    // A plain literal folds to itself and evaluates to its own value:
    // stored without the folded copy and the evaluation.
    if (expression->ClassId() == XiExprValueImp::StaticTypeId()) {
        const XiValue& literal = static_cast<XiExprValueImp*>(expression.Get())->GetValue();
        if (literal.IsEmpty() || !node->SetValue(literal)) {
            ReportAt(reference, kXiErrContent, refused, propertyName);
            return false;
        }
        return true;
    }
    XiExpr folded;
    expression->CopyHandle(folded);
    if (folded.IsEmpty() || !folded->IsConstant()) {
        ReportAt(reference, kXiErrContent, notConstant, propertyName);
        return false;
    }
    XiValue value;
    if (context.IsSet())
        folded->Evaluate(value, XiExprContext(context));
    else
        folded->Evaluate(value, XiMake<XiExprContextImp>(1u));
    if (value.IsEmpty() || !node->SetValue(value)) {
        ReportAt(reference, kXiErrContent, refused, propertyName);
        return false;
    }
    return true;
}

bool XiResCharStreamImp::ReadLoneLiteral(XiValue& out) {
    const int32_t kind = token_->GetKind();
    if (kind != kXiTokenString && kind != kXiTokenInteger && kind != kXiTokenFloat && kind != kXiTokenBoolean)
        return false;
    // Only a ")" that is the very next byte of the window is sure to be the
    // next token: no blank, comment, directive or replacement comes first.
    if (pushedTokens_.GetCount() > 0 || !NextIsWindowByte() || *window_->next != ')')
        return false;
    // What the expression builder does for one literal operand, without
    // the expression node: the same hooks and the same token read.
    OnValueStart();
    if (callNesting_ == 0)
        exprOperators_ = 0;
    out = token_->GetValue();
    const bool closed = ReadToken(false);
    assert(closed && token_->GetKind() == kXiTokenClose);
    (void)closed;
    exprState_ = 1;
    OnValueEnd();
    return true;
}

void XiResCharStreamImp::ParseValueExpression(XiExpr& out, const XiResScope& context, const XiString& subject,
                                              bool endAllowed) {
    OnValueStart();
    BuildExpression(out, context, false, endAllowed, subject);
    OnValueEnd();
}

void XiResCharStreamImp::SkipGroup() {
    if (!NextToken())
        return;
    if (token_->GetKind() == kXiTokenOpen)
        SkipToClose(kXiTokenClose);
    else if (token_->GetKind() == kXiTokenBegin)
        SkipToClose(kXiTokenEnd);
}

void XiResCharStreamImp::SkipToClose(int32_t closeKind) {
    int32_t parens = 0;
    int32_t braces = 0;
    while (NextToken()) {
        switch (token_->GetKind()) {
        case kXiTokenOpen:
            ++parens;
            break;
        case kXiTokenBegin:
            ++braces;
            break;
        case kXiTokenClose:
            if (parens > 0)
                --parens;
            else if (braces == 0 && closeKind == kXiTokenClose)
                return;
            break;
        case kXiTokenEnd:
            if (braces > 0)
                --braces;
            else if (parens == 0 && closeKind == kXiTokenEnd)
                return;
            break;
        default:
            break;
        }
    }
}
