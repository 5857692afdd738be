#pragma once

#include "core/defs/keyword.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Note: shows its text (the node's own value) as an information message,
// unchanged, after the calling window has ended its current edit. An absent
// text shows nothing.
class XiCvActionNoteImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionNoteImp, XiResActionImp)

public:
    explicit XiCvActionNoteImp(XiResourceImp& reader);
    XiCvActionNoteImp(const XiCvActionNoteImp& other) = default;
    ~XiCvActionNoteImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionNoteImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression message;
};

// Error: the same text as a warning; the window's edit is left as it is.
class XiCvActionErrorImp : public XiCvActionNoteImp {
    XI_TYPE_KIND(XiCvActionErrorImp, XiCvActionNoteImp)

public:
    using XiCvActionNoteImp::XiCvActionNoteImp;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionErrorImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Ask: a question with up to three buttons (an empty label offers none);
// the group of the pressed button runs with the action's result handle and
// its status is the action's. A dialog closed without a button counts as
// the first. Nothing is asked while the window's edit cannot end, nor when
// every label is empty.
class XiCvActionAskImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAskImp, XiResActionImp)

public:
    // The replies are groups under the definition-time context.
    XiCvActionAskImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The arguments copied, each reply cloned.
    XiCvActionAskImp(const XiCvActionAskImp& other);
    ~XiCvActionAskImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAskImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression message;
    ActionExpression labels[3];
    XiResAction replies[3]; // XiCvActionGroupImp, each may be empty
};

// AskString: lets the user edit the target's text (cut to its type's
// display width) and stores the confirmed text into it, converted to the
// target's type. The result is true when confirmed; a cancelled prompt keeps
// the target.
class XiCvActionAskStringImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAskStringImp, XiResActionImp)

public:
    explicit XiCvActionAskStringImp(XiResourceImp& reader);
    XiCvActionAskStringImp(const XiCvActionAskStringImp& other) = default;
    ~XiCvActionAskStringImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAskStringImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression message;
    ActionExpression target; // the variable that receives the text
};

// Section: shows the named section of the calling window (case ignored)
// and hides the others of its group. The result is whether it did.
class XiCvActionSectionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSectionImp, XiResActionImp)

public:
    explicit XiCvActionSectionImp(XiResourceImp& reader);
    XiCvActionSectionImp(const XiCvActionSectionImp& other) = default;
    ~XiCvActionSectionImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSectionImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiString sectionName;
};
