#pragma once

#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the properties of ArraySizeChange.
enum XiResArraySizeChangeKeyword : XiResKeywordId {
    kXiKwResizedArray = 1003, // the array variable
    kXiKwNewSize = 1041,      // one size per dimension, outermost first
};

// Gives an array variable new dimension sizes, one size expression per
// dimension, evaluated at each run. Binding checks that the target is a
// variable of an array type with as many dimensions as there are sizes; a
// statement that did not bind so does nothing. A size below 1 at run time is
// reported to the note receiver and leaves the array as it was. Answers 0.
class XiResActionArraySizeChangeImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionArraySizeChangeImp, XiResActionImp)

public:
    XiResActionArraySizeChangeImp() = default;
    explicit XiResActionArraySizeChangeImp(XiResourceImp& reader);
    // Arguments unbound; not valid until bound.
    XiResActionArraySizeChangeImp(const XiResActionArraySizeChangeImp& other);
    ~XiResActionArraySizeChangeImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionArraySizeChangeImp>(*this); }

    bool IsValid() const noexcept { return valid_; }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    // Whether the bound array designates an array variable with one
    // dimension per size; the reason goes to the array's receiver.
    bool CheckTarget(const XiHandle<XiResVariableContextImp>& context);
    bool BindSizes(const XiHandle<XiResVariableContextImp>& context);

    bool valid_ = false;                                   // set by a fully successful Bind
    ActionExpression array_;                               // the array variable
    std::vector<std::unique_ptr<ActionExpression>> sizes_; // one per dimension; owned
};
