/*
 * Carries out the script statements that open, change, query and close progress bars and that
 * write to the status bar. Opening a bar puts it into one list shared by the whole program and
 * returns its id; the other progress statements evaluate an id and look the bar up there. The
 * list's handles keep the bars alive until they are closed singly or all together at window
 * release. Statements read their arguments when constructed, drop those that fail to bind in Bind,
 * and evaluate the rest in Execute, so a dropped argument acts like one never given.
 */
#include "runtime/windows/actions/progress_actions.h"

#include <cassert>
#include <utility>

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_ids.h"
#include "core/values/value_type.h"
#include "runtime/windows/references.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xin/app.h"
#include "xin/main_frame.h"

namespace {

struct OpenEntry {
    int32_t id;
    XiHandle<XiCvProgressBarImp> progress;
};

// The open progress bars, with the capacity managed in steps of 20 (a
// vector's own growth would hide when storage is taken and freed).
struct OpenList {
    // Ids start at 1, which leaves 0 free to mean no bar. The counter is not part of what closing
    // clears, so an old id held by a script cannot hit a newer bar.
    std::vector<OpenEntry> entries;
    int32_t nextId = 1;
};

OpenList& List() {
    static OpenList list;
    return list;
}

// The moment's status text, shown while the status-bar option is on.
void ShowStatusText(const XiString& text) {
    // Without a main frame, or with the option off, the text is dropped and not kept for later.
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->status_bar_wait_mode)
        frame->StatusLineShow(text.c_str());
}

void ForgetUnbound(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    // Emptying the argument is what lets the Execute methods test IsEmpty alone, without asking
    // whether binding failed.
    if (argument.Defined.IsSet() && !argument.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        argument.Set(XiExpr());
}

// Text or number arguments when given; the defaults otherwise.
XiString TextIfGiven(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    return argument.IsEmpty() ? XiString() : XiArgumentText(argument, context);
}

// The 0 for a missing argument is a real value to some callers: it moves the position to 0, while
// ProgressBarOpen takes a step of 0 as not given.
int32_t LongIfGiven(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    return argument.IsEmpty() ? 0 : XiArgumentLong(argument, context);
}

// The flag is a template parameter because RegisterAction takes a plain function with no room for
// extra data. Two statements thus share one class.
template <bool kDefaultText>
XiResActionImp* CreateStatusBarSet(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionStatusBarSetImp(reader, kDefaultText);
}

} // namespace

// --- The open list ---------------------------------------------------------------

int32_t OpenProgressBarList::Add(const XiHandle<XiCvProgressBarImp>& progress) {
    assert(progress.IsSet() && "an open entry holds its progress bar");
    OpenList& list = List();
    // Storage is extended only when full. With a growth of 20 the first bar reserves 20 places and
    // the 21st asks for 40.
    if (list.entries.size() == list.entries.capacity())
        list.entries.reserve(list.entries.capacity() + kGrowth);
    const int32_t id = list.nextId++;
    // Entries stay in id order, and a closed id never comes back.
    assert(id > 0 && (list.entries.empty() || list.entries.back().id < id));
    list.entries.push_back(OpenEntry{id, progress});
    return id;
}

// The pointer does not own the bar. A caller during whose work events may run has to take its own
// handle, as a close would otherwise end the bar under it.
XiCvProgressBarImp* OpenProgressBarList::Find(int32_t id) {
    for (const OpenEntry& entry : List().entries)
        if (entry.id == id)
            return entry.progress.Get();
    return nullptr;
}

void OpenProgressBarList::Remove(int32_t id) {
    std::vector<OpenEntry>& entries = List().entries;
    for (auto at = entries.begin(); at != entries.end(); ++at) {
        if (at->id != id)
            continue;
        // The window may run events while it closes: take it out first.
        XiHandle<XiCvProgressBarImp> closing = std::move(at->progress);
        entries.erase(at);
        // Erasing keeps a vector's capacity, so the last close swaps in a fresh vector to give the
        // storage back.
        if (entries.empty())
            std::vector<OpenEntry>().swap(entries);
        // Dropping the handle comes last, when the list is consistent again. The iterator is
        // invalid after the erase, so the method must return here and not loop on.
        closing.Reset();
        return;
    }
}

void OpenProgressBarList::CloseAll() {
    std::vector<OpenEntry> closing;
    // The entries are moved out before any bar is released, so code running while a bar closes
    // finds an empty list and not one being torn down. The swap also leaves the list without
    // capacity.
    closing.swap(List().entries);
    closing.clear();
}

int32_t OpenProgressBarList::GetCount() {
    return static_cast<int32_t>(List().entries.size());
}

int32_t OpenProgressBarList::GetCapacity() {
    return static_cast<int32_t>(List().entries.capacity());
}

void CloseAllProgressBars() {
    OpenProgressBarList::CloseAll();
}

// --- ProgressBarOpen -------------------------------------------------------------

XiCvActionProgressBarOpenImp::XiCvActionProgressBarOpenImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeLongInt));
    // The raised count keeps a handle taken and dropped during reading from ending the statement
    // inside its own constructor.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwProgressTitle:
                title_.Read(reader);
                break;
            case kXiKwProgressText:
                text_.Read(reader);
                break;
            case kXiKwProgressSubText:
                subText_.Read(reader);
                break;
            case kXiKwProgressMaximum:
                maximum_.Read(reader);
                break;
            case kXiKwProgressStep:
                step_.Read(reader);
                break;
            case kXiKwProgressCancel:
                cancel_.Read(reader);
                break;
            case kXiKwProgressTop:
                // The window's place is a fixed number from the resource, read once; the other
                // arguments are expressions evaluated at each run.
                top_ = reader.GetInteger();
                break;
            case kXiKwProgressLeft:
                left_ = reader.GetInteger();
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

void XiCvActionProgressBarOpenImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    for (ActionExpression* argument : {&title_, &text_, &subText_, &maximum_, &step_, &cancel_})
        ForgetUnbound(*argument, context);
}

ExecuteStatus XiCvActionProgressBarOpenImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    // All arguments are evaluated before the bar is made, so none of the scripts' expressions runs
    // with a half-filled window open.
    const XiString title = TextIfGiven(title_, context);
    const XiString text = TextIfGiven(text_, context);
    const XiString subText = TextIfGiven(subText_, context);
    const int32_t maximum = LongIfGiven(maximum_, context);
    const int32_t step = LongIfGiven(step_, context);
    // A bar can be cancelled unless the argument evaluates to false; a missing argument or one
    // without a value keeps the button. The constructor takes the opposite flag, hence the
    // negation.
    bool cancel = true;
    if (!cancel_.IsEmpty()) {
        const XiValue value = XiArgumentValue(cancel_, context);
        cancel = value.IsEmpty() || value.AsBoolean();
    }
    auto progress = XiMake<XiCvProgressBarImp>(title, !cancel, top_, left_);
    XiCvBarWindowImp& window = progress->GetWindow();
    window.SetSubText(subText);
    window.SetPosition(0);
    window.SetText(text);
    window.SetMaximum(maximum);
    // A step that is missing or 0 leaves the window's own step in place.
    if (step != 0)
        window.SetStep(step);
    // The list must take its handle before the local one goes out of scope, as that is what keeps
    // the bar open after the statement ends.
    XiSetResult(result, XiValue(OpenProgressBarList::Add(progress)));
    return kXiExecuteGoOn;
}

// --- The statements on an open progress window ------------------------------------

void XiCvProgressIdActionImp::ReadOwnId(XiResourceImp& reader) {
    // The source position is kept for the message FindProgress gives when no bar has the id.
    reader.GetSourceReference(sourceReference_);
    id_.Read(reader);
}

void XiCvProgressIdActionImp::BindArgument(ActionExpression& argument,
                                           const XiHandle<XiResVariableContextImp>& context) {
    ForgetUnbound(argument, context);
}

void XiCvProgressIdActionImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ForgetUnbound(id_, context);
    // An id that failed to bind has been emptied and gets no type message. One of another type is
    // reported but kept, and is still converted when the statement runs.
    if (id_.IsEmpty() || id_.Bound->GetTypeCode() == kXiTypeLongInt)
        return;
    XiString message;
    LookupString(message, kXiMsgIdNotLongInt);
    id_.ReportError(message);
}

XiCvProgressBarImp* XiCvProgressIdActionImp::FindProgress(const XiHandle<XiResVariableContextImp>& context,
                                                          bool reportNoValue, int32_t* idOut) {
    // A missing id argument yields null without a note, whatever reportNoValue says. An id without
    // a value is quiet only if reportNoValue is false; otherwise it counts as 0, as null does in
    // both cases, and is reported as no such bar.
    if (id_.IsEmpty())
        return nullptr;
    const XiValue value = XiArgumentValue(id_, context);
    if (value.IsEmpty() && !reportNoValue)
        return nullptr;
    const int32_t id = value.IsEmpty() || value->IsNull() ? 0 : value.AsLongInt();
    XiCvProgressBarImp* progress = id != 0 ? OpenProgressBarList::Find(id) : nullptr;
    if (!progress)
        ReportActionNote(kXiErrRunTime, XiCvPlacedMessage(sourceReference_, kXiMsgNoSuchProgressBar));
    // Written whether or not a bar was found, but not on the two early returns, so a caller sets
    // its variable beforehand.
    if (idOut)
        *idOut = id;
    return progress;
}

XiCvActionProgressBarPositionSetImp::XiCvActionProgressBarPositionSetImp(XiResourceImp& reader) {
    reader.GetSourceReference(sourceReference_);
    XiReadArguments(*this, reader,
                    {XiArgumentSlot{kXiKwProgressId, &id_}, {kXiKwProgressPosition, &position_}});
}

void XiCvActionProgressBarPositionSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvProgressIdActionImp::Bind(context);
    BindArgument(position_, context);
}

ExecuteStatus XiCvActionProgressBarPositionSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                           const XiValue& result) {
    (void)result;
    if (XiCvProgressBarImp* progress = FindProgress(context, false))
        progress->SetPosition(LongIfGiven(position_, context));
    return kXiExecuteGoOn;
}

XiCvActionProgressBarSetImp::XiCvActionProgressBarSetImp(XiResourceImp& reader) {
    reader.GetSourceReference(sourceReference_);
    XiReadArguments(*this, reader,
                    {XiArgumentSlot{kXiKwProgressId, &id_},
                     {kXiKwProgressTitle, &title_},
                     {kXiKwProgressText, &text_},
                     {kXiKwProgressSubText, &subText_}});
}

void XiCvActionProgressBarSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvProgressIdActionImp::Bind(context);
    for (ActionExpression* argument : {&title_, &text_, &subText_})
        BindArgument(*argument, context);
}

ExecuteStatus XiCvActionProgressBarSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                   const XiValue& result) {
    (void)result;
    XiCvProgressBarImp* progress = FindProgress(context, false);
    if (!progress)
        return kXiExecuteGoOn;
    XiHandle<XiCvProgressBarImp> keep(progress); // events may run meanwhile
    XiCvBarWindowImp& window = progress->GetWindow();
    // Only the parts given are changed, so a script can replace one text and leave the others
    // standing.
    if (!title_.IsEmpty())
        window.SetTitle(XiArgumentText(title_, context));
    if (!text_.IsEmpty())
        window.SetText(XiArgumentText(text_, context));
    if (!subText_.IsEmpty())
        window.SetSubText(XiArgumentText(subText_, context));
    return kXiExecuteGoOn;
}

XiCvActionProgressBarCancelledImp::XiCvActionProgressBarCancelledImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    ReadOwnId(reader);
}

ExecuteStatus XiCvActionProgressBarCancelledImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                         const XiValue& result) {
    XiCvProgressBarImp* progress = FindProgress(context, true);
    // The null test has to come first. An id with no open bar answers false, the same as a bar
    // nobody cancelled, and only the note tells them apart.
    XiSetResult(result, XiValue(progress != nullptr && progress->IsCancelled()));
    return kXiExecuteGoOn;
}

XiCvActionProgressBarCloseImp::XiCvActionProgressBarCloseImp(XiResourceImp& reader) {
    ReadOwnId(reader);
}

ExecuteStatus XiCvActionProgressBarCloseImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                     const XiValue& result) {
    (void)result;
    // The id comes back from FindProgress so that its expression is evaluated once; a second
    // evaluation could give another value and close a different bar.
    int32_t id = 0;
    if (FindProgress(context, false, &id))
        OpenProgressBarList::Remove(id);
    return kXiExecuteGoOn;
}

// --- The status bar ----------------------------------------------------------------

XiCvActionStatusBarSetImp::XiCvActionStatusBarSetImp(XiResourceImp& reader, bool defaultText)
    : defaultText_(defaultText ? 1 : 0) {
    XiReadArguments(*this, reader, {XiArgumentSlot{kXiKwStatusText, &text_}});
}

void XiCvActionStatusBarSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ForgetUnbound(text_, context);
}

ExecuteStatus XiCvActionStatusBarSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    (void)result;
    // No usable argument leaves the status bar as it is, whereas an argument that evaluates to an
    // empty text is still set.
    if (text_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString text = XiArgumentText(text_, context);
    // The default text is stored whatever the status-bar option says; the other kind goes through
    // ShowStatusText and depends on that option.
    if (defaultText_)
        XinStatusTextSet(text.c_str());
    else
        ShowStatusText(text);
    return kXiExecuteGoOn;
}

ExecuteStatus XiCvActionStatusBarClearImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                   const XiValue& result) {
    (void)context;
    (void)result;
    // Clearing puts the stored default text back in place of the moment's text, and like showing
    // one it works only while the option is on.
    ShowStatusText(XiString(XinStatusTextGet()));
    return kXiExecuteGoOn;
}

// --- Registration -------------------------------------------------------------------

bool RegisterProgressStatements() {
    // Hooked up first, so it holds even if a registration below fails. Without it, bars that
    // scripts left open would stay in the static list until the program's statics are destroyed.
    XiCvAtWindowRelease(&CloseAllProgressBars);
    // The chain stops at the first failure, so false can mean that several statements are not
    // registered.
    return RegisterAction(kXiKwStatusBarSetStatement, &CreateStatusBarSet<true>) &&
           RegisterAction(kXiKwStatusBarShowStatement, &CreateStatusBarSet<false>) &&
           RegisterAction(kXiKwStatusBarClearStatement, &XiCreateStatement<XiCvActionStatusBarClearImp>) &&
           RegisterAction(kXiKwProgressBarOpenStatement, &XiCreateStatement<XiCvActionProgressBarOpenImp>) &&
           RegisterAction(kXiKwProgressBarCloseStatement,
                          &XiCreateStatement<XiCvActionProgressBarCloseImp>) &&
           RegisterAction(kXiKwProgressBarPositionSetStatement,
                          &XiCreateStatement<XiCvActionProgressBarPositionSetImp>) &&
           RegisterAction(kXiKwProgressBarCancelledStatement,
                          &XiCreateStatement<XiCvActionProgressBarCancelledImp>) &&
           RegisterAction(kXiKwProgressBarSetStatement, &XiCreateStatement<XiCvActionProgressBarSetImp>);
}
