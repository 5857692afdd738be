#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/windows/row_references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"

class XiResourceImp;

// ParentGroup: a statement group whose scope hangs under the context of
// the window that opened the calling window, so that its names resolve
// there. Each run links the scope under the parent of the window the run
// comes from; without a window or without a parent window nothing runs (and
// at bind time nothing is bound). The first status other than 0 of a child
// ends the group and is answered; the scope is left on every path.
class XiCvActionParentGroupImp : public XiResActionGroupImp {
    XI_TYPE_KIND(XiCvActionParentGroupImp, XiResActionGroupImp)

public:
    XiCvActionParentGroupImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& parent)
        : XiResActionGroupImp(reader, parent) {}
    XiCvActionParentGroupImp(const XiCvActionParentGroupImp& other) = default;
    ~XiCvActionParentGroupImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionParentGroupImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    // Links the scope under the context of the parent window of the window
    // that the context belongs to; false when there is none.
    bool LinkUnderParentWindow(const XiHandle<XiResVariableContextImp>& context);
};

// RowIsChanged: whether the first access row of the row group named by the
// node's value holds other values than it was read with (Boolean result);
// false without such a row or before a read.
class XiCvActionRowIsChangedImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionRowIsChangedImp, XiResActionImp)

public:
    explicit XiCvActionRowIsChangedImp(XiResourceImp& reader);
    XiCvActionRowIsChangedImp(const XiCvActionRowIsChangedImp& other) = default;
    ~XiCvActionRowIsChangedImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRowIsChangedImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    RowGroupReference row;
};

// System: runs the command line of the node's value through /bin/sh and
// waits for it; the Boolean result is whether it ended with status 0. An
// empty command answers whether a shell is there. Nothing runs (false) when
// the window keeps its pending edit.
class XiCvActionSystemImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSystemImp, XiResActionImp)

public:
    explicit XiCvActionSystemImp(XiResourceImp& reader);
    XiCvActionSystemImp(const XiCvActionSystemImp& other) = default;
    ~XiCvActionSystemImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSystemImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression command;
};

// CopyExpressionToClipboard: the text of the node's value replaces the
// clipboard's contents; an empty text leaves the clipboard empty.
class XiCvActionCopyExpressionToClipboardImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCopyExpressionToClipboardImp, XiResActionImp)

public:
    explicit XiCvActionCopyExpressionToClipboardImp(XiResourceImp& reader);
    XiCvActionCopyExpressionToClipboardImp(const XiCvActionCopyExpressionToClipboardImp& other) = default;
    ~XiCvActionCopyExpressionToClipboardImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override {
        out = XiMake<XiCvActionCopyExpressionToClipboardImp>(*this);
    }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression text;
};

// AddressOf: a LongInt that stands for the data of the value the node's
// expression gives. An address of this process does not fit 32 bits, so
// the answer is a token: a number above 0, the same for the same data while
// it lives, different for different data alive at once. 0 for an Object or
// Unknown value, -1 when the expression cannot be evaluated.
class XiCvActionAddressOfImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAddressOfImp, XiResActionImp)

public:
    explicit XiCvActionAddressOfImp(XiResourceImp& reader);
    XiCvActionAddressOfImp(const XiCvActionAddressOfImp& other) = default;
    ~XiCvActionAddressOfImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAddressOfImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The token of a data address (see the class); 0 for null.
    static int32_t TokenOf(const void* data);

    ActionExpression variable;
};

// FileActivate: the document (3058) is opened with the program associated
// with it, without waiting; the Boolean result is whether that started.
class XiCvActionFileActivateImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFileActivateImp, XiResActionImp)

public:
    explicit XiCvActionFileActivateImp(XiResourceImp& reader);
    XiCvActionFileActivateImp(const XiCvActionFileActivateImp& other) = default;
    ~XiCvActionFileActivateImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFileActivateImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression document;
};
