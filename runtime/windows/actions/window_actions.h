#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/defs/stream.h"
#include "core/message_text.h"
#include "core/string.h"
#include "project/project.h"
#include "runtime/app/context.h"
#include "runtime/app/copies.h"
#include "runtime/windows/opener.h"
#include "runtime/windows/references.h"
#include "runtime/windows/window.h"
#include "script/model/action_expression.h"

// Type codes of the statements, which are also the definition kinds of the
// windows they open.
constexpr XiResKeywordId kXiKwWindowStatement = 3113;
constexpr XiResKeywordId kXiKwMasterWindowStatement = 3127;
constexpr XiResKeywordId kXiKwDetailStatement = 3147;
// Properties of the statements.
constexpr XiResKeywordId kXiKwWindowName = 3024;
constexpr XiResKeywordId kXiKwCloseReturnActions = 3160;
constexpr XiResKeywordId kXiKwAcceptActions = 3377;
constexpr XiResKeywordId kXiKwWindowViewName = 3350;
constexpr XiResKeywordId kXiKwListViews = 3369;
constexpr XiResKeywordId kXiKwWindowNameExpression = 3718;
constexpr XiResKeywordId kXiKwListReference = 3900;
// Messages of the statements.
constexpr XiStringId kXiMsgNoWindowName = 3288;
constexpr XiStringId kXiMsgDetailOutsideMaster = 3031;
constexpr XiStringId kXiMsgCopyIntoPlainWindow = 3083;
constexpr XiStringId kXiMsgWindowNotShown = 3128;

// Makes the copy definition of the kind (3153 to 3156) from the reader's
// current property; null when it makes none.
using XiCvCopyDefinitionMaker = XiCvDefineCopy* (*)(XiResKeywordId kind, XiResourceImp& reader,
                                                    const XiResVariableContext& context);
// Installs the maker; answers the one installed before. Without one the
// runtime's own copy definitions are read (XiCvReadCopyDefinition).
XiCvCopyDefinitionMaker SetCopyDefinitionMaker(XiCvCopyDefinitionMaker maker);

// The Window statement, and the base of every statement that opens a
// window: it finds the window definition by name, builds the window, copies
// into its context and shows it; a window of that name that is open
// already is shown and activated instead. The result is a Boolean: true
// when the window shows.
class XiCvActionWindowImp : public XiCvWindowOpenerImp {
    XI_TYPE_KIND(XiCvActionWindowImp, XiCvWindowOpenerImp)

public:
    // Reads the statement's node; the actions are made in the context.
    XiCvActionWindowImp(XiResourceImp& reader, const XiResVariableContext& context);
    // Without a name, nothing read.
    XiCvActionWindowImp();
    // With the window name, nothing read.
    explicit XiCvActionWindowImp(const XiString& windowName);
    XiCvActionWindowImp(const XiCvActionWindowImp& other);
    ~XiCvActionWindowImp() override;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

    // For the statements built on this one.
    virtual void GetTargetObject(XiHandle<XiControlImp>& out) const { out.Reset(); }
    // The window definition the statement opens; empty when none (reported
    // by the project) or holding an error.
    virtual void FindDefinition(XiResource& out);
    virtual XiString GetDefinitionName(const XiString& name) const;
    // The new window; empty when none is made.
    virtual void CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                              XiResourceImp& definition);

    // What the window it opened asks of it.
    void MarkErrorsReported() override { errorsReported_ = 1; }
    bool RunAcceptActions() override;
    void GetTarget(XiHandle<XiControlImp>& out) const override { GetTargetObject(out); }
    const ViewListReference& GetViews() const override { return views_; }

    // The view of the name among the statement's views (case ignored).
    void FindView(XiDbView& out, const XiString& name) const { views_.FindView(out, name); }
    // The view at the index; past the views, with no views at all, index 0
    // gives the view of the referenced list.
    void GetView(XiDbView& out, int32_t index) const;

    const XiString& GetWindowName() const noexcept { return windowName_; }
    const XiString& GetResolvedName() const noexcept { return resolvedName_; }
    const XiCvContext& GetCallerContext() const noexcept { return callerContext_; }
    bool HasReportedErrors() const noexcept { return errorsReported_ != 0; }
    int32_t GetCopyDefinitionCount() const noexcept { return copyDefinitions_.GetCount(); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

protected:
    // The properties of the node; the Detail statement reads the same. A
    // statement with a reference of its own offers each property to it
    // first (3040, 3166).
    void ReadNode(XiResourceImp& reader, const XiResVariableContext& context,
                  ObjectReference* ownReference = nullptr);
    // A statement built on this one takes its own properties here, before
    // the window statement's; false when the property is not one of them.
    virtual bool ReadOwnProperty(XiResourceImp& reader, const XiResVariableContext& context) {
        (void)reader;
        (void)context;
        return false;
    }
    // The project of the window name.
    void FindProject(XiHandle<XiResProjectImp>& out) const;
    // The definition of the kinds from the project; one holding an error is dropped.
    void FindIn(XiResource& out, XiResProjectImp& project, const int32_t* kinds, int32_t count,
                const char* kindText) const;

    XiString windowName_;
    XiResAction closeReturnActions_;
    XiResAction acceptActions_;
    uint8_t derivedAction_ = 0;
    ViewListReference views_;
    XiString resolvedName_;
    ActionExpression nameExpression_;
    XiCvContext callerContext_;
    ObjectReference listReference_;
    uint8_t hasListReference_ = 0;
    XiPtrArray copyDefinitions_{10}; // owned XiCvDefineCopy, in definition order
    uint8_t errorsReported_ = 0;

private:
    // Shows and activates the open window of the name; false when none is open.
    bool ActivateOpenWindow(const XiString& name) const;
    // Opens a new window of the name from the running context; the result
    // of Execute.
    bool OpenNewWindow(const XiHandle<XiResVariableContextImp>& running);
};

// The MasterWindow statement: the same, for master window definitions.
class XiCvActionMasterWindowImp : public XiCvActionWindowImp {
    XI_TYPE_KIND(XiCvActionMasterWindowImp, XiCvActionWindowImp)

public:
    XiCvActionMasterWindowImp(XiResourceImp& reader, const XiResVariableContext& context)
        : XiCvActionWindowImp(reader, context) {}
    XiCvActionMasterWindowImp() = default;
    explicit XiCvActionMasterWindowImp(const XiString& windowName) : XiCvActionWindowImp(windowName) {}
    XiCvActionMasterWindowImp(const XiCvActionMasterWindowImp& other) = default;

    void Clone(XiHandle<XiResActionImp>& out) const override;
    void FindDefinition(XiResource& out) override;
    void CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                      XiResourceImp& definition) override;

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The Detail statement: opens a detail of the master window it runs in,
// from a master or a plain window definition, found in the main project
// or else in the application's second project.
class XiCvActionDetailImp : public XiCvActionWindowImp {
    XI_TYPE_KIND(XiCvActionDetailImp, XiCvActionWindowImp)

public:
    XiCvActionDetailImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionDetailImp(const XiCvActionDetailImp& other) = default;

    // The base's binding, then the check that it runs in a master window (3031).
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
    void FindDefinition(XiResource& out) override;
    void CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                      XiResourceImp& definition) override;

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    XiResErrorReference sourceReference_; // where the statement stands
};

// The registration of the window statements, with those of the handle and
// size families after them, in ascending code order.
[[nodiscard]] bool RegisterWindowStatements();
