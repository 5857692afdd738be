#pragma once

#include <cstdint>

#include "core/error.h"
#include "db/rules/integrity/integrity_process.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// The runtime's integrity process (rule kind 2127): the database layer's
// process, shown in a progress window titled with its process table's text
// each time it runs for a changed record.
class XiCvIntegrityProcessImp : public XiDbIntegrityProcessImp {
    XI_TYPE_KIND(XiCvIntegrityProcessImp, XiDbIntegrityProcessImp)

public:
    using XiDbIntegrityProcessImp::XiDbIntegrityProcessImp;

    // The runtime's progress window; empty when the runtime shows none.
    void CreateProgress(XiDbProgressBar& out) override;

    // The creator of the integrity registry.
    static XiDbIntegrityCheckImp* Create(XiResourceImp& reader, const XiDbTable& table,
                                         const XiHandle<XiExprContextImp>& context);
};

// DatabaseDebug (3370): the debug flag of every database of the running
// context and of each context above it takes the node's Boolean value. No
// result; nothing outside an execution context. Answers IsKindOf for its
// own kind only.
class XiCvActionDatabaseDebugImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDatabaseDebugImp)

public:
    explicit XiCvActionDatabaseDebugImp(XiResourceImp& reader);
    XiCvActionDatabaseDebugImp(const XiCvActionDatabaseDebugImp& other) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseDebugImp>(*this); }

    uint8_t debug = 0;
};

// DomainStringAsNumber (3092): the named text domain (2039, "database.domain"
// accepted) becomes a LongInt domain shown with fill characters (3093, the
// first character of its text; the digit zero by default). No domain of the
// name: 106/646 to the error reference. No result. Answers IsKindOf for its
// own kind only.
class XiCvActionDomainStringAsNumberImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDomainStringAsNumberImp)

public:
    explicit XiCvActionDomainStringAsNumberImp(XiResourceImp& reader);
    XiCvActionDomainStringAsNumberImp(const XiCvActionDomainStringAsNumberImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDomainStringAsNumberImp>(*this); }

    ActionExpression domainName;
    ActionExpression fill;
    XiError errorReference; // reports after the definition's position
};

// Registers 3092 and 3370; false when a code was taken.
[[nodiscard]] bool RegisterRuntimeSwitchActions();
// Registers the integrity process kind 2127 (after the database layer's kinds).
void RegisterRuntimeIntegrityProcess();
