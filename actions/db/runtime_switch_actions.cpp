/*
 * Supplies three pieces that the script runtime plugs into registries: an integrity process that
 * shows a progress window, an action that sets the debug flag of databases, and an action that
 * turns a text domain into a numeric one. The two register functions enter the creators, which
 * later build the objects from a resource reader. Each action reads its settings in its
 * constructor and does its work in Execute, which answers kXiExecuteGoOn on every path, so a
 * failure does not show in the status.
 */
#include "actions/db/runtime_switch_actions.h"

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/rules/integrity/integrity_rules.h"
#include "runtime/app/context.h"
#include "runtime/app/service_hooks.h"
#include "script/model/action_factory.h"
#include "script/model/script_messages.h"

namespace {

constexpr XiResKeywordId kCodeDomainStringAsNumber = 3092;
constexpr XiResKeywordId kCodeDatabaseDebug = 3370;

enum : XiResKeywordId {
    kKwDomainName = 2039,
    kKwFill = 3093,
};

constexpr int32_t kErrRun = 106;
// The digit zero.
constexpr int32_t kDefaultFill = 48;

} // namespace

// --- The integrity process -----------------------------------------------------------------

void XiCvIntegrityProcessImp::CreateProgress(XiDbProgressBar& out) {
    // The out handle is emptied first, so the caller gets no progress bar when the hook is unset,
    // makes nothing or makes an object of another kind.
    out.Reset();
    XiHandleBase made;
    if (GetServiceHooks().makeProgressBar)
        GetServiceHooks().makeProgressBar(made, GetMaster().GetProgressText());
    if (made.IsSet() && made.Get()->IsKindOf(XiDbProgressBarImp::StaticTypeId()))
        out = XiDbProgressBar(static_cast<XiDbProgressBarImp*>(made.Get()));
}

XiDbIntegrityCheckImp* XiCvIntegrityProcessImp::Create(XiResourceImp& reader, const XiDbTable& table,
                                                       const XiHandle<XiExprContextImp>& context) {
    return new XiCvIntegrityProcessImp(reader, table, context);
}

void RegisterRuntimeIntegrityProcess() {
    RegisterIntegrityKind(kXiKwRuleProcess, XiCvIntegrityProcessImp::Create);
}

// --- DatabaseDebug -------------------------------------------------------------------------

XiCvActionDatabaseDebugImp::XiCvActionDatabaseDebugImp(XiResourceImp& reader)
    : debug(reader.GetBoolean() ? 1 : 0) {}

ExecuteStatus XiCvActionDatabaseDebugImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (context.IsEmpty() || !context->IsKindOf(XiCvContextImp::StaticTypeId()))
        return kXiExecuteGoOn;
    // The kind check above makes this cast valid. The walk begins with the running context itself
    // and ends when FindContextAbove answers null.
    for (const XiCvContextImp* scope = static_cast<XiCvContextImp*>(context.Get()); scope;
         scope = FindContextAbove(scope))
        for (int32_t i = scope->GetDatabaseCount() - 1; i >= 0; --i)
            scope->DatabaseAt(i)->SetDebug(debug != 0);
    return kXiExecuteGoOn;
}

// --- DomainStringAsNumber ------------------------------------------------------------------

XiCvActionDomainStringAsNumberImp::XiCvActionDomainStringAsNumberImp(XiResourceImp& reader) {
    // Taken before the properties are read, since reading them moves the reader on.
    reader.MakeErrorReference(errorReference);
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        return dbaction::ReadArgument(reader, id, {{kKwDomainName, &domainName}, {kKwFill, &fill}});
    });
}

void XiCvActionDomainStringAsNumberImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&domainName, &fill});
}

ExecuteStatus XiCvActionDomainStringAsNumberImp::Execute(const XiResVariableContext& context,
                                                         const XiValue&) {
    int32_t fillCode = kDefaultFill;
    // An absent, unevaluable or empty fill leaves 48. A text of "*-" gives 42, the code of its
    // first character.
    if (!fill.IsEmpty() && fill.IsEvaluable()) {
        const XiString text = dbaction::TextOf(fill, context);
        // A character above 127 reads as a negative number: no fill.
        if (!text.IsEmpty())
            fillCode = static_cast<int8_t>(text[0]);
    }
    const XiString name = dbaction::TextOf(domainName, context);
    if (name.IsEmpty())
        return kXiExecuteGoOn;
    XiDbDomain domain;
    FindDomainOf(domain, context.Get(), name, nullptr);
    if (domain.IsEmpty()) {
        XiString message;
        LookupString(message, kXiMsgUnknownType, name);
        // The error goes to the reference alone: the action still answers go on, and without a
        // reference nothing is reported.
        if (errorReference.IsSet())
            errorReference->Report(kErrRun, message);
        return kXiExecuteGoOn;
    }
    domain->ConvertToNumber(fillCode);
    return kXiExecuteGoOn;
}

// --- Registration ----------------------------------------------------------------------------

bool RegisterRuntimeSwitchActions() {
    bool all = RegisterAction(kCodeDomainStringAsNumber,
                              dbaction::CreateFromNode<XiCvActionDomainStringAsNumberImp>);
    // The call stands left of && so that this action is registered even when the first code was
    // taken.
    all = RegisterAction(kCodeDatabaseDebug, dbaction::CreateFromNode<XiCvActionDatabaseDebugImp>) && all;
    return all;
}
