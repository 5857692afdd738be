#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "script/model/action_expression.h"

class XiCvContextImp;
class XiCvInterfaceImp;
class XiCvListImp;
class XiDbDatabaseImp;

// Small steps that the files of the list kinds share: reading a list's
// definition and a layout node's children, a transaction for a list's
// work, and whether an expression follows a change. GUI thread only.

// Each property of the definition node goes through the list's
// ReadProperty (a list kind's own, when it is the one being made); one
// nobody takes is reported on the node.
void XiCvReadListProperties(XiCvListImp& list, XiResourceImp& node, XiCvInterfaceImp* interface);

// Calls read with a reader of its own on each child of the reader's current
// node; their errors go where the reader's go.
template <class Read> void XiCvEachChildProperty(XiResourceImp& reader, Read read) {
    XiError errors;
    reader.MakeErrorReference(errors);
    const XiResNode node = reader.GetCurrent();
    for (int32_t i = 0; node.IsSet() && i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        XiResourceImp property(child, errors);
        read(property);
    }
}

// An integer property, whichever of the two integer kinds it has.
int32_t XiCvIntegerOf(XiResourceImp& reader);

// A transaction on the database for a list's work; one that does not start
// has the database's errors shown and the work goes on without it (false).
// False without a database.
bool XiCvBeginListTransaction(XiDbDatabaseImp* database);

// Whether the bound expression refers to one of the changed expression
// contexts (the changes' other items are passed over); false unbound.
bool XiCvRefersToAny(const ActionExpression& expression, const XiHandleArray& changes,
                     XiCvContextImp& context);
