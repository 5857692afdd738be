/*
 * Acts on the messages the server sent unasked. HandleServerRequests empties the session's queue
 * and goes through the top-level properties of a message, one tag at a time. A row notice goes to
 * HandleRowNotice, which finds the open table, builds rows with RowOf and gives the table a change
 * entry. The other effects go through ServerRequestEffects, with a default where an operation is
 * unset. Its context is a plain pointer, so it must stay valid for the whole call.
 */
#include "host/server/server_requests.h"

#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "host/server/client_socket.h"
#include "host/server/socket_thread.h"
#include "runtime/app/context.h"
#include "script/model/variable_context.h"
#include "xi/classes/window.h"
#include "xi/lib/after_event.h"
#include "xin/app.h"
#include "xin/dialogs.h"

namespace {

// A row of the table's layout with the values in field order; values
// beyond the table's fields are not assigned, fields beyond the values
// keep what a new row of the table has.
XiDbRow RowOf(XiDbTableImp& table, const XiResNodeImp* values) {
    XiDbRow row(new XiDbRowImp(table));
    const XiExprContext context(new XiResVariableContextImp());
    int32_t position = 0;
    for (int32_t i = 0; i < values->GetChildCount(); ++i) {
        const XiResNodeImp* value = values->ChildAt(i);
        // The position moves on value properties alone: children value, other, value fill columns
        // 0 and 1, not 0 and 2.
        if (value->GetKeywordId() != kServerTagCapabilityValue)
            continue;
        XiDbColumnImp* column = row->ColumnAtOrNull(position++);
        if (!column)
            break;
        // An expression is evaluated against the fresh context made above, while a constant is
        // assigned directly. A constant that is not set changes nothing, but its column has been
        // counted, so later values stay in line.
        if (value->GetKind() == kXiKindExpression)
            (void)column->SetFromExpression(value->GetExpression(), context); // a failed one keeps the column
        else if (value->GetValue().IsSet())
            XiValue(column->GetValue()).AssignValue(value->GetValue());
    }
    return row;
}

void HandleRowNotice(const XiResNodeImp* notice, const XiExprContextImp* context) {
    const int32_t tag = notice->GetKeywordId();
    XiDbDatabaseImp* database = nullptr;
    XiHandle<XiDbTableImp> table;
    XiDbRow row, after;
    // Names are resolved as they are read, so the order inside the notice matters: database, then
    // table, then rows. A row that comes before its table's name is dropped, because there is no
    // layout yet to build it from.
    for (int32_t i = 0; i < notice->GetChildCount(); ++i) {
        const XiResNodeImp* property = notice->ChildAt(i);
        XiString name;
        switch (property->GetKeywordId()) {
        case kServerTagDatabaseName:
            if (GetMessageText(property, name))
                database = FindDatabaseOf(context, name);
            break;
        case kServerTagTableName:
            // Because of the reset, a table name that is not found leaves no table, rather than
            // the one of an earlier name.
            table.Reset();
            if (database && GetMessageText(property, name))
                database->FindTable(table, name);
            break;
        case kServerTagRow:
            if (table.IsSet() && property->GetKind() == kXiKindComposite)
                row = RowOf(*table, property);
            break;
        case kServerTagRowAfter:
            if (table.IsSet() && property->GetKind() == kXiKindComposite)
                after = RowOf(*table, property);
            break;
        default:
            break;
        }
    }
    if (table.IsEmpty())
        return;
    switch (tag) {
    case kServerTagRowInserted:
        // The entry takes the row before the change, then the row after it: an insert has no
        // before and a delete no after. Without its row the notice is dropped.
        if (row.IsSet())
            table->NotifyChange(
                XiDbChangeEntry(kXiDbChangeInsert, table, nullptr, row.Get(), XiHandleBase()));
        return;
    case kServerTagRowDeleted:
        if (row.IsSet())
            table->NotifyChange(
                XiDbChangeEntry(kXiDbChangeDelete, table, row.Get(), nullptr, XiHandleBase()));
        return;
    case kServerTagRowUpdated:
        // Either row may be null here, when the notice did not carry it; the entry is sent all the
        // same.
        table->NotifyChange(
            XiDbChangeEntry(kXiDbChangeUpdate, table, row.Get(), after.Get(), XiHandleBase()));
        return;
    // Of the four tags the caller lets through, kServerTagAllRowsDeleted is the one that ends
    // here. It is told as a change of the whole table, without rows.
    default:
        table->NotifyChange(XiDbChangeEntry(kXiDbChangeTable, table, nullptr, nullptr, XiHandleBase()));
        return;
    }
}

void NotifyEveryWindow() {
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        window->OnServerNotify();
}

} // namespace

void HandleServerRequests(CXINSocketThread& session, const ServerRequestEffects& effects) {
    // The queue is asked again after each message, so one that is queued during the handling is
    // still taken in this run.
    for (XiNetworkResource message = session.TakeDeferred(); message.IsSet();
         message = session.TakeDeferred()) {
        // Kept per message: two kServerTagAskAnswer properties in one message give one answer,
        // while two messages give two.
        bool answerAsked = false;
        const XiResNode& root = message->GetRoot();
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            const XiResNodeImp* property = root->ChildAt(i);
            switch (property->GetKeywordId()) {
            case kServerTagRowInserted:
            case kServerTagRowDeleted:
            case kServerTagRowUpdated:
            case kServerTagAllRowsDeleted:
                if (property->GetKind() == kXiKindComposite)
                    HandleRowNotice(property, effects.context);
                break;
            case kServerTagDatabaseChange:
                if (effects.notifyWindows)
                    effects.notifyWindows();
                else
                    NotifyEveryWindow();
                break;
            case kServerTagShowAndQuit: {
                XiString text;
                GetMessageText(property, text);
                if (effects.markClosing)
                    effects.markClosing();
                if (effects.showAndQuit) {
                    effects.showAndQuit(text);
                } else {
                    // The text is an argument and not the format, so a percent sign in it is shown
                    // as it stands.
                    XinDialogNote("%s", text.c_str());
                    XinAppQuit();
                }
                break;
            }
            case kServerTagAskAnswer:
                // Taking the message made its sequence the reply-to of this send.
                if (!answerAsked) {
                    XiResNode answer = NewMessageRoot();
                    answer->AddChild(NewMessageProperty(kServerTagAnswerAsked, kXiKindNone), kXiLinkParent);
                    session.Send(answer);
                }
                answerAsked = true;
                break;
            default:
                break;
            }
        }
    }
    // This runs even when the queue held nothing.
    if (effects.afterUpdate)
        effects.afterUpdate();
    else
        XiAfterEventUpdate();
}
