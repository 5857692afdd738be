/*
 * Builds, opens, runs and closes the runtime window. Construction reads the definition into menus,
 * rules and handlers; Show settles the menu bar and creates the frame; OnOpen binds what was read
 * to the context held by the window's interface; the event methods then run the bound actions
 * until OnDestroy releases the context's variables. Event handlers hold a handle on the window
 * while they work, because an action may close it. The end of the code passes changed variables on
 * to the open windows and installs these functions in the start and application hooks.
 */
#include "runtime/windows/window.h"

#include <vector>

#include "core/defs/node.h"
#include "core/values/variable.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/opener.h"
#include "script/actions/statement_results.h"
#include "script/model/action_group.h"
#include "script/model/script_definitions.h"
#include "xi/classes/event_records.h"
#include "xi/lib/access.h"
#include "xi/lib/xi_event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// The interface must exist before the window, since the base constructor takes it; Initialise
// later sets the link back from the interface to the window.
XiHandle<XiCvInterfaceImp> NewInterface(const XiResAction& opener, const XiString& name) {
    return XiMake<XiCvInterfaceImp>(opener, name);
}

// The property stands on a composite that is consumed without being read:
// its contents are passed over, so that the walk goes on after it.
void PassOverContents(XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    if (current.IsEmpty() || current->GetKind() != kXiKindComposite)
        return;
    // Steps into the composite, skips what is left at that level and steps once more to leave it.
    // If the first step finds nothing, there is nothing to skip.
    if (reader.NextInOrder()) {
        reader.SkipRest();
        (void)reader.NextInOrder();
    }
}

// The array holds untyped pointers that the window owns. Each is cast back to its real type first,
// because a delete through an untyped pointer would not run the destructor.
void DeleteKeyHandlers(XiPtrArray& handlers) {
    for (int32_t i = 0; i < handlers.GetCount(); ++i)
        delete static_cast<XiCvKeyHandler*>(handlers.At(i));
    handlers.RemoveAll();
}

void DeleteUserEventHandlers(XiPtrArray& handlers) {
    for (int32_t i = 0; i < handlers.GetCount(); ++i)
        delete static_cast<XiCvUserEventHandler*>(handlers.At(i));
    handlers.RemoveAll();
}

// The XIN notification kinds after which pending requests are carried out.
bool ProcessesPendingRequests(int32_t kind) {
    switch (kind) {
    case 0:
    case 7:
    case 8:
    case 10:
    case 11:
    case 16:
    case 17:
    case 21:
    case 30:
    case 36:
        return true;
    default:
        return false;
    }
}

void ProcessPendingRequests() {
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
}

} // namespace

// --- Construction ------------------------------------------------------------------

XiCvWindowImp::XiCvWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                             const XiString& name, const XiResAction& opener,
                             const XiResAction& closeReturnActions)
    : XiResWindowImp(NewInterface(opener, name)) {
    // The owner must be in place before the definition is read: kXiKwPlaceAtOwnerFocus uses it as
    // soon as it is met.
    Initialise(owner, closeReturnActions);
    SetName(name);
    closeForced_ = 0;
    // Runs inside the constructor, so properties go to this class's ReadProperty and not to an
    // override in a derived class, whose part does not exist yet.
    ReadDefinition(definition);
}

void XiCvWindowImp::ReadDefinition(XiResourceImp* definition) {
    IncRef(); // handles made while reading must not end the window
    // Without a definition, or with one that is not a composite, no property is read, but the
    // window is still announced as built.
    if (definition && definition->GetCurrent().IsSet() &&
        definition->GetCurrent()->GetKind() == kXiKindComposite) {
        while (definition->NextInOrder()) {
            // An unknown property is reported and the walk goes on, so the properties after it
            // still take effect.
            if (!ReadProperty(*definition))
                definition->ReportUnknownProperty();
        }
    }
    GetCvInterface().AnnounceWindowBuilt();
    DecRef();
}

XiCvWindowImp::XiCvWindowImp(const XiHandle<XiCvInterfaceImp>& interface) : XiResWindowImp(interface) {
    Initialise(XiHandle<XiWindowImp>(), XiResAction());
}

XiCvWindowImp::XiCvWindowImp() : XiResWindowImp(NewInterface(XiResAction(), XiString())) {
    Initialise(XiHandle<XiWindowImp>(), XiResAction());
}

XiCvWindowImp::XiCvWindowImp(const XiResAction& opener) : XiResWindowImp(NewInterface(opener, XiString())) {
    Initialise(XiHandle<XiWindowImp>(), XiResAction());
}

// Common to the four constructors. The back link set here is what XiCvWindowOf follows from an
// interface to its window.
void XiCvWindowImp::Initialise(const XiHandle<XiWindowImp>& owner, const XiResAction& closeReturnActions) {
    owner_ = owner;
    closeReturnActions_ = closeReturnActions;
    GetInterface()->SetWindow(this);
}

XiCvWindowImp::~XiCvWindowImp() {
    // These two arrays hold plain pointers made with new and need an explicit delete; the members
    // after them are only cleared or reset.
    DeleteKeyHandlers(keyHandlers_);
    DeleteUserEventHandlers(userEventHandlers_);
    menuActions_.RemoveAll();
    changeRules_.RemoveAll();
    moveActions_.Reset();
    resizeActions_.Reset();
    closeReturnActions_.Reset();
    popupMenu_.Reset();
    owner_.Reset();
    menuBar_.Reset();
}

// The unchecked cast holds because each constructor hands the base class a XiCvInterfaceImp.
XiCvInterfaceImp& XiCvWindowImp::GetCvInterface() const {
    return static_cast<XiCvInterfaceImp&>(*GetInterface());
}

// Answers a reference to the interface's own handle. Methods such as OnCommand and PostUserEvent
// copy it before they run actions, so that the context stays alive if the window closes meanwhile.
const XiCvContext& XiCvWindowImp::GetContext() const {
    return GetCvInterface().GetContext();
}

// --- Reading ---------------------------------------------------------------------

bool XiCvWindowImp::ReadBaseProperty(XiResourceImp& reader) {
    return XiResWindowImp::ReadProperty(reader);
}

void XiCvWindowImp::ReportAt(XiResourceImp& reader, XiStringId message) {
    XiString text;
    LookupString(text, message);
    reader.ReportError(text);
}

// Decides whether a menu property may be read. On refusal the error is reported and the property's
// contents are passed over, so the caller must not read them and still counts the property as
// taken. ReadMenuBar supplies the bar itself and asks only about the kind of window; rules and
// menu actions refer to a bar and so ask for one to be settled first.
bool XiCvWindowImp::MenuPropertyAllowed(XiResourceImp& reader, bool needsOwnMenuBar) {
    if (!CanHaveMenuBar()) {
        ReportAt(reader, kXiMsgNoMenuBarHere);
        PassOverContents(reader);
        return false;
    }
    if (!needsOwnMenuBar)
        return true;
    EnsureMenuBar();
    // Still 0 when the application has no menu bar to clone or when noMenuBar_ was set earlier. A
    // value of 1 does not promise a bar: ReadMenuBar sets it also when the named bar was not
    // found.
    if (!ownMenuBar_) {
        ReportAt(reader, kXiMsgNoMenuBarMade);
        PassOverContents(reader);
        return false;
    }
    return true;
}

// True means the property was taken, even if its contents were refused with an error; false makes
// ReadDefinition report it as unknown. Properties act in the order they are read, so noMenuBar_
// set by one already counts for the menu properties after it.
bool XiCvWindowImp::ReadProperty(XiResourceImp& reader) {
    const XiResVariableContext context(GetContext());
    switch (reader.GetKeywordId()) {
    case kXiKwWindowTypeProperty: {
        // The base class has to store the type first, because the test below looks at the stored
        // value.
        const bool taken = ReadBaseProperty(reader);
        if (GetCvInterface().GetWindowType() == kXiWindowTypeWithoutMenuBar)
            noMenuBar_ = 1;
        return taken;
    }
    case kXiKwMenuBarName:
        if (MenuPropertyAllowed(reader, false))
            ReadMenuBar(reader);
        return true;
    case kXiKwNoMenuBar:
        noMenuBar_ = 1;
        return true;
    case kXiKwEnableRule:
    case kXiKwDisableRule:
        // The rule is made against the menu bar in force at this point of the reading.
        if (MenuPropertyAllowed(reader, true))
            changeRules_.Append(
                XiMake<XiCvFixedEnableImp>(reader, menuBar_.Get(), reader.GetKeywordId() == kXiKwEnableRule));
        return true;
    case kXiKwWindowMenuAction:
        if (MenuPropertyAllowed(reader, true))
            ReadWindowMenuAction(reader);
        return true;
    case kXiKwMenuTextRule:
        if (MenuPropertyAllowed(reader, true))
            ReadMenuTextRules(reader);
        return true;
    case kXiKwPlaceAtOwnerFocus:
        PlaceAtOwnerFocus();
        return true;
    case kXiKwResizeActions:
        MakeGroupAction(resizeActions_, reader, context);
        return true;
    case kXiKwMoveActions:
        MakeGroupAction(moveActions_, reader, context);
        return true;
    case kXiKwKeyHandler:
        // The array takes ownership; the destructor deletes the handler.
        keyHandlers_.Append(new XiCvKeyHandler(reader, GetContext()));
        return true;
    case kXiKwUserEventHandler:
        ReadUserEventHandler(reader);
        return true;
    default:
        // Script definitions get the first try at a keyword not listed above, and the base class
        // gets what they leave.
        if (ReadScriptDefinition(reader, context))
            return true;
        return ReadBaseProperty(reader);
    }
}

// Sets all four recording commands from the one state, so none keeps a setting from an earlier
// state. For kXiTestRecording, ending and pausing are enabled while beginning and resuming are
// disabled; for kXiTestPaused only resuming is enabled.
void XiCvApplyRecordingCommands(XiMenuImp& menu, int32_t state) {
    struct Command {
        int32_t id;
        bool (*enabledIn)(int32_t state);
    };
    static const Command commands[] = {
        {kXiCmdEndRecording, [](int32_t s) { return s == kXiTestRecording; }},
        {kXiCmdPauseRecording, [](int32_t s) { return s == kXiTestRecording; }},
        {kXiCmdBeginRecording, [](int32_t s) { return s == kXiTestIdle || s == kXiTestPlayingBack; }},
        {kXiCmdResumeRecording, [](int32_t s) { return s == kXiTestPaused; }},
    };
    // A state outside the known range leaves the menu as it is.
    if (state < kXiTestIdle || state > kXiTestPlayingBack)
        return;
    for (const Command& command : commands)
        (void)menu.SetItemEnabled(XiHandle<XiWindowImp>(), command.id, command.enabledIn(state));
}

void XiCvWindowImp::ReadMenuBar(XiResourceImp& reader) {
    const XiString name = reader.GetName();
    XiCvApplication* application = XiCvApplication::Get();
    XiHandle<XiResProjectImp> project;
    if (application)
        application->FindProjectOf(project, name);
    // Without an application, or when no project is found for the name, no definition is looked up
    // and no menu is made here.
    if (project.IsSet()) {
        XiResource definition;
        project->FindResourceOfKind(definition, name, kXiKindMenuBar, XiString("MenuBar"), 0);
        // A definition that was found but carries an error makes no menu either.
        if (definition.IsSet() && definition->GetErrors()->GetCode() == 0)
            menuBar_ = XiMake<XiCvMenuImp>(name, *definition, GetContext(), kXiFirstMenuCommandId);
    }
    if (menuBar_.IsSet() && application) {
        XiHandleBase added;
        application->GetAddedMenu(added);
        // GetAddedMenu fills an untyped handle, so the kind is checked before the cast. The merge
        // comes before the test controller's update, so that the merged items are there when it
        // sets the commands.
        if (added.HoldsKind<XiCvMenuImp>())
            menuBar_->Merge(*static_cast<XiCvMenuImp*>(added.Get()));
        if (application->HasTestController())
            application->GetTestController().UpdateMenuCommands(XiHandle<XiWindowImp>(this), *menuBar_);
    }
    // Settled either way: a window whose menu bar cannot be found gets none,
    // not the application's.
    ownMenuBar_ = 1;
}

void XiCvWindowImp::ReadWindowMenuAction(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    // Stays -1 if the definition names no command; the action is appended all the same.
    int32_t command = -1;
    XiResAction actions;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwMenuCommand:
            command = reader.GetInteger();
            break;
        case kXiKwActions:
            MakeGroupAction(actions, reader, XiResVariableContext(GetContext()));
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    // Only collected here: OnOpen adds the actions to the menu bar, and SetPopupMenu adds them to
    // each popup menu it is given.
    menuActions_.Append(XiMake<XiCvMenuActionImp>(command, actions));
}

// Makes up to two rules for one command. They are built after the loop because the texts may stand
// before the command in the definition. A command missing from the menu bar is reported and yields
// no rule, whatever texts were read.
void XiCvWindowImp::ReadMenuTextRules(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    ActionExpression text, secondText;
    int32_t command = 0;
    bool valid = false;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwMenuText:
            text.Read(reader);
            break;
        case kXiKwMenuSecondText:
            secondText.Read(reader);
            break;
        case kXiKwMenuCommand:
            command = reader.GetInteger();
            // The menu bar can be empty even though the property was allowed, so it is tested
            // before the item is looked up.
            valid = menuBar_.IsSet() && menuBar_->FindItem(command).IsSet();
            if (!valid)
                reader.ReportInvalidValue();
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    if (!valid)
        return;
    // The last argument tells the rules apart: 0 for the text, 1 for the second text. A definition
    // with both appends two rules with the same command.
    if (!text.Defined.IsEmpty())
        changeRules_.Append(XiMake<XiCvMenuTextExprImp>(command, text, uint8_t{0}));
    if (!secondText.Defined.IsEmpty())
        changeRules_.Append(XiMake<XiCvMenuTextExprImp>(command, secondText, uint8_t{1}));
}

void XiCvWindowImp::ReadUserEventHandler(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    // Allocated only after the composite check, so the early return leaves nothing to delete.
    // Append below hands the handler to the array, which owns it from then on.
    auto* handler = new XiCvUserEventHandler;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwUserEventId:
            handler->id = reader.GetInteger();
            break;
        case kXiKwUserEventText:
            handler->text.Read(reader);
            break;
        case kXiKwActions:
            MakeGroupAction(handler->actions, reader, XiResVariableContext(GetContext()));
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    userEventHandlers_.Append(handler);
}

// Takes the rectangle of the owner's focus control as it is while the definition is being read; a
// later move of the focus changes nothing. Without an owner, an interface or a focus control the
// window's placement is left alone.
void XiCvWindowImp::PlaceAtOwnerFocus() {
    if (owner_.IsEmpty() || owner_->GetInterface().IsEmpty())
        return;
    XiHandle<XiControlImp> focus;
    owner_->GetInterface()->GetFirstFocusControl(focus);
    if (focus.IsEmpty())
        return;
    XiCvInterfaceImp& interface = GetCvInterface();
    interface.SetAnchored(true);
    XiRect rect;
    focus->GetRect(rect);
    XinWindow* top = XinWindowTaskGet();
    // The rectangle is moved from the owner's coordinates to those of the task window. If either
    // native window is missing, it is used as it came.
    if (XinWindow* from = owner_->GetNativeWindow(); from && top)
        XinWindowRectTranslate(from, top, &rect);
    interface.SetDefinitionRect(rect);
    if (top)
        interface.AttachWindowId(XiWindowImp(top));
}

// --- Menus -------------------------------------------------------------------------

bool XiCvWindowImp::CanHaveMenuBar() const {
    // Type 4 qualifies with any frame kind, types 0 and 1 only with frame kind 0. Type 1 with
    // frame kind 2, for example, is refused, and so is type 3 with any frame kind.
    const XiCvInterfaceImp& interface = GetCvInterface();
    const int32_t type = interface.GetWindowType();
    return type == 4 || ((type == 0 || type == 1) && interface.GetFrameKind() == 0);
}

// Settles the question once: each path through the body sets ownMenuBar_ or noMenuBar_, so a later
// call returns at once. Both the reading of menu properties and Show rely on this.
void XiCvWindowImp::EnsureMenuBar() {
    if (noMenuBar_ || ownMenuBar_)
        return;
    XiCvApplication* application = XiCvApplication::Get();
    // Without an application the reference is bound to an empty temporary handle, which lives as
    // long as the reference does.
    const XiHandleBase& shared = application ? application->GetMenuBar() : XiHandleBase();
    if (shared.IsSet() && shared.Get()->IsKindOf(XiCvMenuImp::StaticTypeId())) {
        // The window gets a clone, so that its rules and actions work on a bar of its own and not
        // on the one the application shares out.
        static_cast<const XiCvMenuImp*>(shared.Get())->Clone(menuBar_);
        ownMenuBar_ = 1;
    } else {
        noMenuBar_ = 1;
    }
}

// The menu is kept until the next command, when OnCommand dispatches to it and lets it go. An
// empty handle just clears the present one.
void XiCvWindowImp::SetPopupMenu(const XiHandle<XiCvMenuImp>& menu) {
    popupMenu_ = menu;
    if (menu.IsEmpty())
        return;
    for (int32_t i = 0; i < menuActions_.GetCount(); ++i)
        menu->AddMenuAction(XiHandle<XiCvMenuActionImp>(menuActions_.AtAs<XiCvMenuActionImp>(i)));
}

void XiCvWindowImp::RefreshMenus() {
    if (menuBar_.IsEmpty() || !HasMenu())
        return;
    const XiHandle<XiWindowImp> self(this);
    // The bar refreshes first and the rules follow in the order they were read, so a rule can
    // override the bar's own state, and a later rule an earlier one for the same item.
    menuBar_->Refresh(self);
    const XiCvContext context = GetContext();
    for (int32_t i = 0; i < changeRules_.GetCount(); ++i) {
        const XiHandle<XiCvChangeImp> rule(changeRules_.AtAs<XiCvChangeImp>(i));
        rule->Apply(*this, context);
    }
}

// --- Opening and closing --------------------------------------------------------------

bool XiCvWindowImp::Show() {
    const XiHandle<XiWindowImp> self(this);
    XiCvInterfaceImp& interface = GetCvInterface();
    // A window of frame kind 0 gives up its owner here. OnOpen then binds the close-return actions
    // in the window's own context, and OnDestroy, which asks for an owner, does not run them.
    if (interface.GetFrameKind() == 0)
        owner_.Reset();
    EnsureMenuBar();
    // The menu and its flag are set before CreateFrame, so that they are known when the frame is
    // made.
    if (menuBar_.IsSet()) {
        interface.SetMenu(menuBar_->GetMenu());
        SetMenuFlag(true);
    }
    if (!CreateFrame())
        return false;
    // Opening closes the window again when binding reported errors.
    return !IsClosed();
}

void XiCvWindowImp::OnOpen() {
    const XiHandle<XiWindowImp> self(this);
    XiCvInterfaceImp& interface = GetCvInterface();
    const XiHandle<XiControlImp> keepInterface(&interface);
    XiCvApplication* application = XiCvApplication::Get();
    // Layout waits until the binding is done; ResumeLayout below ends the wait unless the window
    // was closed in between.
    interface.DeferLayout();
    // Errors may already have been collected before this window opens, so only growth counts. With
    // 2 errors before and 2 after, collected() is false; with 3 after, it is true.
    const int32_t before =
        application ? application->ErrorHandlers().GetCollectHandler()->GetErrorCount() : 0;
    if (application)
        application->BeginCollectErrors();
    const auto collected = [&] {
        return application && application->ErrorHandlers().GetCollectHandler()->GetErrorCount() > before;
    };
    const XiCvContext context = GetContext();
    // The rules must be bound before RefreshMenus applies them further down.
    for (int32_t i = 0; i < changeRules_.GetCount(); ++i)
        changeRules_.AtAs<XiCvChangeImp>(i)->Bind(context);
    // The window's actions join the bar before the bar itself is bound, so that they are there
    // when it binds.
    if (menuBar_.IsSet() && HasMenu()) {
        for (int32_t i = 0; i < menuActions_.GetCount(); ++i)
            menuBar_->AddMenuAction(XiHandle<XiCvMenuActionImp>(menuActions_.AtAs<XiCvMenuActionImp>(i)));
    }
    if (menuBar_.IsSet())
        menuBar_->Bind(context);
    for (const XiResAction* actions : {&resizeActions_, &moveActions_}) {
        if (actions->IsSet())
            (*actions)->Bind(XiResVariableContext(context));
    }
    const XiHandle<XiCvHookImp> hook = MakeCvHook(interface);
    if (hook.IsSet())
        hook->BindNames(XiResVariableContext());
    // The second stage needs the names of the first, so it runs only if binding them brought no
    // error. It binds more itself, and errors from that are caught by the second test of
    // collected() below.
    if (!collected()) {
        RefreshMenus();
        for (int32_t i = 0; i < userEventHandlers_.GetCount(); ++i) {
            auto* handler = static_cast<XiCvUserEventHandler*>(userEventHandlers_.At(i));
            XiCvBindOrDrop(handler->text, context);
            if (handler->actions.IsSet())
                handler->actions->Bind(XiResVariableContext(context));
        }
        if (hook.IsSet())
            hook->Refresh();
        // These actions belong to the side that opened the window, so they are bound in the
        // owner's context when the owner is a runtime window, and in this window's context
        // otherwise.
        if (closeReturnActions_.IsSet()) {
            XiCvWindowImp* owner = owner_.IsSet() && owner_->IsKindOf(XiCvWindowImp::StaticTypeId())
                                       ? static_cast<XiCvWindowImp*>(owner_.Get())
                                       : nullptr;
            closeReturnActions_->Bind(XiResVariableContext(owner ? owner->GetContext() : context));
        }
        for (int32_t i = 0; i < keyHandlers_.GetCount(); ++i)
            GetKeyHandlerAt(i)->Bind(context);
        // The base class opens last, when the handlers above are bound and able to react.
        XiResWindowImp::OnOpen();
    }
    if (!IsClosed())
        interface.ResumeLayout();
    // The opening action is marked before the errors are shown and the window is closed without
    // force. The application cannot be null here, since collected() is false without one.
    if (collected()) {
        XiResAction opener;
        interface.GetOpeningAction(opener);
        if (opener.IsSet() && opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
            static_cast<XiCvWindowOpenerImp*>(opener.Get())->MarkErrorsReported();
        (void)application->FlushCollectedErrors();
        (void)Close(false);
    }
    // Pairs with BeginCollectErrors above, whether or not errors were found.
    if (application)
        application->EndCollectErrors();
    // A modal window runs its own loop: a playback goes on inside it until
    // it replays this window's close.
    if (application && interface.Options().IsModalFrame() &&
        application->GetTestController().GetState() == kXiTestPlayingBack)
        application->GetTestController().PlayEvents(self);
}

bool XiCvWindowImp::Close(bool force) {
    const XiHandle<XiWindowImp> self(this);
    // Stored before the base class closes, because OnClose and OnDestroy ask whether the close was
    // forced. The latest call decides.
    closeForced_ = force ? 1 : 0;
    return XiResWindowImp::Close(force);
}

bool XiCvWindowImp::CanClose(bool force) {
    const XiHandle<XiWindowImp> self(this);
    // A refusal by the base class stands even for a forced close; force skips only the checks
    // below.
    if (!XiResWindowImp::CanClose(force))
        return false;
    if (force)
        return true;
    XiCvInterfaceImp& interface = GetCvInterface();
    const XiHandle<XiControlImp> keepInterface(&interface);
    // If the focus can be moved, the interface alone decides. The question to the user is for the
    // case where it cannot.
    if (interface.MoveFocus(7))
        return interface.CanClose(false);
    XiCvApplication* application = XiCvApplication::Get();
    const XiString question = application ? application->Definition().GetCloseConfirmText() : XiString();
    XiApplication* asker = XiApplication::Get();
    // The text is passed as an argument to a fixed format, so a percent sign in it is shown as it
    // is. Without a XiApplication the question goes straight to the native dialog.
    const int32_t answer = asker ? asker->Ask("Yes", "No", nullptr, "%s", question.c_str())
                                 : XinDialogAsk("Yes", "No", nullptr, "%s", question.c_str());
    // Only an answer of 0 lets the window close.
    return answer == 0;
}

void XiCvWindowImp::RunCloseReturnActions() {
    // The member is emptied before the actions run, so they run once: a nested call, or OnDestroy
    // afterwards, finds nothing left. The local handle keeps them alive meanwhile.
    const XiResAction actions(closeReturnActions_);
    closeReturnActions_.Reset();
    XiCvWindowImp* owner = owner_.IsSet() && owner_->IsKindOf(XiCvWindowImp::StaticTypeId())
                               ? static_cast<XiCvWindowImp*>(owner_.Get())
                               : nullptr;
    const XiCvContext context = owner ? owner->GetContext() : GetContext();
    if (actions.IsSet() && context.IsSet())
        (void)XiCvRunActions(actions, context);
}

void XiCvWindowImp::OnDestroy() {
    const XiHandle<XiWindowImp> self(this);
    // Skipped after a forced close, without an owner, or when RunCloseReturnActions has already
    // taken the actions. An owner that is not a runtime window has no context to offer, so nothing
    // is run for it.
    if (!closeForced_ && closeReturnActions_.IsSet() && owner_.IsSet()) {
        const XiResAction actions(closeReturnActions_);
        if (owner_->IsKindOf(XiCvWindowImp::StaticTypeId()))
            (void)XiCvRunActions(actions, static_cast<XiCvWindowImp&>(*owner_).GetContext());
    }
    // The variables are released only after the close-return actions have run, and before the base
    // class ends the window.
    if (const XiCvContext& context = GetContext(); context.IsSet())
        context->ReleaseVariables();
    XiResWindowImp::OnDestroy();
    ProcessPendingRequests();
}

// --- Events ------------------------------------------------------------------------

void XiCvWindowImp::OnCommand(XiCommandEvent& command) {
    // A command goes to the base class, then as an event to the hook of the focus control, then to
    // the popup menu if one is waiting, otherwise to the menu bar and, if the bar does not take
    // it, to the application.
    const XiHandle<XiWindowImp> self(this);
    XiResWindowImp::OnCommand(command);
    XiHandle<XiControlImp> focus;
    GetInterface()->GetFocusControl(focus);
    if (focus.IsSet()) {
        XiEvent event{};
        event.type = kXiEventMenuCommand;
        event.v.menu.tag = static_cast<uint32_t>(command.tag);
        event.v.menu.shift = command.shift ? 1 : 0;
        event.v.menu.control = command.control ? 1 : 0;
        SendHookEvent(*focus, [&](XiCvHookImp& hook) { hook.PassWindowEvent(event); });
    }
    const XiCvContext context = GetContext();
    if (popupMenu_.IsSet()) {
        const XiHandle<XiCvMenuImp> popup = popupMenu_;
        // Cleared before the dispatch, so that an action may set a new popup menu without losing
        // it. The command ends here whether or not the popup menu takes it.
        popupMenu_.Reset();
        (void)popup->DispatchCommand(command.tag, context);
        return;
    }
    if (menuBar_.IsSet()) {
        const XiHandle<XiCvMenuImp> menu = menuBar_;
        if (menu->DispatchCommand(command.tag, context))
            return;
    }
    if (XiApplication* application = XiApplication::Get())
        application->OnEvent(command);
}

bool XiCvWindowImp::OfferKeyToHandlers(const XiKeyEvent& key) {
    const XiHandle<XiWindowImp> self(this);
    const XiCvContext context = GetContext();
    // Handlers are asked in the order they were read, and the first one that takes the key ends
    // the search.
    for (int32_t i = 0; i < keyHandlers_.GetCount(); ++i) {
        if (GetKeyHandlerAt(i)->HandleKey(key, context))
            return true;
        if (i >= keyHandlers_.GetCount())
            break; // the actions closed and emptied the window
    }
    return false;
}

void XiCvWindowImp::NotifyDataChanged() {
    const XiHandle<XiWindowImp> self(this);
    GetCvInterface().NotifyDataChanged();
}

void XiCvWindowImp::Refresh() {
    const XiHandle<XiWindowImp> self(this); // a refresh group may close the window
    XiCvInterfaceImp& interface = GetCvInterface();
    SendHookEvent(interface, [](XiCvHookImp& hook) { hook.Refresh(); });
}

bool XiCvWindowImp::OfferContextMenuKey(const XiKeyEvent& key) {
    const XiCvApplication* application = XiCvApplication::Get();
    XiCvInterfaceImp& interface = GetCvInterface();
    XiObj* native = interface.GetCObject();
    // The native object is tested before xi_get_focus is asked about it. Without the focus in this
    // interface the key is left to the base class.
    if (!application || key.key != application->Definition().GetContextMenuKey() || !native ||
        !xi_get_focus(native))
        return false;
    // The focus on the interface itself asks the window's own menu.
    XiHandle<XiControlImp> focus;
    interface.GetFocusControl(focus);
    if (focus.IsEmpty())
        focus = XiHandle<XiControlImp>(&interface);
    return focus->OnContextMenu();
}

bool XiCvWindowImp::OnWindowKey(XiKeyEvent& key) {
    const XiHandle<XiWindowImp> self(this);
    // The order is key handlers, context menu, base class. A key taken by either of the first two
    // answers false and does not reach the base class.
    if (XiCvWindowOffersKey(key.key) && OfferKeyToHandlers(key))
        return false;
    if (OfferContextMenuKey(key))
        return false;
    return XiResWindowImp::OnWindowKey(key);
}

void XiCvWindowImp::OnSize(XiSizeEvent& size) {
    const XiHandle<XiWindowImp> self(this);
    XiResWindowImp::OnSize(size);
    // The base class's handling may have closed the window, and then the resize actions are not
    // run.
    if (!IsClosed())
        (void)XiCvRunActions(resizeActions_, GetContext());
}

void XiCvWindowImp::OnMove(XiMoveEvent& move) {
    const XiHandle<XiWindowImp> self(this);
    XiResWindowImp::OnMove(move);
    (void)XiCvRunActions(moveActions_, GetContext());
}

void XiCvWindowImp::OnEvent49() {
    const XiHandle<XiWindowImp> self(this);
    GetCvInterface().RunEvent49Group();
}

void XiCvWindowImp::OnRawEvent(XiEvent& event) {
    const XiHandle<XiWindowImp> self(this);
    XiResWindowImp::OnRawEvent(event);
    // Requests are carried out after the base class has handled the event. The notification kind
    // is read only when the event type says that it carries one.
    if (event.type == kXiEventXinPost && ProcessesPendingRequests(event.v.xin_event.type))
        ProcessPendingRequests();
}

void XiCvWindowImp::OnPositionChanged(bool flag) {
    const XiHandle<XiWindowImp> self(this);
    GetCvInterface().OnWindowEvent27(flag);
}

// The first handler with the id takes the event: of two handlers with id 5, the second is not
// reached. The answer is true even if that handler has no actions, and false if no handler has the
// id.
bool XiCvWindowImp::PostUserEvent(int32_t id, const XiString& text) {
    const XiHandle<XiWindowImp> self(this);
    const XiCvContext context = GetContext();
    for (int32_t i = 0; i < userEventHandlers_.GetCount(); ++i) {
        auto* handler = static_cast<XiCvUserEventHandler*>(userEventHandlers_.At(i));
        if (handler->id != id)
            continue;
        // The text is stored before the actions run, so that they can already read it.
        XiSetOutput(handler->text, XiResVariableContext(context), XiValue(text));
        if (handler->actions.IsSet())
            (void)XiCvRunActions(handler->actions, context);
        return true;
    }
    return false;
}

// --- Lookups and registration ---------------------------------------------------------

XiCvWindowImp* XiCvWindowOf(const XiCvInterfaceImp* interface) {
    if (!interface)
        return nullptr;
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    // The kind check makes the cast below valid; a window of another kind answers null, as does an
    // interface without a window. The caller gets a plain pointer and no reference.
    if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvWindowImp*>(window.Get()); // the interface's window outlives the handle
}

void XiCvFindWindowByName(XiHandle<XiWindowImp>& out, const XiString& name) {
    out.Reset();
    XiHandle<XiWindowImp> window;
    // The first window that matches is taken; if none does, the result stays empty.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        if (window->GetName().CompareString(name, true) == 0) {
            out = window;
            return;
        }
    }
}

void XiCvPrepareWindowContext(XiCvInterfaceImp& interface, bool finish) {
    const XiHandle<XiControlImp> keep(&interface);
    interface.PrepareContext(finish);
}

bool XiCvOpenFirstWindow(XiResourceImp& definition, const XiString& name) {
    const XiHandle<XiCvWindowImp> window =
        XiMake<XiCvWindowImp>(&definition, XiHandle<XiWindowImp>(), name, XiResAction(), XiResAction());
    if (XiApplication* application = XiApplication::Get())
        application->SetFlag(true);
    if (XinWindow* main = XinWindowMainFrameGet())
        window->GetCvInterface().AttachWindowId(XiWindowImp(main));
    // The context has to be prepared before Show, since OnOpen binds the window's names in it.
    XiCvPrepareWindowContext(window->GetCvInterface(), true);
    return window->Show();
}

namespace {

// The step that was installed before XiCvWindowsChangePass and is called ahead of it; null when
// there was none.
void (*windowsPassBefore)(const XiChangedVariableList&, bool) = nullptr;
bool windowsPassRunning = false;

} // namespace

void XiCvWindowsChangePass(const XiChangedVariableList& changes, bool rootChanged) {
    // The application never nests its pass; a chain of installed steps that
    // leads back here would, so the inner call returns.
    if (windowsPassRunning)
        return;
    windowsPassRunning = true;
    // The earlier step comes before the list of windows is taken, so windows it opens are
    // included.
    if (windowsPassBefore)
        windowsPassBefore(changes, rootChanged);
    // A window's reaction may open or close windows: the list is taken first.
    std::vector<XiHandle<XiCvWindowImp>> windows;
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        if (window->IsKindOf(XiCvWindowImp::StaticTypeId()))
            windows.emplace_back(static_cast<XiCvWindowImp*>(window.Get()));
    for (const XiHandle<XiCvWindowImp>& runtime : windows) {
        if (runtime->IsClosed())
            continue; // an earlier window's reaction closed it
        XiCvInterfaceImp& interface = runtime->GetCvInterface();
        const XiHandle<XiControlImp> keep(&interface);
        // Each window works on its own copy, so what CollectChanges does to the list for one
        // window does not reach the next.
        XiChangedVariableList own(changes);
        // CollectChanges stands first so that it runs even when rootChanged is true; the other way
        // round, the window's own changes would not be collected then.
        if (interface.GetContext()->CollectChanges(own) || rootChanged) {
            XiHandleArray changed(10);
            for (int32_t i = 0; i < own.GetCount(); ++i)
                changed.Append(XiHandle<XiVariableImp>(own.At(i)));
            interface.ObjectChanged(changed);
        }
        // Runs for each window still open, including those without changes.
        interface.FlushListSync();
    }
    assert(windowsPassRunning); // an inner call returned without touching it
    windowsPassRunning = false;
}

void RegisterRuntimeWindows() {
    XiCvStartHooks start = GetStartHooks();
    // On a second call the pass is already installed and is left alone. Without this test
    // windowsPassBefore would point at the pass itself, and the earlier step would be lost.
    if (start.windowsChangePass != &XiCvWindowsChangePass) {
        windowsPassBefore = start.windowsChangePass;
        start.windowsChangePass = &XiCvWindowsChangePass;
        (void)SetStartHooks(start);
    }
    // Installing an empty set answers the hooks in force. Two entries are then replaced and the
    // set is put back, so the other entries are kept. Between the two calls the application has no
    // hooks.
    XiCvApplicationHooks hooks = SetApplicationHooks(XiCvApplicationHooks{});
    hooks.enableMenuCommandInAllWindows = &EnableMenuCommandInAllWindows;
    hooks.openFirstWindow = &XiCvOpenFirstWindow;
    (void)SetApplicationHooks(hooks);
    RegisterCopyTargets();
    RegisterRuntimeMenus();
}
