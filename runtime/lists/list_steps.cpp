// The steps that the files of the list kinds share.
#include "runtime/lists/list_steps.h"
#include "db/core/database.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"

// Helpers that keep no state and do not call each other: they read list definitions and integers,
// start a transaction and match expressions against changes.
void XiCvReadListProperties(XiCvListImp& list, XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiHandle<XiResInterfaceImp> owner(interface);
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!list.ReadProperty(node, XiHandleBase(), owner))
                node.ReportUnknownProperty();
}

// Only kXiKindInteger goes through GetInteger; any other kind, or a missing property, goes through
// GetLong, as do the values the saved list state writes.
int32_t XiCvIntegerOf(XiResourceImp& reader) {
    const XiResNode& node = reader.GetCurrent();
    if (node.IsSet() && node->GetProperty().IsSet() && node->GetProperty()->GetKind() == kXiKindInteger)
        return reader.GetInteger();
    return reader.GetLong();
}

// Callers need the result: only true means that a transaction was started and has to be ended.
bool XiCvBeginListTransaction(XiDbDatabaseImp* database) {
    if (!database)
        return false;
    if (database->BeginTransaction(true))
        return true;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(database->GetErrorReceiver());
    return false;
}

bool XiCvRefersToAny(const ActionExpression& expression, const XiHandleArray& changes,
                     XiCvContextImp& context) {
    if (expression.Bound.IsEmpty())
        return false;
    for (int32_t i = 0; i < changes.GetCount(); ++i) {
        // The array may hold items of other kinds, so the type test must come before the cast. The
        // first match ends the search.
        XiImp* item = changes.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
            context.ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)),
                                 expression.Bound, XiHandleBase()))
            return true;
    }
    return false;
}
