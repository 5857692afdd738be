#include "script/reader/expr_builder.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "core/defs/call_node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_convert.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/message_ids.h"
#include "core/values/operator_tables.h"
#include "script/model/expr_parser.h"
#include "script/reader/char_stream.h"
#include "script/reader/reader_messages.h"
#include "script/reader/resource_parser.h"
#include "script/reader/text_parser.h"

namespace {

constexpr XiTokenOperatorRow kRows[kXiTokenCodeCount] = {
    {43, 0, false, false},  // 0 "::"
    {1, 1, false, false},   // 1 "["
    {0, 15, false, false},  // 2 "]"
    {2, 1, false, false},   // 3 "."
    {3, 1, false, true},    // 4 postfix "++"
    {4, 1, false, true},    // 5 postfix "--"
    {5, 2, true, true},     // 6 prefix "++"
    {6, 2, true, true},     // 7 prefix "--"
    {7, 2, true, true},     // 8 unary "+"
    {8, 2, true, true},     // 9 unary "-"
    {9, 2, true, true},     // 10 "!"
    {10, 2, true, true},    // 11 "~"
    {45, 2, true, true},    // 12 CONVERTTOVARIABLE
    {11, 3, false, false},  // 13 "*"
    {12, 3, false, false},  // 14 "/"
    {13, 3, false, false},  // 15 "%"
    {14, 4, false, false},  // 16 "+"
    {15, 4, false, false},  // 17 "-"
    {16, 5, false, false},  // 18 "<<"
    {17, 5, false, false},  // 19 ">>"
    {20, 6, false, false},  // 20 "<"
    {18, 6, false, false},  // 21 "<="
    {21, 6, false, false},  // 22 ">"
    {19, 6, false, false},  // 23 ">="
    {22, 7, false, false},  // 24 "=="
    {23, 7, false, false},  // 25 "!="
    {24, 7, false, false},  // 26 LIKE
    {25, 7, false, false},  // 27 EXACTLY
    {26, 8, false, false},  // 28 "&"
    {27, 9, false, false},  // 29 "^"
    {28, 10, false, false}, // 30 "|"
    {29, 11, false, false}, // 31 "&&", AND
    {30, 12, false, false}, // 32 "||", OR
    {31, 13, true, false},  // 33 "?"
    {31, 13, true, false},  // 34 ":"
    {32, 14, true, false},  // 35 "="
    {33, 14, true, false},  // 36 "*="
    {34, 14, true, false},  // 37 "/="
    {35, 14, true, false},  // 38 "%="
    {36, 14, true, false},  // 39 "+="
    {37, 14, true, false},  // 40 "-="
    {38, 14, true, false},  // 41 "<<="
    {39, 14, true, false},  // 42 ">>="
    {40, 14, true, false},  // 43 "&="
    {41, 14, true, false},  // 44 "^="
    {42, 14, true, false},  // 45 "|="
    {0, 15, false, false},  // 46 opening-parenthesis marker
    {0, 15, false, false},  // 47 ","
};

// XiTokenOperatorTable, inline for the builder's own loops.
inline const XiTokenOperatorRow& RowOf(int32_t tokenCode) noexcept {
    if (tokenCode < 0 || tokenCode >= kXiTokenCodeCount)
        return kRows[kXiTokParenMarker];
    return kRows[tokenCode];
}

bool IsIdentifier(const XiExpr& node) {
    return node.HoldsKind<XiExprIdentifierImp>();
}

bool IsIdentifierNamed(const XiExpr& node, const char* name) {
    return IsIdentifier(node) && static_cast<XiExprIdentifierImp*>(node.Get())->GetName() == name;
}

// The stacked operator is applied before the incoming one is stacked.
inline bool ReducesBefore(const XiTokenOperatorRow& stacked, const XiTokenOperatorRow& incoming) noexcept {
    return incoming.precedence > stacked.precedence ||
           (incoming.precedence == stacked.precedence && !stacked.rightAssoc);
}

const XiString& IdentifierName(const XiExpr& node) {
    return static_cast<XiExprIdentifierImp*>(node.Get())->GetName();
}

XiExpr MakeUnaryNode(int32_t operatorCode, const XiExpr& operand) {
    switch (operatorCode) {
    case kXiOpNegate:
        return -operand;
    case kXiOpNot:
        return !operand;
    case kXiOpComplement:
        return ~operand;
    case kXiOpConvertToVariable:
        return XiExpr(XiMake<XiExprConvertToVariableImp>(operand));
    default:
        return XiExpr(XiMake<XiExprUnaryImp>(operatorCode, operand));
    }
}

} // namespace

const XiTokenOperatorRow& XiTokenOperatorTable(int32_t tokenCode) noexcept {
    return RowOf(tokenCode);
}

void XiIntStack::Reserve(int32_t capacity) {
    if (capacity <= capacity_)
        return;
    int32_t* data = new int32_t[capacity];
    for (int32_t i = 0; i < count_; ++i)
        data[i] = data_[i];
    delete[] data_;
    data_ = data;
    capacity_ = capacity;
}

void XiIntStack::Grow() {
    // Geometric beyond the first steps: a stack of n values is copied O(n)
    // times in all, not O(n) times per step.
    Reserve(capacity_ + (capacity_ > step_ ? capacity_ : step_));
}

void XiIntStack::TakeFrom(XiIntStack& other) noexcept {
    delete[] data_;
    data_ = other.data_;
    capacity_ = other.capacity_;
    count_ = other.count_;
    other.data_ = nullptr;
    other.capacity_ = 0;
    other.count_ = 0;
}

void XiResCharStreamImp::PushOperand(const XiExpr& operand) {
    operands_.push_back(operand);
}

void XiResCharStreamImp::MakeOperand(XiExpr& out) {
    out.Reset();
    switch (token_->GetKind()) {
    case kXiTokenName: {
        XiString name = token_->GetText();
        // Most names differ from NULL in the first letter: no call for them.
        const char first = name.c_str()[0];
        if ((first == 'N' || first == 'n') && strcasecmp(name.c_str(), "NULL") == 0) {
            XiValue null(XiString(""));
            null->SetNull(true);
            out = XiExpr(null);
            exprState_ = 1;
        } else {
            out = XiExpr(new XiExprIdentifierImp(std::move(name)));
            exprState_ = 0;
        }
        return;
    }
    case kXiTokenString:
    case kXiTokenInteger:
    case kXiTokenFloat:
    case kXiTokenBoolean:
        // A token that nobody else holds hands its value to this literal
        // alone, which then keeps only the payload.
        out = token_->GetRefCount() == 1 ? XiExprValueImp::OfValue(token_->GetValue())
                                         : XiExpr(new XiExprValueImp(token_->GetValue()));
        exprState_ = 1;
        return;
    default:
        return;
    }
}

bool XiResCharStreamImp::ReduceOperators(int32_t& code, const XiString& subject) {
    if (exprState_ == 2) {
        if (code == kXiTokPlus)
            code = kXiTokUnaryPlus;
        else if (code == kXiTokMinus)
            code = kXiTokUnaryMinus;
    }
    const XiTokenOperatorRow* row = &RowOf(code);
    // An expression that begins with a binary operator takes the subject
    // as its left operand.
    if (exprState_ == 2 && !row->unary && !subject.IsEmpty()) {
        PushOperand(XiExpr(XiMake<XiExprIdentifierImp>(subject)));
        exprState_ = 0;
    }
    auto misplaced = [&](int32_t operatorCode) {
        XiString text;
        GetOperatorText(text, 0, operatorCode);
        Report(kXiErrContent, kXiMsgOperatorMisplaced, text);
        return false;
    };
    if (exprState_ != 2) {
        if (code == kXiTokParenMarker) {
            exprState_ = 1;
        } else if (!row->unary) {
            exprState_ = 2;
        } else if (!row->rightAssoc) {
            exprState_ = 1;
        } else if (code == kXiTokIncrement || code == kXiTokDecrement) {
            code = code == kXiTokIncrement ? kXiTokPostIncrement : kXiTokPostDecrement;
            row = &RowOf(code);
        } else {
            return misplaced(row->operatorCode);
        }
    } else if (!(row->unary && row->rightAssoc)) {
        if (code == kXiTokParenMarker) {
            Report(kXiErrContent, kXiMsgUnmatchedCloseParenthesis);
            return false;
        }
        return misplaced(row->operatorCode);
    }

    while (!operators_.IsEmpty()) {
        const int32_t top = operators_.Top();
        const XiTokenOperatorRow& topRow = RowOf(top);
        // An index bracket is a barrier for everything but its closing bracket.
        if (top == kXiTokIndexOpen && code != kXiTokIndexClose)
            return true;
        if (code == kXiTokColon && top == kXiTokQuestion)
            return true;
        if (!ReducesBefore(topRow, *row))
            return true;
        operators_.Pop();
        if (topRow.operatorCode == 0) {
            if (code == kXiTokParenMarker)
                return true;
            continue;
        }
        if (!ReduceTop(top))
            return false;
        if (topRow.operatorCode == kXiOpIndex) {
            exprState_ = 1;
            return false;
        }
    }
    return true;
}

// Applies the popped operator to the operands on top of the stack; false
// when it cannot be applied. The new node takes the place of its operands.
bool XiResCharStreamImp::ReduceTop(int32_t top) {
    const XiTokenOperatorRow& row = RowOf(top);
    const size_t n = operands_.size();
    // Each operator node adds at most one level to the tree, and the tree's
    // users (typing, text, comparison) recurse over its depth.
    if (++exprOperators_ > kMaxExpressionOperators) {
        if (exprOperators_ == kMaxExpressionOperators + 1)
            ReportNestingTooDeep(kMaxExpressionOperators);
        return false;
    }
    if (row.operatorCode == kXiOpConditional && top == kXiTokColon) {
        if (operators_.IsEmpty() || operators_.Top() != kXiTokQuestion) {
            Report(kXiErrContent, kXiMsgColonWithoutQuestion);
            return false;
        }
        operators_.Pop();
        if (n < 3)
            return false;
        XiExpr node(
            new XiExprTernaryImp(kXiOpConditional, operands_[n - 3], operands_[n - 2], operands_[n - 1]));
        operands_.resize(n - 3);
        operands_.push_back(std::move(node));
        return true;
    }
    if (row.unary) {
        if (n < 1)
            return false;
        operands_.back() = MakeUnaryNode(row.operatorCode, operands_.back());
        return true;
    }
    if (n < 2)
        return false;
    XiExpr& left = operands_[n - 2];
    XiExpr& right = operands_[n - 1];
    if (row.operatorCode == kXiOpMember || row.operatorCode == kXiOpScope) {
        const char* text = row.operatorCode == kXiOpMember ? "." : "::";
        if (IsIdentifier(left) && IsIdentifier(right)) {
            // A dotted name is one identifier, joined in the left one when
            // only the stack holds it.
            if (left->GetRefCount() == 1) {
                static_cast<XiExprIdentifierImp*>(left.Get())->AppendToName(text, IdentifierName(right));
            } else {
                XiString name = IdentifierName(left);
                name.AppendText(text);
                name.Append(IdentifierName(right));
                left = XiExpr(new XiExprIdentifierImp(std::move(name)));
            }
        } else if (row.operatorCode == kXiOpMember) {
            left = XiExpr(new XiExprBinaryImp(kXiOpMember, std::move(left), std::move(right)));
        } else {
            Report(kXiErrContent, kXiMsgOperatorMisplaced, text);
            return false;
        }
    } else {
        left = XiExpr(new XiExprBinaryImp(row.operatorCode, std::move(left), std::move(right)));
    }
    operands_.pop_back();
    return true;
}

// Made in its stack slot. A token that makes no operand (a comment token)
// is an error, never an empty operand on the stack.
inline void XiResCharStreamImp::PushOperandToken() {
    MakeOperand(operands_.emplace_back());
    if (operands_.back().IsEmpty()) {
        operands_.pop_back();
        Report(kXiErrContent, kXiMsgOperandMissing);
    }
}

inline bool XiResCharStreamImp::ReadExpressionToken(bool inDirective) {
    // The name after "defined" is the symbol asked about, not its
    // replacement.
    const bool definedOperand = inDirective && exprState_ == 0 && !operands_.empty() &&
                                IsIdentifierNamed(operands_.back(), "defined");
    const bool savedNoExpand = noExpand_;
    if (definedOperand)
        noExpand_ = true;
    const bool more = ReadToken(inDirective);
    noExpand_ = savedNoExpand;
    return more;
}

void XiResCharStreamImp::BuildExpression(XiExpr& out, const XiResScope& context, bool inDirective,
                                         bool endAllowed, const XiString& subject) {
    out.Reset();
    int32_t depth = 1;
    if (callNesting_ == 0)
        exprOperators_ = 0;
    exprState_ = 2;
    operators_.Clear();
    operands_.clear();

    for (;;) {
        switch (token_->GetKind()) {
        case kXiTokenOperator: {
            int32_t code = token_->GetCode();
            if (ReduceOperators(code, subject))
                operators_.Push(code);
            break;
        }
        case kXiTokenOpen:
            if (exprState_ == 2) {
                ++depth;
                operators_.Push(kXiTokParenMarker);
            } else {
                ReadCallOpen(context, inDirective);
            }
            break;
        case kXiTokenClose: {
            int32_t code = kXiTokParenMarker;
            ReduceOperators(code, subject);
            --depth;
            break;
        }
        case kXiTokenBegin:
            ReadCallBegin(context, subject);
            break;
        case kXiTokenEnd:
            Report(kXiErrContent, kXiMsgUnmatchedCloseBrace);
            break;
        default:
            if (exprState_ == 2)
                PushOperandToken();
            else
                ReadOperandAfterOperand(inDirective);
            break;
        }

        if (depth == 0)
            break;
        if (!ReadExpressionToken(inDirective)) {
            if (!endAllowed) {
                Report(kXiErrContent, kXiMsgExpressionIncomplete);
                return;
            }
            int32_t code = kXiTokParenMarker;
            ReduceOperators(code, subject);
            break;
        }
    }
    if (operands_.size() == 1)
        out = std::move(operands_[0]);
    else
        Report(kXiErrContent, kXiMsgExpressionIncomplete);
}

void XiResCharStreamImp::PushDefinedLiteral(const XiString& name) {
    exprState_ = 1;
    PushOperand(XiExpr(XiValue(symbols_->FindPointer(name.c_str()) != nullptr)));
}

void XiResCharStreamImp::ReadCallOpen(const XiResScope& context, bool inDirective) {
    if (exprState_ == 1) {
        Report(kXiErrContent, kXiMsgParenthesisAfterOperand);
        return;
    }
    if (operands_.empty()) {
        Report(kXiErrContent, kXiMsgOperandMissing);
        return;
    }
    if (inDirective && IsIdentifierNamed(operands_.back(), "defined")) {
        operands_.pop_back();
        if (ReadDirectiveName()) {
            PushDefinedLiteral(token_->GetText());
            if (!ReadToken(inDirective) || token_->GetKind() != kXiTokenClose)
                Report(kXiErrContent, kXiMsgUnmatchedCloseParenthesis);
        }
        return;
    }
    CallLastOperand(context, kXiTokenOpen);
}

void XiResCharStreamImp::ReadCallBegin(const XiResScope& context, const XiString& subject) {
    if (exprState_ != 0) {
        Report(kXiErrContent, kXiMsgBraceWithoutName);
        return;
    }
    // Applies the stacked member and scope operators, so that a dotted name
    // is one operand.
    int32_t code = kXiTokIndexOpen;
    ReduceOperators(code, subject);
    if (!operands_.empty())
        CallLastOperand(context, kXiTokenBegin);
    exprState_ = 1;
}

bool XiResCharStreamImp::JoinAfterDot() {
    if (exprState_ != 0 || token_->GetKind() != kXiTokenName || !IsIdentifier(operands_.back()))
        return false;
    XiExpr& left = operands_.back();
    const XiString& name = IdentifierName(left);
    if (name.GetLength() == 0 || name[name.GetLength() - 1] != '.')
        return false;
    // The blank between the two words stays in the name, as it was written;
    // resolving the name passes over one blank beside its dot.
    if (left->GetRefCount() == 1) {
        static_cast<XiExprIdentifierImp*>(left.Get())->AppendToName(" ", token_->GetText());
    } else {
        XiString joined = name;
        joined.AppendText(" ");
        joined.Append(token_->GetText());
        left = XiExpr(new XiExprIdentifierImp(std::move(joined)));
    }
    return true;
}

void XiResCharStreamImp::CallLastOperand(const XiResScope& context, int32_t openKind) {
    XiExpr callee = operands_.back();
    operands_.pop_back();
    XiString name;
    callee->TextInForm(name, 0);
    XiExpr call;
    BuildCall(call, context, name, openKind);
    if (call.IsSet())
        PushOperand(call);
}

void XiResCharStreamImp::ReadOperandAfterOperand(bool inDirective) {
    if (operands_.empty()) {
        Report(kXiErrContent, kXiMsgOperandMissing);
        return;
    }
    if (inDirective && IsIdentifierNamed(operands_.back(), "defined")) {
        operands_.pop_back();
        PushDefinedLiteral(token_->GetText());
        return;
    }
    if (JoinAfterDot())
        return;
    XiExpr made;
    MakeOperand(made);
    exprState_ = 1;
    if (made.IsEmpty()) {
        Report(kXiErrContent, kXiMsgOperandMissing);
    } else {
        XiString text;
        made->TextInForm(text, 0);
        Report(kXiErrContent, kXiMsgOperatorExpected, text.Mid(0, 50));
    }
}

void XiResCharStreamImp::BuildCall(XiExpr& out, const XiResScope& context, const XiString& name,
                                   int32_t openKind) {
    out.Reset();
    // Each call statement reads its value with a reader of its own, which
    // nests on the stack: the nesting is bounded as composites are.
    if (callNesting_ >= kMaxNesting) {
        ReportNestingTooDeep(kMaxNesting);
        stop_ = true;
        return;
    }
    ++callNesting_;
    // The reading of the call's value uses the builder again: its stacks
    // are kept aside and restored.
    std::vector<XiExpr> savedOperands;
    savedOperands.swap(operands_);
    XiIntStack savedOperators;
    savedOperators.TakeFrom(operators_);

    const char* dot = std::strrchr(name.c_str(), '.');
    XiString objectName;
    XiString callName = name;
    XiResProperty definition;
    if (dot) {
        // One blank on either side of the dot is not part of the names, as
        // when a dotted name is resolved.
        const char* objectEnd = dot > name.c_str() && dot[-1] == ' ' ? dot - 1 : dot;
        objectName = XiString(name.c_str(), static_cast<int32_t>(objectEnd - name.c_str()));
        callName = XiString(dot[1] == ' ' ? dot + 2 : dot + 1);
    } else if (context.IsSet()) {
        context->FindDefinition(definition, name);
    }

    XiExpr call;
    if (definition.IsEmpty()) {
        if (openKind == kXiTokenOpen) {
            Report(kXiErrContent, kXiMsgExpectedOpenBrace);
            SkipToClose(kXiTokenClose);
        } else {
            BuildAdHocCall(call, context, callName);
        }
    } else if (openKind == kXiTokenBegin) {
        if (definition->GetKind() != kXiKindComposite) {
            Report(kXiErrContent, kXiMsgExpectedOpenParenthesis);
        } else {
            ++depth_;
            XiResParse parser = XiMake<XiResParseImp>(XiResCharStream(this), errors_, 0);
            auto* provider = dynamic_cast<XiResResourceProvider*>(owner_);
            XiResourceImp reader(XiResStream(parser), definition, context, errors_, provider, 0, 1, 0);
            call = XiExpr(XiMake<XiExprGenericFunctionImp>(callName, reader.GetRoot(), 1));
        }
    } else if (definition->GetKind() == kXiKindComposite) {
        Report(kXiErrContent, kXiMsgExpectedOpenBrace);
    } else {
        XiResNode node = XiMake<XiResNodeImp>(definition, 1, false);
        XiResErrorReference reference;
        GetReference(reference);
        node->SetSourceReference(reference);
        if (!NextToken())
            Report(kXiErrContent, kXiMsgExpressionIncomplete);
        else if (ParsePropertyValue(node, context, reference))
            call = XiExpr(XiMake<XiExprGenericFunctionImp>(callName, node, 1));
    }

    if (call.IsSet())
        out = dot ? XiExpr(XiMake<XiExprBinaryImp>(kXiOpMember,
                                                   XiExpr(XiMake<XiExprIdentifierImp>(objectName)), call))
                  : call;

    operands_.swap(savedOperands);
    operators_.TakeFrom(savedOperators);
    --callNesting_;
}

// One step of the names of call statements: a call's name (the root) or an
// argument's name after those of its parent.
struct XiResCallShapes::Shape {
    Shape* parent = nullptr;  // null at a call's name
    XiString name;            // the call's or the argument's name, as written
    int32_t count = 0;        // arguments named up to here, repeats included
    bool repeated = false;    // the argument was named before (ignoring case)
    XiResProperty argument;   // the argument's definition; empty when repeated and at the root
    XiResProperty reading;    // holds at least the arguments up to here
    XiResProperty definition; // of a statement that ends here; made when one first does
    std::vector<std::unique_ptr<Shape>> next;

    // The step after this one by the argument's exact name, or null.
    Shape* Next(const XiString& argumentName) const noexcept {
        const size_t length = static_cast<size_t>(argumentName.GetLength());
        for (const std::unique_ptr<Shape>& shape : next) {
            if (static_cast<size_t>(shape->name.GetLength()) == length &&
                std::memcmp(shape->name.c_str(), argumentName.c_str(), length) == 0)
                return shape.get();
        }
        return nullptr;
    }
};

XiResCallShapes::XiResCallShapes() = default;
XiResCallShapes::~XiResCallShapes() = default;

XiResProperty XiResCallShapes::MakeDefinition(const Shape& shape) {
    std::vector<const Shape*> path;
    const Shape* root = &shape;
    for (; root->parent; root = root->parent)
        path.push_back(root);
    auto definition = XiMake<XiResCompositePropertyImp>(root->name, kXiKwAdHocCall, XiResChildCount::kFew);
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        // Added again in the same order, each argument keeps its ordinal.
        if ((*step)->argument.IsSet())
            definition->AddProperty((*step)->argument, 0);
    }
    return XiResProperty(definition);
}

XiResCallShapes::Walk::Walk(XiResCallShapes& shapes, const XiString& callName)
    : shapes_(shapes), firstArgument_(shapes.arguments_.size()) {
    const std::string_view key(callName.c_str(), static_cast<size_t>(callName.GetLength()));
    auto found = shapes.byCallName_.find(key);
    if (found != shapes.byCallName_.end()) {
        at_ = found->second.get();
        return;
    }
    auto root = std::make_unique<Shape>();
    root->name = callName;
    at_ = root.get();
    shapes.byCallName_.emplace(std::string_view(at_->name.c_str(), key.size()), std::move(root));
}

XiResCallShapes::Walk::~Walk() {
    shapes_.arguments_.resize(firstArgument_);
}

bool XiResCallShapes::Walk::Advance(const XiString& argumentName) {
    if (Shape* known = at_->Next(argumentName)) {
        at_ = known;
        // Met again only when a call inside an argument's value went the same
        // way: this statement's own definition would miss that step.
        own_.Reset();
        return known->repeated;
    }
    // Names that part from every statement read before: from here on the
    // statement grows a definition of its own, as each did before sharing.
    if (own_.IsEmpty())
        own_ = MakeDefinition(*at_);
    auto shape = std::make_unique<Shape>();
    shape->parent = at_;
    shape->name = argumentName;
    shape->count = at_->count + 1;
    // The first argument meets a definition that has no properties yet.
    XiResProperty existing;
    if (shape->count > 1)
        own_->FindPropertyByName(existing, argumentName, nullptr);
    shape->repeated = existing.IsSet();
    if (!shape->repeated) {
        shape->argument = XiMake<XiResPropertyImp>(argumentName, shape->count, kXiKindExpression);
        own_->AddProperty(shape->argument, 0);
    }
    shape->reading = own_;
    at_ = at_->next.emplace_back(std::move(shape)).get();
    return at_->repeated;
}

const XiResProperty& XiResCallShapes::Walk::GetReadingDefinition() const noexcept {
    return at_->reading;
}

void XiResCallShapes::Walk::Finish(XiResNode& out) {
    if (at_->definition.IsEmpty())
        at_->definition = own_.IsSet() ? own_ : MakeDefinition(*at_);
    const XiResProperty& definition = at_->definition;
    out = XiMake<XiResNodeImp>(definition, definition->GetOrdinal(), false);
    for (size_t i = firstArgument_; i < shapes_.arguments_.size(); ++i)
        out->AddChild(shapes_.arguments_[i], kXiLinkParent);
    shapes_.arguments_.resize(firstArgument_);
}

void XiResCharStreamImp::BuildAdHocCall(XiExpr& out, const XiResScope& context, const XiString& name) {
    out.Reset();
    XiResCallShapes::Walk walk(callShapes_, name);
    for (;;) {
        if (!NextToken()) {
            Report(kXiErrContent, kXiMsgExpressionIncomplete);
            return;
        }
        if (token_->GetKind() == kXiTokenEnd) {
            XiResNode callNode;
            walk.Finish(callNode);
            out = XiExpr(XiMake<XiExprGenericFunctionImp>(name, callNode, 0));
            return;
        }
        if (token_->GetKind() != kXiTokenName) {
            Report(kXiErrContent, kXiMsgExpectedPropertyName);
            return;
        }
        const XiString argumentName = token_->GetText();
        if (walk.Advance(argumentName))
            Report(kXiErrContent, kXiMsgArgumentGivenTwice, argumentName);
        PushBackToken();
        XiResNode argument;
        bool gotNode = false;
        if (!ParseProperty(walk.GetReadingDefinition(), context, argument, gotNode, false) || !gotNode)
            return;
        walk.Keep(std::move(argument));
    }
}
