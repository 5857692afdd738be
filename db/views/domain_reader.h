#pragma once

#include "core/expr/expr_node.h"
#include "db/core/domain.h"

class XiDbDatabaseImp;
class XiResourceImp;

// Reads a domain definition at the reader's current composite into a new
// domain (a String domain until 2012 says otherwise). A String domain
// without a length reports 682 and a VarString domain with one 687; the
// domain is built either way. Unknown properties are reported (618).
void XiDbReadDomainDefinition(XiDbDomain& out, XiResourceImp& reader, XiDbDatabaseImp& database,
                              const XiHandle<XiExprContextImp>& context);

// Reads a validation property at the reader into the domain's rules; false
// when the property is no validation rule. Installed by the rule layer; until
// then every such property is reported as unknown.
using XiDbDomainRuleReader = bool (*)(XiDbDomainImp& domain, XiResourceImp& reader);
void XiDbSetDomainRuleReader(XiDbDomainRuleReader reader);

// Installs the readers of this layer into the database core (the domain
// reader); the program's registration calls it once at start-up.
void XiDbInstallViewReaders();
