#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/defs/node.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// Keyword ids of the arguments of the property read.
enum XiResPropertyReadKeyword : XiResKeywordId {
    kXiKwResourceReadHandle = 1823, // the number of the resource read handle
    kXiKwPropertyNameOut = 1058,    // output: the property's name
    kXiKwKeywordIdOut = 1050,       // output: the property's keyword id
    kXiKwPropertyKindOut = 1830,    // output: the property's kind
    kXiKwReadByName = 1862,         // the name of the child to read
    kXiKwReadById = 1081,           // the keyword id of the child to read
};

// Expected kinds beyond those of the definition language: a keyword read as
// its name, any kind as it stands, and the stepping form.
inline constexpr int32_t kXiReadKeywordName = 11;
inline constexpr int32_t kXiReadAnyKind = 12;
inline constexpr int32_t kXiReadStep = -1;

// Reads the properties of a resource that a script opened for reading,
// through the read handle's reader:
// - the typed forms deliver one property as the statement's result: the
//   reader's current property, or its last child of the given name (else of
//   the given id); a property of another kind than expected is reported to
//   the note receiver (101) and gives null;
// - the stepping form moves the reader to the next property in document
//   order (passing over builder hints) and delivers its name, id and kind
//   into the output variables, answering true; at the end of a composite it
//   answers false with both outputs null, or the reader's error text and -1.
// An unknown handle number answers false and assigns nothing. Always 0.
class XiResActionPropertyReadImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionPropertyReadImp, XiResActionImp)

public:
    // Reads the arguments of the current composite; the declared result
    // follows the expected kind.
    XiResActionPropertyReadImp(XiResourceImp& reader, int32_t expectedKind);
    // Arguments unbound.
    XiResActionPropertyReadImp(const XiResActionPropertyReadImp& other) = default;
    ~XiResActionPropertyReadImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionPropertyReadImp>(*this); }

    int32_t GetExpectedKind() const noexcept { return expectedKind_; }
    // Registers the form of one of the codes 1815-1821, 1859-1861 and 1904;
    // false for any other code.
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    // The property that a typed read or a step works on; empty when none.
    void FindProperty(XiResNode& out, const XiResourceImp& reader, const XiResVariableContext& context);
    void Step(XiResourceImp& reader, const XiResVariableContext& context, const XiValue& result);
    void ReadTyped(XiResNodeImp& property, const XiValue& result);
    void ReportKindMismatch(XiResNodeImp& property);

    ActionExpression resource_; // read handle number
    ActionExpression nameOut_;  // output: name
    ActionExpression idOut_;    // output: keyword id
    ActionExpression kindOut_;  // output: kind
    ActionExpression name_;     // child to read, by name
    ActionExpression id_;       // child to read, by keyword id
    int32_t expectedKind_;      // a property kind, kXiReadKeywordName, kXiReadAnyKind or kXiReadStep
};
