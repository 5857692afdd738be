#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/object.h"
#include "xin/dialogs.h"
#include "xin/event.h"

class XiDbDatabaseImp;
class XiMenuImp;
class XiWindowImp;

// The states of the test controller.
enum XiCvTestState : int32_t {
    kXiTestIdle = 0,
    kXiTestRecording = 1,
    kXiTestPaused = 2,
    kXiTestPlayingBack = 3,
};

// What the runtime's lower layers ask of the test controller: its state, the
// standard dialogs while it records or plays back, the events it records,
// the menu bars it keeps in step and the databases it keeps its tables in.
// The controller itself lives above the runtime windows and the database
// statements it needs; it registers its maker here (SetTestControllerMaker).
// Without a maker the application gets this form, which stays idle: it
// shows every dialog, records nothing and holds no table.
//
// Made by the application on first use (XiCvApplication::GetTestController)
// and kept until a database resolve touches one of its tables. GUI thread only.
class XiCvTestControllerBase : public XiImp {
    XI_TYPE_OWN(XiCvTestControllerBase)

public:
    XiCvTestControllerBase() = default;
    ~XiCvTestControllerBase() override = default;

    virtual int32_t GetState() const { return kXiTestIdle; }

    // The recording forms show the dialog and answer what it answered; the
    // derived controller also keeps the request and the answer. Texts are
    // already formatted.
    virtual int32_t RecordAsk(const char* button1, const char* button2, const char* button3,
                              const char* text);
    virtual void RecordWarning(const char* text);
    virtual void RecordNote(const char* text);
    virtual int32_t RecordChooseFile(XinFileSpec* file, const char* title, int16_t save);
    virtual int32_t RecordChooseFolder(const char* title, XinFileSpec* file);
    virtual char* RecordPromptString(const char* message, char* buffer, int32_t size);
    virtual bool RecordChooseColor(XiColor initial, XiColor* chosen);

    // The playback forms answer the recorded answer without showing
    // anything; here every dialog answers as cancelled.
    virtual int32_t PlayAsk(const char* button1, const char* button2, const char* button3, const char* text);
    virtual void PlayWarning(const char* text);
    virtual void PlayNote(const char* text);
    virtual int32_t PlayChooseFile(XinFileSpec* file, const char* title, int16_t save);
    virtual int32_t PlayChooseFolder(const char* title, XinFileSpec* file);
    virtual char* PlayPromptString(const char* message, char* buffer, int32_t size);
    virtual bool PlayChooseColor(XiColor initial, XiColor* chosen);

    // One event of a window (the main frame's native window for the task
    // window's events) while the application is in test mode.
    virtual void RecordEvent(XinWindow* window, const XinEvent& event) {
        (void)window;
        (void)event;
    }
    // A window that runs its own loop asks playback to go on inside it.
    virtual void PlayEvents(const XiHandle<XiWindowImp>& window) { (void)window; }
    // Sets the recording commands of a menu bar given to the window (empty:
    // the main frame) by the state.
    virtual void UpdateMenuCommands(const XiHandle<XiWindowImp>& window, XiMenuImp& menuBar) {
        (void)window;
        (void)menuBar;
    }
    // Whether one of the database's tables is a table the controller writes.
    virtual bool HoldsTestTable(const XiDbDatabaseImp& database) const {
        (void)database;
        return false;
    }
};

using XiCvTestController = XiHandle<XiCvTestControllerBase>;

// Makes the application's test controller; installed by the test recorder's
// registration. Answers the maker it replaces (null: the idle form).
using XiCvTestControllerMaker = void (*)(XiCvTestController& out);
XiCvTestControllerMaker SetTestControllerMaker(XiCvTestControllerMaker maker);
XiCvTestControllerMaker GetTestControllerMaker();
