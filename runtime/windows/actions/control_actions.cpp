/*
 * Implements script statements that act on a window's controls: query and set text, change
 * formats, icons, fonts and the default button, show, hide, move and measure.
 * RegisterControlStatements ties a factory to each statement keyword; the factory builds an action
 * whose constructor reads its properties from the resource. Bind then resolves the control
 * reference and the argument expressions, and Execute looks the control up again on each run and
 * applies the change. Bind has to come before Execute, because it empties arguments that do not
 * bind and Execute takes an empty argument as not given. Every Execute here returns
 * kXiExecuteGoOn, even when the control is missing or an argument is rejected.
 */
#include "runtime/windows/actions/control_actions.h"

#include <cassert>
#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/values/value_type.h"
#include "db/fileeng/validation.h"
#include "runtime/app/application.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xi/base/font.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/control_iter.h"
#include "xi/controls/button.h"
#include "xi/controls/control_group.h"
#include "xi/controls/field.h"
#include "xi/controls/icon.h"
#include "xi/controls/lists/list_column.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/shortcut_bar.h"

namespace {

// An argument that was defined but does not bind is replaced by an empty expression. The Execute
// methods test IsEmpty before they evaluate, so such an argument then counts as one the script
// left out, and the rest of the statement still runs.
void ForgetUnbound(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    if (argument.Defined.IsSet() && !argument.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        argument.Set(XiExpr());
}

// Reads each property of the composite through read; one it does not take
// is reported as unknown.
template <class Read> void ReadEach(XiResActionImp& statement, XiResourceImp& reader, Read read) {
    statement.IncRef(); // handles made while reading must not end the statement
    // A node that is not a composite gives no properties: read is never called and the statement
    // keeps its initial members.
    if (reader.ExpectComposite()) {
        while (reader.Next())
            if (!read(reader.GetKeywordId()))
                reader.ReportUnknownProperty();
    }
    // Gives back the count taken above, so that reading leaves the statement's own count balanced.
    // An early return added between the two calls would break this.
    statement.DecRef();
}

// For problems that belong to the statement as a whole and not to one property; SetDefaultButton
// and FontSet report through the reference of the property concerned where they can.
void ReportNote(XiStringId id) {
    XiString text;
    LookupString(text, id);
    ReportActionNote(kXiErrRunTime, text);
}

// The value of absent stands in twice: when the argument is empty, and when it evaluates to a
// value that is not set. FontSet uses this to keep the style it has so far, while
// ControlsVisibleSet passes false and so hides when no usable value is given.
bool BooleanOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context, bool absent) {
    if (argument.IsEmpty())
        return absent;
    const XiValue value = XiArgumentValue(argument, context);
    return value.IsSet() ? value.AsBoolean() : absent;
}

// The family codes of the names a script gives.
constexpr struct {
    // Compared with strcmp, so case counts: "Times" gives 2, while "times" is not found and is
    // reported by FontSet. "Default" is deliberately handled apart from this table, since it takes
    // more than a family code.
    const char* name;
    int32_t code;
} kFamilies[] = {{"System", 0}, {"Fixed", 1}, {"Times", 2}, {"Helvetica", 3}, {"Verdana", 4}};

// Factory for actions built from the reader alone. It has the signature RegisterAction expects,
// which is why the unused context parameter stays; the new action is returned as a raw pointer for
// the caller to take over.
template <class Action>
XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Action(reader);
}

// The query is a template argument because a registered factory is a plain function pointer and
// cannot carry a value. Each instantiation is a function of its own, so three keywords can share
// one action class.
template <XiCvActionControlQueryImp::Query kQuery>
XiResActionImp* CreateQuery(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionControlQueryImp(reader, kQuery);
}

// One class serves both statements: true builds the showing one, false the hiding one.
template <bool kShow>
XiResActionImp* CreateShow(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionControlShowImp(reader, kShow);
}

// True builds the statement that moves the control, false the one that reads its rectangle. Both
// read the same properties, as inputs in the first case and as outputs in the second.
template <bool kMove>
XiResActionImp* CreateRect(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionControlRectImp(reader, kMove);
}

} // namespace

// --- The control reference ---------------------------------------------------------

void XiCvControlActionImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Classes that override Bind for their own arguments call this one first; without that call
    // the control reference would stay unbound when Execute looks the control up.
    control_.Bind(XiResVariableContext(context));
}

// Searches from the interface of the running context, which may be null; the reference is then
// still asked. The result can be an empty handle, so callers test it before use.
XiHandle<XiControlImp> XiCvControlActionImp::FindControl(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiControlImp> control;
    control_.FindControl(control, FindInterfaceOf(context.Get()), XiResVariableContext(context));
    return control;
}

// --- GetText, ControlIsVisible, ControlIsEnabled ------------------------------------

XiCvActionControlQueryImp::XiCvActionControlQueryImp(XiResourceImp& reader, Query query) : query_(query) {
    // The result type is fixed while reading, before any control is known: a string for the text
    // query, a boolean for the other two. Execute must set a value of the same type on every path.
    SetResultType(XiResultTypeOf(query == Query::kText ? kXiTypeVarString : kXiTypeBoolean));
    // The reader's current value is itself the control reference, so there is no loop over
    // properties as in the statements that use ReadEach.
    control_.ReadProperty(reader);
}

ExecuteStatus XiCvActionControlQueryImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    // A missing control still produces a result: the empty text for a text query, false for the
    // visible and enabled queries. A script therefore reads false both for a hidden control and
    // for one that was not found.
    XiHandle<XiControlImp> control = FindControl(context);
    if (query_ == Query::kText) {
        XiString text;
        if (control.IsSet())
            control->GetText(text);
        XiSetResult(result, XiValue(text));
        return kXiExecuteGoOn;
    }
    bool answer = false;
    if (control.IsSet())
        answer = query_ == Query::kVisible ? control->IsVisible() : control->IsEnabled();
    XiSetResult(result, XiValue(answer));
    return kXiExecuteGoOn;
}

// --- SetText --------------------------------------------------------------------------

XiCvActionSetTextImp::XiCvActionSetTextImp(XiResourceImp& reader) {
    // The lambda returns true for a property it has read and false for one it does not know;
    // ReadEach reports the latter and goes on with the next property.
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        if (id == kXiKwStatementControl)
            control_.ReadProperty(reader);
        else if (id == kXiKwSetTextValue)
            text_.Read(reader);
        else
            return false;
        return true;
    });
}

void XiCvActionSetTextImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvControlActionImp::Bind(context);
    ForgetUnbound(text_, context);
}

ExecuteStatus XiCvActionSetTextImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                            const XiValue& result) {
    (void)result;
    // Declared before the lookup so that it is in force while FindControl runs and stays so until
    // the method returns.
    XiCvErrorCollectGuard collecting;
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty()) {
        // With no control there is nothing left to do, so what was collected during the lookup is
        // flushed here, if there is an application to do it.
        if (XiCvApplication* application = XiCvApplication::Get())
            (void)application->FlushCollectedErrors();
        return kXiExecuteGoOn;
    }
    // A data field shows its variable's value: its text is not the script's.
    if (control->IsKindOf(XiFieldImp::StaticTypeId())) {
        ReportNote(kXiMsgTextOfField);
        return kXiExecuteGoOn;
    }
    // An absent text leaves the control as it is. That differs from a text that evaluates to an
    // empty string, which is passed on to SetText.
    if (!text_.IsEmpty())
        control->SetText(XiArgumentText(text_, context));
    return kXiExecuteGoOn;
}

// --- ChangeFormat ----------------------------------------------------------------------

XiCvActionChangeFormatImp::XiCvActionChangeFormatImp(XiResourceImp& reader) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        // The five format keywords follow one another, so the distance from the first one is the
        // kind: kXiKwFirstFormat gives 0, kXiKwFirstFormat + 3 gives 3. A keyword before the first
        // gives a negative number and is refused like one past 4. Execute relies on this range
        // when it uses the kind as an index.
        const int32_t kind = id - kXiKwFirstFormat;
        if (kind < 0 || kind > 4)
            return false;
        auto format = std::make_unique<FormatArgument>();
        format->kind = kind;
        format->value.Read(reader);
        // A kind given twice is kept twice; Execute passes both to SetFormat in the order they
        // were read.
        formats_.push_back(std::move(format));
        return true;
    });
}

XiCvActionChangeFormatImp::XiCvActionChangeFormatImp(const XiCvActionChangeFormatImp& other)
    : XiResActionImp(other) {
    // The vector owns its arguments through unique_ptr, so each one is duplicated. Binding the
    // copy may empty an argument and must not touch the original's.
    for (const auto& format : other.formats_)
        formats_.push_back(std::make_unique<FormatArgument>(*format));
}

void XiCvActionChangeFormatImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    for (auto& format : formats_)
        ForgetUnbound(format->value, context);
}

ExecuteStatus XiCvActionChangeFormatImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    (void)result;
    // The formats are evaluated before the interface is looked up, so their expressions run even
    // if there turns out to be no window to tell.
    auto formats = XiMake<XiDbValidateFormatImp>();
    for (auto& format : formats_) {
        // Kinds that were left out, did not bind or have no value are not set in the new object,
        // which leaves them at whatever it starts with.
        if (format->value.IsEmpty())
            continue;
        const XiValue value = XiArgumentValue(format->value, context);
        assert(format->kind >= 0 && format->kind <= 4 && "reading drops the other kinds");
        if (value.IsSet())
            formats->SetFormat(static_cast<uint32_t>(format->kind), value);
    }
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    XiHandle<XiCvHookImp> hook = MakeCvHook(*interface);
    if (hook.IsEmpty())
        return kXiExecuteGoOn;
    XiHandleArray list(1);
    // The hook takes a list, here with the one format object. It is called even when no format was
    // set above.
    list.Append(formats);
    hook->FormatChanged(list);
    return kXiExecuteGoOn;
}

// --- SetIcon ------------------------------------------------------------------------

XiCvActionSetIconImp::XiCvActionSetIconImp(XiResourceImp& reader) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        if (id == kXiKwIconControlId) {
            control_.ReadProperty(reader);
        } else if (id == kXiKwIconId) {
            icon_.Read(reader);
        } else if (id == kXiKwIconBitmap) {
            XiString directory;
            if (XiCvApplication* application = XiCvApplication::Get())
                directory = application->GetName(0);
            // A later bitmap property replaces an earlier one. The directory stays empty when
            // there is no application to ask.
            bitmap_ = XiMake<XiResBitmapImp>(reader, directory);
        } else {
            return false;
        }
        return true;
    });
}

// The icon expression is copied by value, but the bitmap handle is copied as a handle: both
// statements then refer to the same bitmap resource.
XiCvActionSetIconImp::XiCvActionSetIconImp(const XiCvActionSetIconImp& other)
    : XiCvControlActionImp(other), icon_(other.icon_), bitmap_(other.bitmap_) {}

XiCvActionSetIconImp::~XiCvActionSetIconImp() = default;

void XiCvActionSetIconImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvControlActionImp::Bind(context);
    ForgetUnbound(icon_, context);
    if (bitmap_.IsSet())
        bitmap_->Bind(XiResScope(context));
}

ExecuteStatus XiCvActionSetIconImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                            const XiValue& result) {
    (void)result;
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty())
        return kXiExecuteGoOn;
    // A bitmap takes precedence over an icon id. Once bitmap_ is set, each path below returns
    // before icon_ is looked at.
    if (bitmap_.IsSet()) {
        // A bitmap that does not load changes nothing; the icon id is no fallback.
        if (!bitmap_->GetImage(XiExprContext(context)))
            return kXiExecuteGoOn;
        // The kind of control decides which setter is called, because they share no common one; a
        // control of none of the tested kinds is left alone without a report. The casts depend on
        // the IsKindOf test just before them.
        const XiHandle<XiBitmapImp> picture(bitmap_);
        if (control->IsKindOf(XiRectangleImp::StaticTypeId()))
            static_cast<XiRectangleImp*>(control.Get())->SetIcon(picture);
        else if (control->IsKindOf(XiButtonImp::StaticTypeId()))
            static_cast<XiButtonImp*>(control.Get())->SetUpBitmap(picture);
        else if (control->IsKindOf(XiColumnImp::StaticTypeId()))
            static_cast<XiColumnImp*>(control.Get())->SetIcon(picture);
        else if (control->IsKindOf(XiCellImp::StaticTypeId()))
            static_cast<XiCellImp*>(control.Get())->SetIcon(picture);
        return kXiExecuteGoOn;
    }
    if (icon_.IsEmpty())
        return kXiExecuteGoOn;
    // The tested kinds differ from the bitmap branch: this one looks for an icon control where
    // that one looks for a rectangle. A new kind of control may need an entry in both chains.
    const int32_t icon = XiArgumentLong(icon_, context);
    if (control->IsKindOf(XiButtonImp::StaticTypeId()))
        static_cast<XiButtonImp*>(control.Get())->SetBitmapId(static_cast<uint32_t>(icon));
    else if (control->IsKindOf(XiIconImp::StaticTypeId()))
        static_cast<XiIconImp*>(control.Get())->SetIconId(static_cast<uint32_t>(icon));
    else if (control->IsKindOf(XiColumnImp::StaticTypeId()))
        static_cast<XiColumnImp*>(control.Get())->SetBitmapId(icon);
    else if (control->IsKindOf(XiCellImp::StaticTypeId()))
        static_cast<XiCellImp*>(control.Get())->SetBitmapId(icon);
    return kXiExecuteGoOn;
}

// --- SetDefaultButton ----------------------------------------------------------------

XiCvActionSetDefaultButtonImp::XiCvActionSetDefaultButtonImp(XiResourceImp& reader) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        if (id == kXiKwStatementControl)
            control_.ReadProperty(reader);
        else if (id == kXiKwDefaultFlag)
            default_ = reader.GetBoolean() ? 1 : 0;
        else
            return false;
        return true;
    });
}

ExecuteStatus XiCvActionSetDefaultButtonImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                     const XiValue& result) {
    (void)result;
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty())
        return kXiExecuteGoOn;
    if (control->IsKindOf(XiButtonImp::StaticTypeId())) {
        static_cast<XiButtonImp*>(control.Get())->SetDefault(default_ != 0);
        return kXiExecuteGoOn;
    }
    // The control exists but is no button. The message names its id and goes through control_, so
    // that it is reported for the property that names the control.
    XiString text;
    LookupString(text, kXiMsgNotAButton, control->GetId());
    control_.ReportError(text);
    return kXiExecuteGoOn;
}

// --- ControlShow, ControlHide -------------------------------------------------------

XiCvActionControlShowImp::XiCvActionControlShowImp(XiResourceImp& reader, bool show) : show_(show) {
    control_.ReadProperty(reader);
}

ExecuteStatus XiCvActionControlShowImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                const XiValue& result) {
    (void)result;
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    // Hiding needs the interface to ask about the focus, so without one it stops here. Showing
    // does not use the interface after this point and goes on. The dereference of interface
    // further down depends on this test.
    if (!interface && !show_)
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty())
        return kXiExecuteGoOn;
    // A control about to be hidden must not keep the focus. It counts as holding it when it is the
    // focus control or the direct parent of it; a deeper ancestor does not. For a group with a
    // focused field inside, the parent test matches.
    if (!show_) {
        XiHandle<XiControlImp> focus;
        interface->GetFocusControl(focus);
        XiHandle<XiControlImp> focusParent;
        if (focus.IsSet())
            focusParent = focus->GetParent();
        const bool holdsFocus =
            focus.Get() == control.Get() || (focusParent.IsSet() && focusParent.Get() == control.Get());
        // The focus is moved to the window itself. If that is refused, the control stays visible
        // and keeps the focus, so the hiding must come after this step.
        if (holdsFocus && !interface->MoveFocusTo(XiHandle<XiControlImp>(interface), 0))
            return kXiExecuteGoOn;
    }
    control->SetShown(show_);
    return kXiExecuteGoOn;
}

// --- ControlsVisibleSet ---------------------------------------------------------------

XiCvActionControlsVisibleSetImp::XiCvActionControlsVisibleSetImp(XiResourceImp& reader) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        if (id == kXiKwStatementControl) {
            // The property may occur several times, and each occurrence adds one more control. The
            // entry and section ids below are gathered in the same way.
            controls_.push_back(std::make_unique<ControlReference>());
            controls_.back()->ReadProperty(reader);
        } else if (id == kXiKwControlsVisible) {
            visible_.Read(reader);
        } else if (id == kXiKwShortcutEntryId || id == kXiKwShortcutSectionId) {
            Expressions& ids = id == kXiKwShortcutEntryId ? entryIds_ : sectionIds_;
            ids.push_back(std::make_unique<ActionExpression>());
            ids.back()->Read(reader);
        } else {
            return false;
        }
        return true;
    });
}

// The three lists own their elements through unique_ptr, so each element is duplicated and the
// copy can be bound, and its ids dropped, without changing the original.
XiCvActionControlsVisibleSetImp::XiCvActionControlsVisibleSetImp(const XiCvActionControlsVisibleSetImp& other)
    : XiResActionImp(other), visible_(other.visible_) {
    for (const auto& control : other.controls_)
        controls_.push_back(std::make_unique<ControlReference>(*control));
    for (const auto& id : other.entryIds_)
        entryIds_.push_back(std::make_unique<ActionExpression>(*id));
    for (const auto& id : other.sectionIds_)
        sectionIds_.push_back(std::make_unique<ActionExpression>(*id));
}

void XiCvActionControlsVisibleSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ForgetUnbound(visible_, context);
    for (auto& control : controls_)
        control->Bind(XiResVariableContext(context));
    // Ids that are empty after binding are removed from the lists for good, so SetBarItems can
    // evaluate each remaining one without testing it. Since erase returns the next position, the
    // iterator is advanced only when the id is kept.
    for (Expressions* ids : {&entryIds_, &sectionIds_}) {
        for (auto at = ids->begin(); at != ids->end();) {
            ForgetUnbound(**at, context);
            at = (*at)->IsEmpty() ? ids->erase(at) : at + 1;
        }
    }
}

ExecuteStatus XiCvActionControlsVisibleSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                       const XiValue& result) {
    (void)result;
    // Evaluated once, so that all controls and bar items get the same state. With no usable value
    // it is false, and the statement hides.
    const bool visible = BooleanOf(visible_, context, false);
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    for (auto& reference : controls_) {
        XiHandle<XiControlImp> control;
        reference->FindControl(control, interface, XiResVariableContext(context));
        // The first control not found ends the statement. With three controls and the second
        // missing, the first has already been changed, while the third and the bar items are not
        // reached.
        if (control.IsEmpty())
            return kXiExecuteGoOn;
        // A reference may lead to the window itself; it is passed over, so this statement does not
        // show or hide a whole window.
        if (!control->IsKindOf(XiInterfaceImp::StaticTypeId()))
            control->SetShown(visible);
    }
    if (interface && (!entryIds_.empty() || !sectionIds_.empty()))
        SetBarItems(*interface, context, visible);
    return kXiExecuteGoOn;
}

void XiCvActionControlsVisibleSetImp::SetBarItems(XiControlImp& interface,
                                                  const XiHandle<XiResVariableContextImp>& context,
                                                  bool visible) {
    // The ids still looked for; each is taken out where a bar holds it.
    std::vector<ActionExpression*> entries, sections;
    // The working lists hold plain pointers into entryIds_ and sectionIds_. They stay valid
    // because those two vectors are not changed while this method runs, and erasing from a working
    // list leaves the statement's ids in place for the next run.
    for (auto& id : entryIds_)
        entries.push_back(id.get());
    for (auto& id : sectionIds_)
        sections.push_back(id.get());
    XiControlIterImp children{XiHandle<XiControlImp>(&interface)};
    // Stops as soon as both lists are empty, so bars after that point are not visited. An id that
    // no bar holds stays in its list to the end and is dropped without a report.
    for (; children.HasCurrent() && !(entries.empty() && sections.empty()); children.Next()) {
        XiControlImp* child = children.Current();
        if (!child->IsKindOf(XiShortcutBarImp::StaticTypeId()))
            continue;
        auto* bar = static_cast<XiShortcutBarImp*>(child);
        // An id is settled by the first bar that has it; the same id in a later bar is not
        // touched. The expression is evaluated anew for each bar searched. With ids 5 and 7 and a
        // first bar holding only 5, just 7 is looked for in the second bar.
        for (auto at = entries.begin(); at != entries.end();) {
            XiHandle<XiShortcutBarEntryImp> entry;
            bar->FindEntryById(entry, XiArgumentLong(**at, context));
            if (entry.IsEmpty()) {
                ++at;
                continue;
            }
            entry->SetShown(visible);
            at = entries.erase(at);
        }
        for (auto at = sections.begin(); at != sections.end();) {
            XiHandle<XiShortcutBarSectionImp> section;
            bar->FindSectionById(section, XiArgumentLong(**at, context));
            if (section.IsEmpty()) {
                ++at;
                continue;
            }
            section->SetShown(visible);
            at = sections.erase(at);
        }
    }
}

// --- ControlMove, ControlRectangleGet -------------------------------------------------

XiCvActionControlRectImp::XiCvActionControlRectImp(XiResourceImp& reader, bool move) : move_(move) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        if (id == kXiKwStatementControl)
            control_.ReadProperty(reader);
        else if (id >= kXiKwMovePixelTop && id < kXiKwMovePixelTop + 4)
            pixels_[id - kXiKwMovePixelTop].Read(reader);
        else if (id >= kXiKwMoveFormTop && id < kXiKwMoveFormTop + 4)
            units_[id - kXiKwMoveFormTop].Read(reader);
        else
            return false;
        return true;
    });
}

XiCvActionControlRectImp::XiCvActionControlRectImp(const XiCvActionControlRectImp& other)
    : XiCvControlActionImp(other),
      move_(other.move_), pixels_{other.pixels_[0], other.pixels_[1], other.pixels_[2], other.pixels_[3]},
      units_{other.units_[0], other.units_[1], other.units_[2], other.units_[3]} {}

void XiCvActionControlRectImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvControlActionImp::Bind(context);
    // The same binding serves both directions: Move evaluates these expressions, while Get writes
    // to them.
    for (int i = 0; i < 4; ++i) {
        ForgetUnbound(pixels_[i], context);
        ForgetUnbound(units_[i], context);
    }
}

ExecuteStatus XiCvActionControlRectImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                const XiValue& result) {
    (void)result;
    if (move_)
        Move(context);
    else
        Get(context);
    return kXiExecuteGoOn;
}

namespace {

// REQUIRES: 0 <= index < 4 (top, left, bottom, right).
int32_t& Edge(XiRect& rect, int index) {
    // Maps the index shared by pixels_ and units_ to the member of the rectangle. The result
    // refers into the caller's rect, so Move can assign through it, and it must not outlive that
    // rect.
    assert(index >= 0 && index < 4);
    int32_t* edges[] = {&rect.top, &rect.left, &rect.bottom, &rect.right};
    return *edges[index];
}

} // namespace

void XiCvActionControlRectImp::Move(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty())
        return;
    XiHandle<XiInterfaceImp> interface;
    control->GetInterface(interface);
    // Starting from the present rectangle lets the script name just some edges. With top 10, left
    // 20, bottom 50, right 120 and only a bottom of 80 given, the control gets 10, 20, 80, 120: it
    // grows and does not shift.
    XiRect rect;
    control->GetRect(rect);
    for (int i = 0; i < 4; ++i) {
        if (!units_[i].IsEmpty() && interface.IsSet()) {
            const auto units = static_cast<int16_t>(XiArgumentLong(units_[i], context));
            // Edges 0 and 2 are vertical positions, 1 and 3 horizontal ones. The value is
            // converted on its own axis with zero on the other, and just that axis is taken from
            // the result.
            const bool vertical = i == 0 || i == 2;
            const XiPoint pixels =
                interface->FormUnitsToPixels(vertical ? XiPoint{units, 0} : XiPoint{0, units});
            Edge(rect, i) = vertical ? pixels.vertical : pixels.horizontal;
        }
        // Runs after the form units, so a pixel value wins where both are given for the same edge.
        // Both values are narrowed to 16 bits before use.
        if (!pixels_[i].IsEmpty())
            Edge(rect, i) = static_cast<int16_t>(XiArgumentLong(pixels_[i], context));
    }
    // Checked once all edges are in, since a single edge may pass its opposite until that one is
    // set too. With left 20, giving only a right of 5 is reported and the control keeps its
    // rectangle. Equal edges are accepted.
    if (rect.left > rect.right || rect.top > rect.bottom) {
        ReportNote(kXiMsgRectangleInverted);
        return;
    }
    control->SetRect(rect, true);
}

void XiCvActionControlRectImp::Get(const XiHandle<XiResVariableContextImp>& context) {
    XiRect pixels, units;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get())) {
        (void)interface->CanLeaveFocus();
        XiHandle<XiControlImp> control = FindControl(context);
        // A group or a missing control leaves both rectangles as they were constructed. The
        // outputs below are written in any case, so a script's variables do not keep values from
        // an earlier call.
        if (control.IsSet() && !control->IsKindOf(XiGroupImp::StaticTypeId())) {
            control->GetRect(pixels);
            // Form units are derived from the same pixel rectangle, so the two sets of outputs
            // describe one moment.
            units = interface->PixelRectToFormUnits(pixels);
        }
    } else {
        (void)FindControl(context); // reports the missing control
    }
    for (int i = 0; i < 4; ++i) {
        XiSetOutput(units_[i], XiResVariableContext(context), XiValue(Edge(units, i)));
        XiSetOutput(pixels_[i], XiResVariableContext(context), XiValue(Edge(pixels, i)));
    }
}

// --- FontSet -------------------------------------------------------------------------

XiCvActionFontSetImp::XiCvActionFontSetImp(XiResourceImp& reader) {
    ReadEach(*this, reader, [&](XiResKeywordId id) {
        switch (id) {
        case kXiKwFontSetControl:
            control_.ReadProperty(reader);
            return true;
        case kXiKwFontSetFamily:
            family_.Read(reader);
            // Taken right after the family is read, while the reader still stands at that
            // property, so that an unknown family name can later be reported there.
            reader.MakeErrorReference(familyError_);
            return true;
        case kXiKwFontSetSize:
            size_.Read(reader);
            return true;
        case kXiKwFontSetBold:
            bold_.Read(reader);
            return true;
        case kXiKwFontSetItalic:
            italic_.Read(reader);
            return true;
        case kXiKwFontSetUnderline:
            underline_.Read(reader);
            return true;
        default:
            return false;
        }
    });
}

XiCvActionFontSetImp::XiCvActionFontSetImp(const XiCvActionFontSetImp& other)
    : XiCvControlActionImp(other), family_(other.family_), size_(other.size_), bold_(other.bold_),
      italic_(other.italic_), underline_(other.underline_), familyError_(other.familyError_) {}

void XiCvActionFontSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvControlActionImp::Bind(context);
    // Each argument is bound by itself; one that fails is emptied and falls back to its default in
    // Execute, and the others keep their values.
    for (ActionExpression* argument : {&family_, &size_, &bold_, &italic_, &underline_})
        ForgetUnbound(*argument, context);
}

ExecuteStatus XiCvActionFontSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                            const XiValue& result) {
    (void)result;
    XiHandle<XiControlImp> control = FindControl(context);
    if (control.IsEmpty())
        return kXiExecuteGoOn;
    if (control->IsKindOf(XiInterfaceImp::StaticTypeId())) {
        ReportNote(kXiMsgFontOfInterface);
        return kXiExecuteGoOn;
    }
    // The starting values for whatever the script leaves out: size 10 and no styles, with the
    // family "System" when none is named. For "Default" they are replaced by those of the default
    // font.
    int32_t size = 10;
    bool bold = false, italic = false, underline = false;
    const XiString family = family_.IsEmpty() ? XiString("System") : XiArgumentText(family_, context);
    // -1 marks a name not found yet. "Default" is not in the table and so leaves the loop with -1,
    // which the next block replaces on both of its paths.
    int32_t code = -1;
    for (const auto& known : kFamilies)
        if (std::strcmp(family.c_str(), known.name) == 0)
            code = known.code;
    if (std::strcmp(family.c_str(), "Default") == 0) {
        XiFontHandle font;
        XiFontGetDefault(font);
        if (font.IsSet()) {
            code = font->GetFamily();
            size = font->GetSize();
            bold = font->IsBold();
            italic = font->IsItalic();
            underline = font->IsUnderline();
        } else {
            // Without a default font, fall back to the code of "System"; size and styles keep
            // their starting values, and the name is not reported as unknown.
            code = 0;
        }
    }
    if (code < 0) {
        XiString text;
        LookupString(text, kXiMsgUnknownFontFamily, family.c_str());
        if (familyError_.IsSet()) {
            (void)familyError_->Report(kXiErrRunTime, text);
            // The report is also forwarded to the action notes if there are any. Clearing comes
            // last: before it the forward still needs the content, and after it a further run
            // starts without the old message.
            XiError note;
            GetActionNoteErrors(note);
            if (note.IsSet())
                (void)familyError_->ForwardTo(note);
            familyError_->Clear();
        } else {
            ReportActionNote(kXiErrRunTime, text);
        }
        return kXiExecuteGoOn;
    }
    // The explicit arguments are applied after the family, so they override what "Default"
    // supplied. "Default" with only a bold argument keeps the default font's size, italic and
    // underline.
    if (!size_.IsEmpty())
        size = XiArgumentLong(size_, context);
    const XiApplication* application = XiApplication::Get();
    const double scale = application ? application->GetFontScale() : 1.0;
    // The scale applies to a given size and a default one alike, and the fraction is cut off: size
    // 10 at a scale of 1.25 is 12.5 and becomes 12.
    const auto effective = static_cast<int32_t>(size * scale);
    bold = BooleanOf(bold_, context, bold);
    italic = BooleanOf(italic_, context, italic);
    underline = BooleanOf(underline_, context, underline);
    XiFontHandle font;
    XiFontGet(font, code, effective, bold, italic, underline);
    // A list column takes the font through its own SetFont.
    control->SetFont(font);
    return kXiExecuteGoOn;
}

// --- Registration ---------------------------------------------------------------------

bool RegisterControlStatements() {
    using Query = XiCvActionControlQueryImp::Query;
    // The calls are chained with &&, so the first registration that fails ends the chain: the
    // statements after it are not registered, those before it remain, and the caller gets false. A
    // new statement needs its keyword and factory added here before a script can use it.
    return RegisterAction(kXiKwControlRectangleGetStatement, &CreateRect<false>) &&
           RegisterAction(kXiKwSetDefaultButtonStatement, &Create<XiCvActionSetDefaultButtonImp>) &&
           RegisterAction(kXiKwGetTextStatement, &CreateQuery<Query::kText>) &&
           RegisterAction(kXiKwSetTextStatement, &Create<XiCvActionSetTextImp>) &&
           RegisterAction(kXiKwChangeFormatStatement, &Create<XiCvActionChangeFormatImp>) &&
           RegisterAction(kXiKwSetIconStatement, &Create<XiCvActionSetIconImp>) &&
           RegisterAction(kXiKwControlIsEnabledStatement, &CreateQuery<Query::kEnabled>) &&
           RegisterAction(kXiKwControlHideStatement, &CreateShow<false>) &&
           RegisterAction(kXiKwControlShowStatement, &CreateShow<true>) &&
           RegisterAction(kXiKwControlIsVisibleStatement, &CreateQuery<Query::kVisible>) &&
           RegisterAction(kXiKwControlMoveStatement, &CreateRect<true>) &&
           RegisterAction(kXiKwFontSetStatement, &Create<XiCvActionFontSetImp>) &&
           RegisterAction(kXiKwControlsVisibleSetStatement, &Create<XiCvActionControlsVisibleSetImp>);
}
