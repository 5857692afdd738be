#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"

class XiResourceImp;

// The runtime's action group: a statement group whose local scope is an
// execution context of its own, so that a group may define row groups
// (3148) and views (3955) known only inside it. Its creator is also the
// group creator: every group made from a definition is one of these.
class XiCvActionGroupImp : public XiResActionGroupImp {
    XI_TYPE_KIND(XiCvActionGroupImp, XiResActionGroupImp)

public:
    XiCvActionGroupImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& parent);
    XiCvActionGroupImp(const XiCvActionGroupImp& other) = default;
    ~XiCvActionGroupImp() override = default;

    // The context's row groups and views are bound first, then the statements.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiResAction& out) const override;

    // The local scope as the execution context it is.
    XiCvContextImp* GetContext() const;

    static XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // Registers the creator under the code and makes it the group creator.
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    bool ReadChild(XiResourceImp& reader);
};

// Asks the application to close (its close action first unless told not
// to); when it may, the program ends and the action aborts every enclosing
// group (status 3). A refused close goes on (status 0).
class XiCvActionExitImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionExitImp, XiResActionImp)

public:
    explicit XiCvActionExitImp(XiResourceImp& reader);
    XiCvActionExitImp(const XiCvActionExitImp& other) = default;
    ~XiCvActionExitImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionExitImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    uint8_t force = 0;          // close without asking
    ActionExpression message;   // the question's text
    uint8_t runCloseAction = 1; // the application's close action first
};

// Runs a group of the project's "Actions" resources, built anew on every
// run under the run-time context; its status is the action's.
class XiCvActionExecuteResourceImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionExecuteResourceImp, XiResActionImp)

public:
    explicit XiCvActionExecuteResourceImp(XiResourceImp& reader);
    XiCvActionExecuteResourceImp(const XiCvActionExecuteResourceImp& other) = default;
    ~XiCvActionExecuteResourceImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionExecuteResourceImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiString resourceName; // may be qualified by a project name and a point
};

// GetFileName: the open or save dialog; the chosen path goes into the target.
class XiCvActionGetFileNameImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionGetFileNameImp, XiResActionImp)

public:
    explicit XiCvActionGetFileNameImp(XiResourceImp& reader);
    XiCvActionGetFileNameImp(const XiCvActionGetFileNameImp& other) = default;
    ~XiCvActionGetFileNameImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionGetFileNameImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression target, title, filter, defaultExtension, startDirectory, noOverwritePrompt;
    uint8_t openExisting = 0; // the open dialog (the file must exist) instead of the save dialog
};

// DialogFolderName: the folder browser; the chosen folder goes into the target.
class XiCvActionDialogFolderNameImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDialogFolderNameImp, XiResActionImp)

public:
    explicit XiCvActionDialogFolderNameImp(XiResourceImp& reader);
    XiCvActionDialogFolderNameImp(const XiCvActionDialogFolderNameImp& other) = default;
    ~XiCvActionDialogFolderNameImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDialogFolderNameImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression target, title, startFolder;
};

// DialogColor: the colour dialog; the chosen colour goes into the target,
// black as 0x1000000 so that it is told from no colour.
class XiCvActionDialogColorImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDialogColorImp, XiResActionImp)

public:
    explicit XiCvActionDialogColorImp(XiResourceImp& reader);
    XiCvActionDialogColorImp(const XiCvActionDialogColorImp& other) = default;
    ~XiCvActionDialogColorImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDialogColorImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression startColor, target;
};

// SetTaskWindowTitle: the main frame's title from the node's own value.
class XiCvActionSetTaskWindowTitleImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSetTaskWindowTitleImp, XiResActionImp)

public:
    explicit XiCvActionSetTaskWindowTitleImp(XiResourceImp& reader);
    XiCvActionSetTaskWindowTitleImp(const XiCvActionSetTaskWindowTitleImp& other) = default;
    ~XiCvActionSetTaskWindowTitleImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetTaskWindowTitleImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression title;
};

// Registers the flow and dialog actions under their codes (the group also
// as the group creator); false when a code was taken already.
[[nodiscard]] bool RegisterFlowActions();
