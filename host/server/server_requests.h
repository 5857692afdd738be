#pragma once

#include <functional>

#include "core/string.h"

class CXINSocketThread;
class XiExprContextImp;

// What handling the server's own messages does beyond the row notices;
// the concrete application fills it. Unset operations take the defaults.
struct ServerRequestEffects {
    // Where the databases of row notices are found (with its parents).
    const XiExprContextImp* context = nullptr;
    // The server ends this client: set before the text shows, so that the
    // end of the connection that follows shows nothing more.
    std::function<void()> markClosing;
    // Shows the server's closing text and quits; default the native note
    // ("%s") and the native quit.
    std::function<void(const XiString& text)> showAndQuit;
    // Tells every open window in list order; default each window's
    // OnServerNotify.
    std::function<void()> notifyWindows;
    // Runs once after the queue is empty; default the object library's
    // after-event update.
    std::function<void()> afterUpdate;
};

// Takes the messages the server sent on its own out of the session's queue,
// oldest first, and acts on each top-level property: row notices (4537
// insert, 4538 delete, 4539 update, 4570 all rows deleted) reach the clients
// of the named table of an open database, and nothing is written; 4573
// tells the windows; 4575 shows its text and quits; a message holding 4712
// is answered with one 4563 that names it. Other tags, and notices for
// databases or tables not open here, are passed over. GUI thread only.
void HandleServerRequests(CXINSocketThread& session, const ServerRequestEffects& effects);
