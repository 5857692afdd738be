/*
 * Changes how windows and the application look while scripts run: enabled states, control colours,
 * the menu bar and what window titles show. The constructors read settings or expressions from the
 * definition, Bind prepares those that need a context, and Execute applies them. Enabling and
 * colouring work on the calling window, whereas the menu bar and title settings belong to the one
 * XiCvApplication and are left alone when there is none. Just the menu bar statement gives a
 * result.
 */
#include "actions/flow/window_look_actions.h"

#include "actions/flow/action_support.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/menu.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwColorControl = 1050;
// The resource kinds a menu bar may have.
constexpr int32_t kMenuBarKinds[] = {3010, 3725};

// The execution context a definition-time or run-time scope belongs to.
XiCvContext ContextOf(const XiResVariableContext& context) {
    return XiCvContext(FindContextOf(context.Get()));
}

// The kind test makes the static_cast valid. An empty handle and an object of another kind both
// give an empty result, so a caller needs to test nothing but IsSet.
XiHandle<XiMenuImp> AsMenu(const XiHandleBase& handle) {
    if (handle.IsEmpty() || !handle.Get()->IsKindOf(XiMenuImp::StaticTypeId()))
        return XiHandle<XiMenuImp>();
    return XiHandle<XiMenuImp>(static_cast<XiMenuImp*>(handle.Get()));
}

} // namespace

// --- Enable and Disable --------------------------------------------------------------

void XiCvActionEnableImp::Bind(const XiResVariableContext& context) {
    if (rule_.IsSet())
        rule_->Bind(ContextOf(context));
}

ExecuteStatus XiCvActionEnableImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    // An action without a rule does nothing, and Bind passes over it in the same way.
    if (rule_.IsEmpty())
        return kXiExecuteGoOn;
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        interface->GetWindow(window);
    // Without a calling window the rule acts on the main frame (its menu bar
    // is the application's).
    if (window.IsEmpty())
        window = XiMake<XiWindowImp>(XinWindowMainFrameGet());
    // The rule gets the execution context found from the current scope at each run, not the one it
    // was bound with.
    rule_->Apply(*window, ContextOf(context));
    return kXiExecuteGoOn;
}

// Both creators build the same class; the Boolean given to the fixed rule is the sole difference
// between enabling and disabling.
bool XiCvActionEnableImp::Register(XiResKeywordId enableCode, XiResKeywordId disableCode) {
    const XiActionCreator enable = [](XiResourceImp& reader, const XiResVariableContext&) {
        return static_cast<XiResActionImp*>(
            new XiCvActionEnableImp(XiMake<XiCvFixedEnableImp>(reader, nullptr, true)));
    };
    const XiActionCreator disable = [](XiResourceImp& reader, const XiResVariableContext&) {
        return static_cast<XiResActionImp*>(
            new XiCvActionEnableImp(XiMake<XiCvFixedEnableImp>(reader, nullptr, false)));
    };
    // The first outcome is stored so that the second code is registered even if the first fails.
    // Writing the two calls straight into one && would skip the second; the result is true only
    // when both succeed.
    const bool first = RegisterAction(enableCode, enable);
    return RegisterAction(disableCode, disable) && first;
}

// The expression rule takes the place of the fixed one here, while Bind and Execute are inherited
// unchanged.
bool XiCvActionItemsEnableSet::Register(XiResKeywordId code) {
    return RegisterAction(code, [](XiResourceImp& reader, const XiResVariableContext&) {
        return static_cast<XiResActionImp*>(
            new XiCvActionItemsEnableSet(XiMake<XiCvExprEnableImp>(reader, nullptr)));
    });
}

// --- SetColor ------------------------------------------------------------------------

// The action never sets colour 9.
const XiCvActionSetColorImp::ColorPart XiCvActionSetColorImp::kColorParts[kColorCount] = {
    {1525, 0}, {1526, 1}, {1527, 2}, {1528, 3},  {1529, 4},  {1752, 8},
    {1530, 5}, {1531, 6}, {1532, 7}, {1785, 10}, {1786, 11},
};

XiCvActionSetColorImp::XiCvActionSetColorImp(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwColorControl) {
            control.ReadProperty(reader);
            return true;
        }
        // The table index doubles as the slot in colors. Keyword 1752 is found at index 5, so its
        // expression goes to colors[5] and is later applied to part 8, not part 5.
        for (int i = 0; i < kColorCount; ++i)
            if (kColorParts[i].keyword == id) {
                colors[i].Read(reader);
                return true;
            }
        return false;
    });
}

void XiCvActionSetColorImp::Bind(const XiResVariableContext& context) {
    // The control reference and the colours are bound separately; a colour that fails to bind does
    // not keep the later ones from being bound.
    control.Bind(context);
    for (ActionExpression& color : colors)
        (void)XiBindStatementArgument(color, context);
}

ExecuteStatus XiCvActionSetColorImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    XiHandle<XiControlImp> target;
    control.FindControl(target, FindInterfaceOf(context.Get()), context);
    // Without a target the colour expressions are not evaluated at all.
    if (target.IsEmpty())
        return kXiExecuteGoOn;
    for (int i = 0; i < kColorCount; ++i) {
        const XiValue value = ValueOf(colors[i], context);
        // An empty value skips just this part, so the control keeps the colour it had there and
        // the loop goes on with the next.
        if (value.IsEmpty())
            continue;
        XiColor color;
        color.Set(static_cast<uint32_t>(value.AsLong()));
        // The part number has to come from the table, since from index 5 on it differs from i.
        target->SetColor(kColorParts[i].part, color);
    }
    return kXiExecuteGoOn;
}

bool XiCvActionSetColorImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSetColorImp>);
}

// --- SetMenuBar ----------------------------------------------------------------------

XiCvActionSetMenuBarImp::XiCvActionSetMenuBarImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    resourceName = reader.GetName();
}

ExecuteStatus XiCvActionSetMenuBarImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvApplication* application = XiCvApplication::Get();
    // This exit comes before the error guard is set up, so it has nothing to flush.
    if (!application) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    // Both exits below call FlushCollectedErrors while this guard is still in scope.
    XiCvErrorCollectGuard guard;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, resourceName);
    XiResource resource;
    // An unknown project leaves the resource empty as well, so both failures end in the one branch
    // below.
    if (project.IsSet())
        project->FindResource(resource, resourceName, 2, XiString("MenuBar"), kMenuBarKinds, 0);
    if (resource.IsEmpty()) {
        // The project's report reaches the running context's errors unless
        // it went to the application's own handler already.
        const XiError& reported = project.IsSet() ? project->GetErrors() : XiError();
        // Forwarding needs a report with a code other than 0. Comparing the objects keeps an error
        // from being reported twice when the project and the application share a handler.
        if (reported.IsSet() && reported->GetCode() != 0 &&
            !reported.SameObject(application->ErrorHandlers().GetCurrentHandler()))
            (void)reported->ForwardTo(context->GetErrors());
        Answer(result, false);
        (void)application->FlushCollectedErrors();
        return kXiExecuteGoOn;
    }
    // The resource's source files are watched as every used resource's are.
    application->WatchProjectSources(*resource);
    // The old bar is emptied only now that the new resource is known to exist; a failed lookup has
    // returned already and leaves the bar intact. A bar that is not a XiMenuImp is not emptied.
    if (const XiHandle<XiMenuImp> old = AsMenu(application->GetMenuBar()); old.IsSet())
        old->RemoveAll();
    const XiCvContext& root = application->GetRootContext();
    const XiHandleBase menu(XiMake<XiCvMenuImp>(resourceName, *resource, root, kXiFirstMenuCommandId));
    // The runtime menus merge the added menu into the bar, prepare the bar
    // in the application's context and put its native menu over the main
    // frame, as they do for the start's bar.
    const XiCvStartHooks& menus = GetStartHooks();
    XiHandleBase added;
    application->GetAddedMenu(added);
    // Merging comes before attaching, so that the bar handed to attachMenuBar already holds the
    // added menu. Either hook may be unset and is tested before its call.
    if (added.IsSet() && menus.mergeMenuBar)
        menus.mergeMenuBar(menu, added);
    // The recording commands of the new bar follow the recorder's state.
    if (application->HasTestController())
        application->GetTestController().UpdateMenuCommands(XiHandle<XiWindowImp>(),
                                                            *static_cast<XiMenuImp*>(menu.Get()));
    if (menus.attachMenuBar)
        menus.attachMenuBar(menu, root);
    // Until this call GetMenuBar still gives the old, emptied bar, which is why the steps above
    // are handed the new menu directly.
    application->SetMenuBar(menu);
    Answer(result, true);
    (void)application->FlushCollectedErrors();
    return kXiExecuteGoOn;
}

bool XiCvActionSetMenuBarImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSetMenuBarImp>);
}

// --- ShowWinName and ShowWinFile -----------------------------------------------------

XiCvActionShowWinNameImp::XiCvActionShowWinNameImp(XiResourceImp& reader) {
    // The flag is the node's own value, read once; each run then applies the same setting.
    show = reader.GetBoolean() ? 1 : 0;
}

ExecuteStatus XiCvActionShowWinNameImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)context;
    (void)result;
    // Without an application the setting is dropped and the sequence goes on.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->SetShowWindowName(show != 0);
    return kXiExecuteGoOn;
}

bool XiCvActionShowWinNameImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionShowWinNameImp>);
}

XiCvActionShowWinFileImp::XiCvActionShowWinFileImp(XiResourceImp& reader) {
    // Read as in ShowWinName, but kept in a separate class because Execute sets a different
    // application flag.
    show = reader.GetBoolean() ? 1 : 0;
}

ExecuteStatus XiCvActionShowWinFileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)context;
    (void)result;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->SetShowWindowFile(show != 0);
    return kXiExecuteGoOn;
}

bool XiCvActionShowWinFileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionShowWinFileImp>);
}
