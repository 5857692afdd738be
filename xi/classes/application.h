#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/event_records.h"
#include "xin/dialogs.h"
#include "xin/event.h"
#include "xin/services/app_setup.h"

class XiInterfaceImp;
class XiWindowImp;
struct XiEvent;

// XIN error of the start-up font fitting: no font of an acceptable size
// meets the requested task area (severity 0).
constexpr int32_t kXiErrFontFitting = 18099;
// The menu command that quits the application.
constexpr int32_t kXiCommandQuit = 32009;

// The one application object of the XI class layer: the standard dialogs,
// the handler of the task window's native events (the main frame's XIN
// window), the start-up step that fits the default font to a requested
// task area, and the quit path. Every interface event is previewed by it.
//
// The runtime application derives from it and overrides most operations;
// every operation is virtual, in a fixed order, so that derived classes add
// theirs after these. The constructor makes the object reachable through
// Get until it is destroyed. GUI thread only.
class XiApplication {
public:
    // Copies the system's 3-D colours and scroll-bar sizes into the XI
    // preferences and makes Arial 9 the XI default font.
    XiApplication();
    virtual ~XiApplication();
    XiApplication(const XiApplication&) = delete;
    XiApplication& operator=(const XiApplication&) = delete;

    // The application object; null before construction and after destruction.
    static XiApplication* Get() noexcept;
    // Tells every window of the global list that the data changed.
    static void NotifyWindowsOfDataChange();

    // The application's name; empty in the base.
    virtual XiString GetName(int32_t kind);
    // How labels show the inner id of a control: 0 "id) text", 1
    // "text (id)", anything else not at all (2 after construction).
    int32_t GetIdDisplay() const noexcept { return idDisplay_; }
    void SetIdDisplay(int32_t display) noexcept { idDisplay_ = display; }
    // The message dialogs: the text is formatted with printf rules into a
    // buffer of 3,204 bytes (a longer text is cut at 3,203 characters) and
    // shown by the native layer. Ask answers the button pressed, 0 to 2.
    virtual int32_t Ask(const char* button1, const char* button2, const char* button3, const char* format,
                        ...) __attribute__((format(printf, 5, 6)));
    virtual void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The native file dialog over the record: 0 when a file was chosen, 1
    // cancelled, 2 without a record.
    virtual int32_t ChooseFile(XinFileSpec* file, const char* title, int16_t save);
    // The native folder browser: 0 when one was chosen, 1 cancelled.
    virtual int32_t ChooseFolder(const char* title, XinFileSpec* file);
    virtual void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The prompt dialog; buffer holds the default and receives the answer
    // (at most size - 1 characters). Null when cancelled.
    virtual char* PromptString(const char* message, char* buffer, int32_t size);
    // The colour dialog; true with *chosen set when a colour was chosen.
    virtual bool ChooseColor(XiColor initial, XiColor* chosen);

    // Task-window events.
    // A menu command: the quit command quits once every window agreed to close.
    virtual void OnEvent(XiCommandEvent& command);
    // The task window's start: the XI library's initialisation and the font
    // fitting; true lets the start go on.
    virtual bool OnStartup();
    // The task window's destruction: the XI library's shutdown.
    virtual void Shutdown();
    virtual void OnFocus(bool gained);
    virtual void OnSize(XiSizeEvent& size);
    virtual void OnMove(XiMoveEvent& move);
    // True lets the key go on to the XI layer.
    virtual bool OnChar(XiKeyEvent& key);
    virtual void OnPaint(XiRectEvent& rect);
    // The main frame saves its bar state, then every window is asked to
    // close; true when all agreed.
    virtual bool CloseAllWindows();
    // Asked by the task window's close event (the window manager's close of
    // the main frame): true lets the task window be destroyed. Here every
    // window is asked to close; the runtime adds its close action and the
    // save question.
    virtual bool CanQuit() { return CloseAllWindows(); }
    virtual void OnTimer(XiTimerEvent& timer);
    // The connection to the application server ended.
    virtual void OnServerDisconnected();
    // Notifications of the application server wait.
    virtual void OnServerNotification();
    // Called before every interface event and every task-window event; the
    // preview cannot stop the event.
    virtual void PreviewEvent(const XiHandle<XiWindowImp>& window, XiEvent& event);
    virtual void PreviewTaskEvent(XinWindow* window, XinEvent& event);
    // The task window's private message that other parts of the runtime post.
    virtual void AfterEvent();

    // Fills the native layer's start-up record: a copy of the main
    // interface's title (owned here until OnStartup), text as the second
    // text, the interface's rectangle and its minimised and maximised words,
    // the two flags and the task-window handler. When the record holds a
    // start argument, the first one is the program's path and gives the
    // program's directory (up to its last '/', '\\' or ':').
    void FillSetup(XinAppSetup& setup, const char* text, XiInterfaceImp& main, bool flag);
    // The requested task area in form units (1/8 of a character cell); 0 asks nothing.
    void SetHeightUnits(int32_t units) noexcept { heightUnits_ = units; }
    void SetWidthUnits(int32_t units) noexcept { widthUnits_ = units; }
    int32_t GetHeightUnits() const noexcept { return heightUnits_; }
    int32_t GetWidthUnits() const noexcept { return widthUnits_; }
    void SetAppFlag(bool flag) noexcept { appFlag_ = flag; }
    bool GetAppFlag() const noexcept { return appFlag_; }
    // Copied into the start-up record by FillSetup.
    void SetSetupFlag(bool flag) noexcept { setupFlag_ = flag; }
    // While set, the task-window events the application handled also go to
    // the XI layer, and menu commands go only to it.
    void SetPassToXi(bool pass) noexcept { passToXi_ = pass; }
    bool GetPassToXi() const noexcept { return passToXi_; }
    // The first flag byte (true from construction).
    void SetFlag(bool flag) noexcept { flag_ = flag; }
    bool GetFlag() const noexcept { return flag_; }
    const XiString& GetProgramPath() const noexcept { return programPath_; }
    const XiString& GetProgramDirectory() const noexcept { return programDirectory_; }
    // The fitted default font's size over the default font's size before
    // fitting; 1.0 until OnStartup fitted a font.
    double GetFontScale() const noexcept { return fontScale_; }
    // Replaces the factor (for a run whose fonts were fitted elsewhere).
    void SetFontScale(double scale) noexcept { fontScale_ = scale; }
    // The title copy FillSetup keeps; null once OnStartup freed it.
    const char* GetSetupTitle() const noexcept { return setupTitle_; }

    // Options that the application definition sets: three flags, two
    // numbers and a mode; this layer only keeps them.
    struct Options {
        bool flag1 = false;
        bool flag2 = false;
        bool flag3 = false;
        int32_t number1 = 0;
        int32_t number2 = 0;
        int32_t mode = 0;
    };
    Options& GetOptions() noexcept { return options_; }
    const Options& GetOptions() const noexcept { return options_; }

private:
    // Fits the default font to the requested task area (OnStartup).
    void FitDefaultFont();

    bool passToXi_ = false;
    int32_t idDisplay_ = 2; // see GetIdDisplay
    bool flag_ = true;
    XiString programDirectory_;
    XiString programPath_;
    char* setupTitle_ = nullptr; // XIN memory; handed to the start-up record
    int32_t heightUnits_ = 0;
    int32_t widthUnits_ = 0;
    double fontScale_ = 1.0;
    bool setupFlag_ = false;
    bool appFlag_ = true;
    Options options_;
};

// The task window's XIN handler: the application previews the event, then
// its operation for the event type runs; the rest goes to the XI layer.
void XiTaskEventHandler(XinWindow* window, XinEvent* event);
