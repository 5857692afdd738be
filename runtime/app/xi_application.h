#pragma once

// The class layer's application, for the runtime. The XI library declares
// its numbered-error call under the name that the core gives its handle of
// error receivers (XiError), so the two cannot meet in one file; while the
// class layer's header is read here, the call is declared under another
// name. The runtime never raises the library's errors itself.
#define XiError XiLibraryRaisedError
#include "xi/classes/application.h"
#include "xi/classes/event_records.h"
#undef XiError
