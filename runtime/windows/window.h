#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/key_handler.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/rules.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/classes/print_layout.h"
#include "xi/classes/window.h"
#include "xi/controls/res_window.h"

struct XiEvent;

// Keyword ids of a window definition that the runtime window reads itself.
constexpr XiResKeywordId kXiKwWindowTypeProperty = 1573;
constexpr XiResKeywordId kXiKwMenuBarName = 3011;
constexpr XiResKeywordId kXiKwNoMenuBar = 3012;
constexpr XiResKeywordId kXiKwEnableRule = 3013;
constexpr XiResKeywordId kXiKwDisableRule = 3014;
constexpr XiResKeywordId kXiKwWindowMenuAction = 3015;
constexpr XiResKeywordId kXiKwMenuTextRule = 3006;
constexpr XiResKeywordId kXiKwMenuCommand = 3003;
constexpr XiResKeywordId kXiKwMenuText = 3000;
constexpr XiResKeywordId kXiKwMenuSecondText = 3597;
constexpr XiResKeywordId kXiKwPlaceAtOwnerFocus = 3209;
constexpr XiResKeywordId kXiKwResizeActions = 3670;
constexpr XiResKeywordId kXiKwKeyHandler = 3732;
constexpr XiResKeywordId kXiKwMoveActions = 3735;
constexpr XiResKeywordId kXiKwUserEventHandler = 3852;
constexpr XiResKeywordId kXiKwUserEventId = 3579;
constexpr XiResKeywordId kXiKwUserEventText = 3851;
// The definition kind of menu bars.
constexpr XiResKeywordId kXiKindMenuBar = 3010;
// Messages of the window reader.
constexpr XiStringId kXiMsgNoMenuBarHere = 3125;
constexpr XiStringId kXiMsgNoMenuBarMade = 3097;
// The window type that never has a menu bar.
constexpr int32_t kXiWindowTypeWithoutMenuBar = 5;

// One user-event handler of a window: the event id, the variable that
// receives the event's text and the actions. Owned by its window.
struct XiCvUserEventHandler {
    int32_t id = 0;
    ActionExpression text;
    XiResAction actions;
};

// The window that a project's window definition becomes at run time. It
// owns one runtime interface (its controls, its context and the window-level
// groups) and adds what belongs to the frame: the menu bar with its command
// actions and rules, key and user-event handlers, resize and move actions,
// the owner window it was opened from, the close question and the actions
// that run in the owner when the window goes away.
//
// Every operation that runs actions holds a counted handle to the window
// for its whole run: the actions may close and release it.
//
// GUI thread only.
class XiCvWindowImp : public XiResWindowImp {
    XI_TYPE_KIND(XiCvWindowImp, XiResWindowImp)

public:
    // Builds the window from its definition (the reader stands on it; null
    // reads nothing): a new interface with the opener, then every property.
    XiCvWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner, const XiString& name,
                  const XiResAction& opener, const XiResAction& closeReturnActions);
    // Over a given interface; nothing is read.
    explicit XiCvWindowImp(const XiHandle<XiCvInterfaceImp>& interface);
    // A new interface without opener, or with the opener.
    XiCvWindowImp();
    explicit XiCvWindowImp(const XiResAction& opener);
    ~XiCvWindowImp() override;

    // Keeps the force flag, then closes as every window does.
    bool Close(bool force) override;
    // The controls first; with force yes; then, when the focus moves to the
    // interface, the interface's close actions decide; otherwise the user is
    // asked "Yes"/"No" with the application's close confirmation.
    bool CanClose(bool force) override;
    // The creation event: binds the rules, actions, handlers and controls,
    // refreshes, and closes the window again when binding reported errors.
    void OnOpen() override;
    // Runs the close-return actions in the owner's context unless closed
    // with force, releases the context's variables, then the base.
    void OnDestroy() override;
    // The focus control's hook, then the popup menu, the menu bar and the
    // application.
    void OnCommand(XiCommandEvent& command) override;
    // The key handlers first, then the base; false when taken.
    bool OnWindowKey(XiKeyEvent& key) override;
    void OnSize(XiSizeEvent& size) override;
    void OnMove(XiMoveEvent& move) override;
    void OnEvent49() override;
    // The window's data shown anew: the interface refreshes (its groups and
    // title) and passes the refresh to every control.
    void Refresh() override;
    void PropagateToControls() { Refresh(); }
    // Passed to the interface, which passes it to every control.
    void NotifyDataChanged() override;
    // After the native events that may change what is pending, the
    // application carries out its pending requests.
    void OnRawEvent(XiEvent& event) override;
    void OnPositionChanged(bool flag) override;

    // Creates and shows the native frame, with the menu bar; false when the
    // window could not be opened (also when its opening closed it again).
    using XiWindowImp::Show;
    // The window gets no menu bar, as window definition property 3012 asks.
    void SetNoMenuBar() noexcept { noMenuBar_ = 1; }
    [[nodiscard]] virtual bool Show();
    [[nodiscard]] bool Open() { return Show(); }
    // The menu bar's own refresh, then every change rule, in order.
    virtual void RefreshMenus();
    // One property of the window definition; false when nobody took it.
    virtual bool ReadProperty(XiResourceImp& reader);

    // The window's context: every action of the window runs in it.
    const XiCvContext& GetContext() const;
    XiCvInterfaceImp& GetCvInterface() const;
    // Gives the window the application's menu bar when it has neither its
    // own nor the mark that it has none.
    void EnsureMenuBar();
    // Type 4, or type 0 or 1 without a frame kind.
    bool CanHaveMenuBar() const;
    // The popup menu shown over the window takes the next command.
    void SetPopupMenu(const XiHandle<XiCvMenuImp>& menu);
    // Offers the event to the user-event handlers in order; true when one
    // took it.
    bool PostUserEvent(int32_t id, const XiString& text);
    // Offers the key to the key handlers in order; true when one took it.
    bool OfferKeyToHandlers(const XiKeyEvent& key);
    // The application's context-menu key asks the focus control (the
    // interface when the focus is on it) for its context menu; true when
    // one was offered.
    bool OfferContextMenuKey(const XiKeyEvent& key);

    const XiHandle<XiCvMenuImp>& GetMenuBar() const noexcept { return menuBar_; }
    bool HasNoMenuBar() const noexcept { return noMenuBar_ != 0; }
    bool HasOwnMenuBar() const noexcept { return ownMenuBar_ != 0; }
    bool IsCloseForced() const noexcept { return closeForced_ != 0; }
    const XiHandle<XiWindowImp>& GetOwner() const noexcept { return owner_; }
    int32_t GetChangeRuleCount() const noexcept { return changeRules_.GetCount(); }
    // REQUIRES: 0 <= index < GetChangeRuleCount().
    XiCvChangeImp* GetChangeRuleAt(int32_t index) const {
        assert(index >= 0 && index < GetChangeRuleCount());
        return changeRules_.AtAs<XiCvChangeImp>(index);
    }
    int32_t GetMenuActionCount() const noexcept { return menuActions_.GetCount(); }
    int32_t GetKeyHandlerCount() const noexcept { return keyHandlers_.GetCount(); }
    XiCvKeyHandler* GetKeyHandlerAt(int32_t index) const {
        assert(index >= 0 && index < GetKeyHandlerCount());
        return static_cast<XiCvKeyHandler*>(keyHandlers_.At(index));
    }
    int32_t GetUserEventHandlerCount() const noexcept { return userEventHandlers_.GetCount(); }
    // The window's own print layout, which the print statements print when
    // asked for the window's own; empty when the window has none.
    const XiHandle<XiPrintImp>& GetOwnPrintLayout() const noexcept { return ownPrintLayout_; }
    void SetOwnPrintLayout(const XiHandle<XiPrintImp>& layout) { ownPrintLayout_ = layout; }

protected:
    // The frame's own properties: the definition-built window's reader,
    // which hands the rest to the interface's.
    virtual bool ReadBaseProperty(XiResourceImp& reader);
    // Every property of the definition through ReadProperty (unknown ones
    // reported), then the interface hears that the window is built. A
    // derived window whose ReadProperty takes more calls it from its own
    // constructor, giving the base none.
    void ReadDefinition(XiResourceImp* definition);
    // Runs the close-return actions once, in the context they were bound
    // in at the opening (the owner's while the window has one, else its
    // own), then drops them.
    void RunCloseReturnActions();

private:
    // The members' common start and the link between window and interface.
    void Initialise(const XiHandle<XiWindowImp>& owner, const XiResAction& closeReturnActions);
    void ReadMenuBar(XiResourceImp& reader);
    void ReadWindowMenuAction(XiResourceImp& reader);
    void ReadMenuTextRules(XiResourceImp& reader);
    void ReadUserEventHandler(XiResourceImp& reader);
    void PlaceAtOwnerFocus();
    // Reports the message at the property, code 101.
    void ReportAt(XiResourceImp& reader, XiStringId message);
    // The menu properties' common checks: may the window have a menu bar at
    // all (3125), and for rules and actions, does it have one of its own
    // (3097). False when the property is to be passed over.
    bool MenuPropertyAllowed(XiResourceImp& reader, bool needsOwnMenuBar);

    XiHandle<XiCvMenuImp> menuBar_;
    uint8_t noMenuBar_ = 0;
    uint8_t ownMenuBar_ = 0;
    uint8_t closeForced_ = 0;
    XiHandle<XiWindowImp> owner_;
    XiHandle<XiCvMenuImp> popupMenu_;
    XiResAction closeReturnActions_;
    XiResAction resizeActions_;
    XiResAction moveActions_;
    XiHandleArray changeRules_{10};    // XiCvChangeImp
    XiHandleArray menuActions_{10};    // XiCvMenuActionImp
    XiPtrArray keyHandlers_{10};       // owned XiCvKeyHandler
    XiPtrArray userEventHandlers_{10}; // owned XiCvUserEventHandler
    XiHandle<XiPrintImp> ownPrintLayout_;
};

// The runtime window of the interface's window; null when the window is not one.
XiCvWindowImp* XiCvWindowOf(const XiCvInterfaceImp* interface);
// The test recorder's own commands, each enabled only in the states where it
// can act.
constexpr int32_t kXiCmdEndRecording = 32183;
constexpr int32_t kXiCmdBeginRecording = 32184;
constexpr int32_t kXiCmdPauseRecording = 32186;
constexpr int32_t kXiCmdResumeRecording = 32187;
// Sets the four recording commands of the menu for the recorder's state
// (begin when idle or playing back, end and pause while recording, resume
// while paused); a state past playing back changes nothing.
void XiCvApplyRecordingCommands(XiMenuImp& menu, int32_t state);
// The windows' part of the application's change pass: each runtime window's
// context collects its own changes into a copy of the pass's list; when it
// found any, or the root context changed, the window's controls hear of
// them; then its lists waiting for their partners are synchronised.
void XiCvWindowsChangePass(const XiChangedVariableList& changes, bool rootChanged);
// The first window of the list whose name equals the name, case ignored;
// empty when none.
void XiCvFindWindowByName(XiHandle<XiWindowImp>& out, const XiString& name);

// Readies the window's context before its actions first run; with finish
// also the closing stage.
void XiCvPrepareWindowContext(XiCvInterfaceImp& interface, bool finish);
// The first window of the start: built from its definition, its interface
// under the main frame, its context prepared, then opened; false when it
// did not open.
bool XiCvOpenFirstWindow(XiResourceImp& definition, const XiString& name);

// Installs what the application asks of the runtime windows: the menu
// command state in every window and the first window of the start.
void RegisterRuntimeWindows();
