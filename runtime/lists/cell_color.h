#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "script/model/action_expression.h"

class XiChangedVariableList;
class XiResourceImp;

// Keywords of the conditional cell items.
enum : XiResKeywordId {
    kXiKwCellCondition = 3022,    // the condition, also the value expression
    kXiKwCellFirstColour = 3046,  // the text colour
    kXiKwCellSecondColour = 3208, // the background colour
};

// A conditional item of a list column: a condition that selects the item
// for a cell, and the same property read a second time as the value
// expression that is only asked what it depends on. The condition is bound
// in the cells' context, the value expression in the dependency context.
class XiCvCellItemImp : public XiImp {
    XI_TYPE_KIND(XiCvCellItemImp, XiImp)

public:
    XiCvCellItemImp() = default;
    XiCvCellItemImp(const XiCvCellItemImp& other) = default;
    ~XiCvCellItemImp() override = default;

    // Reads the condition and the value expression from 3022; false for any
    // other keyword (the caller reports or skips it).
    bool ReadProperty(XiResourceImp& node);
    const XiExpr& GetExpression() const noexcept { return condition_.Defined; }
    void SetExpression(const XiExpr& expression) { condition_.Set(expression); }

    virtual void SetErrorSink(const XiError& sink, const XiResErrorReference& source);
    // True without a condition; else the condition's value in the context.
    virtual bool Applies(const XiExprContext& context);
    virtual void Bind(const XiResScope& first, const XiResScope& second);
    // How far the item depends on the changed variables: 0 not, 1 through
    // the current row, 2 wholly; 0 without a value expression.
    virtual int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                              const XiExprContext& extra);

protected:
    ActionExpression condition_; // bound in the first context
    ActionExpression value_;     // bound in the second; asked for dependencies only
};

// A cell item that gives a cell its text colour (first) and background
// colour (second) while its condition holds. Each colour is read twice: one
// copy is evaluated when a cell is drawn, the other only asked what it
// depends on.
class XiCvCellColorImp : public XiCvCellItemImp {
    XI_TYPE_KIND(XiCvCellColorImp, XiCvCellItemImp)

public:
    XiCvCellColorImp() = default;
    // Reads the composite the reader stands on: 3046 and 3208, then the
    // base's properties; any other is reported as not valid there.
    explicit XiCvCellColorImp(XiResourceImp& node);
    XiCvCellColorImp(const XiCvCellColorImp& other) = default;

    void SetErrorSink(const XiError& sink, const XiResErrorReference& source) override;
    void Bind(const XiResScope& first, const XiResScope& second) override;
    // 2 as soon as the base or either colour's dependency copy answers 2;
    // else 1 when either colour answers 1; else the base's answer.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& extra) override;

    bool IsFirstColourSet() const noexcept { return !first_.IsEmpty(); }
    // The colours as read or set; empty when not given.
    const XiExpr& GetFirstColour() const noexcept { return first_.Defined; }
    const XiExpr& GetSecondColour() const noexcept { return second_.Defined; }
    bool IsSecondColourSet() const noexcept { return !second_.IsEmpty(); }
    // The colour's value in the context as a colour word; false when it is
    // not set or gives no value.
    bool FirstColour(XiColor& out, const XiExprContext& context) { return Colour(first_, out, context); }
    bool SecondColour(XiColor& out, const XiExprContext& context) { return Colour(second_, out, context); }
    // Replace a colour (both of its copies); empty removes it.
    void SetFirstColour(const XiExpr& expression);
    void SetSecondColour(const XiExpr& expression);

private:
    static bool Colour(ActionExpression& colour, XiColor& out, const XiExprContext& context);

    ActionExpression first_, second_;                     // evaluated when a cell is drawn
    ActionExpression firstDependency_, secondDependency_; // asked for dependencies only
};
