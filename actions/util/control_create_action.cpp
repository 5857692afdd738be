/*
 * Adds a control to an open window at run time from a definition inside the statement. The
 * constructor builds the control while reading, Bind resolves its names against the window, and
 * Execute sets its id and text, inserts it, joins it to groups and links it into the focus order.
 * All of this depends on interface_ and control_: if either is missing, Bind and Execute do
 * nothing. Execute makes its checks before it touches the window's contents, and created_ allows
 * one insertion per statement object.
 */
#include "actions/util/control_create_action.h"

#include "actions/util/action_reading.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "runtime/app/context.h"
#include "runtime/controls/field_control.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/control_iter.h"
#include "xi/controls/control_group.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/lists/list.h"
#include "xi/controls/res_field.h"
#include "xi/controls/toggle.h"

namespace {

constexpr XiResKeywordId kKwFocusSuccessor = 3088;
constexpr XiResKeywordId kKwFormName = 3089;
constexpr XiResKeywordId kKwGroup = 3090;
constexpr XiResKeywordId kKwControlId = 1050;
constexpr XiResKeywordId kKwItemNumber = 1795;
constexpr XiResKeywordId kKwText = 3000;

// The code of the reports on a control id that the window already uses.
constexpr int32_t kCodeIdInUse = 109;

// Holds the fields' prompt building off while a definition is built: the
// statement builds the prompt itself once the field has its place.
struct PromptsHeldOff {
    // The destructor switches prompts on rather than restoring an earlier state, so these holds
    // must not be nested: the end of an inner one would end the outer one too.
    PromptsHeldOff() { SetFieldPromptsEnabled(false); }
    ~PromptsHeldOff() { SetFieldPromptsEnabled(true); }
    PromptsHeldOff(const PromptsHeldOff&) = delete;
    PromptsHeldOff& operator=(const PromptsHeldOff&) = delete;
};

// Reads past the composite the reader stands on without looking inside.
void PassOver(XiResourceImp& reader) {
    // A node that is not a composite has no properties to step over, so the reader stays where it
    // is.
    if (!UtilIsComposite(reader))
        return;
    while (reader.Next())
        reader.SkipRest();
}

bool IdInUse(XiCvInterfaceImp& interface, int32_t id) {
    // Id 0 counts as having no id, so several controls may carry it without a clash.
    if (id == 0)
        return false;
    XiHandle<XiControlImp> found;
    interface.FindById(found, id);
    return found.IsSet();
}

// Calls fn on every control below the root, depth first.
template <class Fn> void ForEachBelow(const XiHandle<XiControlImp>& root, Fn&& fn) {
    // The root itself is not passed to fn. Each child is handled before its own children, and the
    // handle keeps it alive during both steps.
    XiControlIterImp children(root);
    for (children.First(); children.HasCurrent(); children.Next()) {
        const XiHandle<XiControlImp> child(children.Current());
        fn(*child);
        ForEachBelow(child, fn);
    }
}

} // namespace

XiCvActionControlCreateImp::XiCvActionControlCreateImp(XiResourceImp& reader,
                                                       const XiHandle<XiResVariableContextImp>& context)
    : interface_(FindInterfaceOf(context.Get())), readErrors_(reader.GetErrors()) {
    // Outside a window the error is reported once and the arguments are passed over, so they cause
    // no further reports. The statement object still exists but stays inert.
    if (!interface_) {
        XiString message;
        LookupString(message, kXiMsgControlCreateOutsideWindow);
        reader.ReportError(message);
        PassOver(reader);
        return;
    }
    IncRef(); // a handle taken and dropped while reading must not free the statement
    UtilReadProperties(reader,
                       {{kKwFocusSuccessor, &focusSuccessor_},
                        {kKwFormName, &formName_},
                        {kKwControlId, &controlId_},
                        {kKwItemNumber, &itemNumber_},
                        {kKwText, &text_}},
                       [&](XiResKeywordId id) {
                           // The group property may occur repeatedly, each time adding an
                           // expression, whereas the arguments listed above have one slot each.
                           if (id == kKwGroup) {
                               groups_.push_back(std::make_unique<ActionExpression>());
                               groups_.back()->Read(reader);
                               return true;
                           }
                           // Any keyword not taken so far is tried as the control's definition. A
                           // second one is reported and passed over, and true is returned so that
                           // it is not reported again as invalid.
                           if (definition_.IsSet()) {
                               XiString message;
                               LookupString(message, kXiMsgControlCreateSecondControl);
                               reader.ReportError(message);
                               PassOver(reader);
                               return true;
                           }
                           XiError at;
                           // The error position and the node are taken before CreateObject reads
                           // on from here; later reports and copies need the place where the
                           // definition began.
                           reader.MakeErrorReference(at);
                           const XiResNode node = reader.GetCurrent();
                           {
                               PromptsHeldOff held;
                               XiHandle<XiImp> made;
                               interface_->CreateObject(made, reader);
                               if (auto* control = dynamic_cast<XiControlImp*>(made.Get()))
                                   control_ = XiHandle<XiControlImp>(control);
                           }
                           if (control_.IsEmpty())
                               return false; // reported as not valid here
                           // The definition is kept only once a control was made, so after a
                           // failed attempt a later property can still supply one.
                           definition_ = node;
                           errorReference_ = at;
                           return true;
                       });
    // Balances the IncRef above; the exit for a missing interface lies before that, so the count
    // is even on both paths.
    DecRef();
}

XiCvActionControlCreateImp::XiCvActionControlCreateImp(const XiCvActionControlCreateImp& other)
    : XiResActionImp(other), interface_(other.interface_), focusSuccessor_(other.focusSuccessor_),
      formName_(other.formName_), controlId_(other.controlId_), itemNumber_(other.itemNumber_),
      text_(other.text_), errorReference_(other.errorReference_), definition_(other.definition_),
      readErrors_(other.readErrors_) {
    // The group expressions are held by unique_ptr and have to be duplicated one by one. created_
    // is not carried over, so a copy of a statement that has already run can still insert its own
    // control.
    for (const auto& group : other.groups_)
        groups_.push_back(std::make_unique<ActionExpression>(*group));
    // A copy inserts a control of its own: sharing the original's would put
    // one object into the window twice.
    if (interface_ && definition_.IsSet())
        BuildControl(definition_, readErrors_);
}

XiCvActionControlCreateImp::~XiCvActionControlCreateImp() = default;

// Builds from the stored node with a fresh reader that reports to the error object of the first
// reading. If no control results, control_ stays empty and the copy does nothing when run.
void XiCvActionControlCreateImp::BuildControl(const XiResNode& node, const XiError& errors) {
    XiResource reader = XiMake<XiResourceImp>(node, errors);
    PromptsHeldOff held;
    XiHandle<XiImp> made;
    interface_->CreateObject(made, *reader);
    if (auto* control = dynamic_cast<XiControlImp*>(made.Get()))
        control_ = XiHandle<XiControlImp>(control);
}

void XiCvActionControlCreateImp::Bind(const XiResVariableContext& context) {
    if (!interface_ || control_.IsEmpty())
        return;
    UtilBindPresent(context, {&focusSuccessor_, &formName_, &controlId_, &itemNumber_, &text_});
    for (const auto& group : groups_)
        UtilBindPresent(context, {group.get()});
    const XiHandle<XiResVariableContextImp> windowContext(interface_->GetContext());
    // A bound field is resolved in the window's context, not in the one passed to Bind, because
    // the control will live in the window. Its hooks are bound to the same context below.
    if (control_->IsKindOf(XiCvFieldImp::StaticTypeId()))
        static_cast<XiCvFieldImp*>(control_.Get())->ResolveBinding(interface_->GetContext());
    SendHookEvent(*control_, [&](XiCvHookImp& hook) { hook.BindNames(windowContext); });
    const int32_t id = control_->GetId();
    // The new control is not in the window yet, so a hit means another control has the id. This
    // only reports; Execute checks again, as the id argument may replace the id or the window may
    // have changed by then.
    if (IdInUse(*interface_, id))
        Report(kCodeIdInUse, kXiMsgControlCreateIdUsedAtBind, id);
}

ExecuteStatus XiCvActionControlCreateImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (!interface_ || control_.IsEmpty())
        return kXiExecuteGoOn;
    // A statement inside a loop inserts its control on the first successful run and reports on
    // later ones. A run refused below leaves created_ unset, so it can be tried again.
    if (created_) {
        Report(kXiErrRunTime, kXiMsgControlCreateAgain, XiString());
        return kXiExecuteGoOn;
    }
    // Holds the window while argument expressions are evaluated and children are added.
    const XiHandle<XiControlImp> keepWindow(interface_);
    // Read before the insertion: without a usable argument, the new control is placed ahead of the
    // one that has the focus now.
    const int32_t successor =
        UtilUsable(focusSuccessor_) ? XiArgumentLong(focusSuccessor_, context) : interface_->GetFocusId();
    // The id has to be set before the check below, which tests the final id, and before groups and
    // focus links store it.
    if (UtilUsable(controlId_))
        control_->SetId(XiArgumentLong(controlId_, context));
    // The item number has no common setter, so each kind is tried in turn; a control of another
    // kind ignores the argument.
    if (UtilUsable(itemNumber_)) {
        const int32_t number = XiArgumentLong(itemNumber_, context);
        if (control_->IsKindOf(XiFieldImp::StaticTypeId()))
            static_cast<XiFieldImp*>(control_.Get())->SetItemNumber(number);
        else if (control_->IsKindOf(XiCheckBoxImp::StaticTypeId()))
            static_cast<XiCheckBoxImp*>(control_.Get())->SetItemNumber(number);
        else if (control_->IsKindOf(XiListImp::StaticTypeId()))
            static_cast<XiListImp*>(control_.Get())->SetItemNumber(number);
    }
    if (IdInUse(*interface_, control_->GetId())) {
        Report(kCodeIdInUse, kXiMsgControlCreateIdUsed, control_->GetId());
        return kXiExecuteGoOn;
    }
    const XiString formName = UtilUsable(formName_) ? XiArgumentText(formName_, context) : XiString();
    XiHandle<XiFormImp> namedForm;
    // The form is looked up before anything is inserted, so an unknown name leaves the window as
    // it was.
    if (!formName.IsEmpty()) {
        interface_->FindForm(namedForm, formName);
        if (namedForm.IsEmpty()) {
            Report(kXiErrRunTime, kXiMsgControlCreateNoForm, formName);
            return kXiExecuteGoOn;
        }
    }
    // The prompt or caption.
    if (control_->IsKindOf(XiResFieldImp::StaticTypeId())) {
        auto* field = static_cast<XiResFieldImp*>(control_.Get());
        if (UtilUsable(text_))
            field->SetPromptText(XiArgumentText(text_, context));
        // Prompt building was held off when the control was made, so it is done here even without
        // a text argument, and after SetPromptText so that the prompt shows the new text.
        field->BuildPrompt(XiHandle<XiControlImp>(interface_));
    } else if ((control_->IsKindOf(XiResCheckBoxImp::StaticTypeId()) ||
                control_->IsKindOf(XiResRadioButtonImp::StaticTypeId())) &&
               !text_.IsEmpty()) {
        control_->SetText(XiArgumentText(text_, context));
    }
    // A named form takes the control itself; otherwise a field comes in a
    // form of its own (fields live only in forms) and the rest directly.
    if (namedForm.IsSet())
        namedForm->AddChild(control_);
    else
        interface_->AddChild(ObjectToInsert());
    for (const auto& group : groups_) {
        if (!UtilUsable(*group))
            continue;
        XiHandle<XiControlImp> found;
        // Groups refer to their members by id. An id that finds nothing, or a control that is not
        // a group, is passed over without a report.
        interface_->FindById(found, XiArgumentLong(*group, context));
        if (found.IsSet() && found->IsKindOf(XiGroupImp::StaticTypeId()))
            static_cast<XiGroupImp*>(found.Get())->AddMemberId(control_->GetId());
    }
    created_ = 1;
    LinkFocus(successor);
    return kXiExecuteGoOn;
}

XiHandle<XiControlImp> XiCvActionControlCreateImp::ObjectToInsert() {
    // A field is returned inside a new form. If no form could be created, the field itself is
    // handed back, as other controls are.
    if (!control_->IsKindOf(XiFieldImp::StaticTypeId()))
        return control_;
    XiHandle<XiFormImp> form;
    interface_->CreateForm(form);
    if (form.IsEmpty())
        return control_;
    form->AddChild(control_);
    return XiHandle<XiControlImp>(form);
}

void XiCvActionControlCreateImp::LinkFocus(int32_t successor) {
    const int32_t id = control_->GetId();
    XiControlImp* self = control_.Get();
    // Splices the control into the focus order. If control 5 leads to 7 and the new control has id
    // 9 with successor 7, then 5 is changed to lead to 9 and 9 to 7. Every control that led to the
    // successor is redirected. The new control is already in the window and is met by this walk,
    // so it is skipped.
    ForEachBelow(XiHandle<XiControlImp>(interface_), [&](XiControlImp& control) {
        if (&control != self && control.GetNextFocusId() == successor)
            control.SetNextFocusId(id);
    });
    control_->SetNextFocusId(successor);
}

void XiCvActionControlCreateImp::Report(int32_t code, XiStringId id, const XiString& argument) const {
    XiString message;
    LookupString(message, id, argument);
    // Messages go to the place of the control's definition; without a stored reference they are
    // dropped.
    if (errorReference_.IsSet())
        (void)errorReference_->Report(code, message);
}

void XiCvActionControlCreateImp::Report(int32_t code, XiStringId id, int32_t argument) const {
    XiString message;
    LookupString(message, id, argument);
    if (errorReference_.IsSet())
        (void)errorReference_->Report(code, message);
}

bool XiCvActionControlCreateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(
        typeCode, [](XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) {
            // The context is passed on because the constructor needs the window at once to create
            // the control.
            return static_cast<XiResActionImp*>(new XiCvActionControlCreateImp(reader, context));
        });
}
