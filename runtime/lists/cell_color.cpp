/*
 * Decides whether a conditional item applies to a list cell, and which text and background colours
 * it gives. Each property is read into two expressions: one is evaluated against the cell, its
 * twin is only asked what it depends on. The two are bound in different scopes, so Bind has to run
 * before either is used. An expression that does not bind ends up empty and is then treated as if
 * it had never been given.
 */
#include "runtime/lists/cell_color.h"

#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"

namespace {

// Binds the expression, or empties it when it does not bind.
void BindOrDrop(ActionExpression& expression, const XiResScope& context) {
    if (!expression.IsEmpty() || expression.Defined.IsSet())
        if (!expression.Bind(context, XiHandle<XiExprParserImp>()))
            expression.Set(XiExpr());
}

void StoreSink(ActionExpression& expression, const XiError& sink, const XiResErrorReference& source) {
    expression.ErrorReceiver = sink;
    expression.SourceReference = source;
}

} // namespace

bool XiCvCellItemImp::ReadProperty(XiResourceImp& node) {
    if (node.GetKeywordId() != kXiKwCellCondition)
        return false;
    // Both calls read the same property of the node, so the condition and its dependency copy
    // start out identical and differ only in the scope they are bound in later.
    condition_.Read(node);
    value_.Read(node);
    return true;
}

void XiCvCellItemImp::SetErrorSink(const XiError& sink, const XiResErrorReference& source) {
    // Only evaluated expressions get the sink; value_ and the colours' dependency copies are left
    // without one.
    StoreSink(condition_, sink, source);
}

bool XiCvCellItemImp::Applies(const XiExprContext& context) {
    if (condition_.IsEmpty())
        return true;
    XiValue holds;
    condition_.Evaluate(holds, context, false);
    // An unset or null result counts as not holding, and is tested first so that AsBoolean sees a
    // real value.
    return holds.IsSet() && !holds->IsNull() && holds.AsBoolean();
}

void XiCvCellItemImp::Bind(const XiResScope& first, const XiResScope& second) {
    BindOrDrop(condition_, first);
    BindOrDrop(value_, second);
}

int32_t XiCvCellItemImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                   const XiExprContext& extra) {
    return value_.IsEmpty() ? 0 : value_.DependsOn(list, context, extra);
}

XiCvCellColorImp::XiCvCellColorImp(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwCellFirstColour:
            first_.Read(node);
            firstDependency_.Read(node);
            break;
        case kXiKwCellSecondColour:
            second_.Read(node);
            secondDependency_.Read(node);
            break;
        default:
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
        }
    }
}

void XiCvCellColorImp::SetErrorSink(const XiError& sink, const XiResErrorReference& source) {
    XiCvCellItemImp::SetErrorSink(sink, source);
    StoreSink(first_, sink, source);
    StoreSink(second_, sink, source);
}

void XiCvCellColorImp::Bind(const XiResScope& first, const XiResScope& second) {
    XiCvCellItemImp::Bind(first, second);
    BindOrDrop(first_, first);
    BindOrDrop(second_, first);
    BindOrDrop(firstDependency_, second);
    BindOrDrop(secondDependency_, second);
}

int32_t XiCvCellColorImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                    const XiExprContext& extra) {
    const int32_t base = XiCvCellItemImp::DependsOn(list, context, extra);
    // Nothing outranks 2, so the colours need not be asked.
    if (base == 2)
        return 2;
    bool any = false;
    for (const ActionExpression* colour : {&firstDependency_, &secondDependency_}) {
        if (colour->IsEmpty())
            continue;
        const int32_t answer = colour->DependsOn(list, context, extra);
        if (answer == 2)
            return 2;
        any = any || answer == 1;
    }
    // A base of 0 with colour answers 0 and 1 gives 1; a base of 1 with no colours set stays 1.
    return any ? 1 : base;
}

void XiCvCellColorImp::SetFirstColour(const XiExpr& expression) {
    first_.Set(expression);
    firstDependency_.Set(expression);
}

void XiCvCellColorImp::SetSecondColour(const XiExpr& expression) {
    second_.Set(expression);
    secondDependency_.Set(expression);
}

bool XiCvCellColorImp::Colour(ActionExpression& colour, XiColor& out, const XiExprContext& context) {
    if (colour.IsEmpty())
        return false;
    XiValue value;
    colour.Evaluate(value, context, false);
    // On either false return the caller's colour is left untouched.
    if (value.IsEmpty() || value->IsNull())
        return false;
    out = XiColor(static_cast<uint32_t>(value.AsLong()));
    return true;
}
