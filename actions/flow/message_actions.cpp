/*
 * These actions reach the user through the application object: they show a text, offer a question
 * with up to three labels, or prompt for a string; one more shows a section of the calling window.
 * Expressions are bound in Bind and turned into text in Execute. Note, Ask and AskString first try
 * to end the window's focused edit, and the latter two give up if it refuses. Ask returns the
 * status of the reply group it runs, while the others let the script go on.
 */
#include "actions/flow/message_actions.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/flow/action_support.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwQuestion = 3054;
// Labels and replies belong together by position: label 3199 and reply 3202 both have index 1, and
// the answer from the dialog indexes the replies in the same way.
constexpr XiResKeywordId kKwLabels[3] = {3198, 3199, 3200};
constexpr XiResKeywordId kKwReplies[3] = {3201, 3202, 3203};
constexpr XiResKeywordId kKwTarget = 3495;

// Lets the calling window end the edit of its focused field or cell; true
// when there is no window or the edit ended.
bool CommitEdit(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return true;
    // The handle keeps the window referenced until the call returns, even if ending the edit
    // causes others to release it.
    XiHandle<XiControlImp> keep(interface);
    return interface->CommitFocusedEdit();
}

} // namespace

// --- Note and Error ----------------------------------------------------------------

XiCvActionNoteImp::XiCvActionNoteImp(XiResourceImp& reader) {
    message.Read(reader);
}

void XiCvActionNoteImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(message, context);
}

// The outcome of the commit is ignored: the note appears even when the edit stays open. Without a
// message or an application nothing is shown.
ExecuteStatus XiCvActionNoteImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    (void)CommitEdit(context);
    XiApplication* application = XiApplication::Get();
    if (message.IsEmpty() || !application)
        return kXiExecuteGoOn;
    const XiString text = TextOf(message, context);
    // The text is passed as an argument and not as the format, so a percent sign in it, as in "50%
    // done", is shown literally.
    application->Note("%s", text.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionNoteImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionNoteImp>);
}

// Unlike Note, this leaves the focused edit alone and shows its text as a warning.
ExecuteStatus XiCvActionErrorImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    XiApplication* application = XiApplication::Get();
    if (message.IsEmpty() || !application)
        return kXiExecuteGoOn;
    const XiString text = TextOf(message, context);
    application->Warning("%s", text.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionErrorImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionErrorImp>);
}

// --- Ask -----------------------------------------------------------------------------

XiCvActionAskImp::XiCvActionAskImp(XiResourceImp& reader, const XiResVariableContext& context) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader,
                  {{kKwQuestion, &message},
                   {kKwLabels[0], &labels[0]},
                   {kKwLabels[1], &labels[1]},
                   {kKwLabels[2], &labels[2]}},
                  [&](XiResKeywordId id) {
                      // The replies are groups of actions rather than expressions, so they are
                      // built here with the context instead of going through the argument table. A
                      // keyword that matches none of the three is answered with false.
                      for (int i = 0; i < 3; ++i)
                          if (id == kKwReplies[i]) {
                              MakeGroupAction(replies[i], reader, context);
                              return true;
                          }
                      return false;
                  });
}

XiCvActionAskImp::XiCvActionAskImp(const XiCvActionAskImp& other)
    : XiResActionImp(other),
      message(other.message), labels{other.labels[0], other.labels[1], other.labels[2]} {
    // Each reply is cloned, not shared, so that binding a copy does not touch the groups of the
    // original. A position without a reply stays empty.
    for (int i = 0; i < 3; ++i)
        if (other.replies[i].IsSet())
            other.replies[i]->Clone(replies[i]);
}

void XiCvActionAskImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&message, &labels[0], &labels[1], &labels[2]});
    for (XiResAction& reply : replies)
        if (reply.IsSet())
            reply->Bind(context);
}

ExecuteStatus XiCvActionAskImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // If the edit cannot be ended, the question is not asked and no reply runs.
    if (!CommitEdit(context))
        return kXiExecuteGoOn;
    const XiString question = TextOf(message, context);
    XiString texts[3];
    for (int i = 0; i < 3; ++i)
        texts[i] = TextOf(labels[i], context);
    XiApplication* application = XiApplication::Get();
    // One label with text is enough to ask; when all three are empty there is nothing to choose,
    // and the question is skipped.
    if (!application || (texts[0].IsEmpty() && texts[1].IsEmpty() && texts[2].IsEmpty()))
        return kXiExecuteGoOn;
    const int32_t answer =
        application->Ask(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), "%s", question.c_str());
    // The answer is checked before it is used as an index. Answer 1 runs the reply of the second
    // label; a number outside 0 to 2, or a label without a reply, runs nothing.
    if (answer < 0 || answer > 2 || replies[answer].IsEmpty())
        return kXiExecuteGoOn;
    // The group may release this action (a window it closes); it stays for the call.
    const XiResAction reply = replies[answer];
    // The group gets the caller's result and its status is handed back, so a reply can both answer
    // for Ask and steer the script that follows.
    return reply->Execute(context, result);
}

bool XiCvActionAskImp::Register(XiResKeywordId typeCode) {
    // This constructor also takes the context, which it needs to build the reply groups, so the
    // creator is written out here instead of using CreateAction.
    return RegisterAction(typeCode, [](XiResourceImp& reader, const XiResVariableContext& context) {
        return static_cast<XiResActionImp*>(new XiCvActionAskImp(reader, context));
    });
}

// --- AskString -----------------------------------------------------------------------

XiCvActionAskStringImp::XiCvActionAskStringImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwQuestion, &message}, {kKwTarget, &target}});
}

void XiCvActionAskStringImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&message, &target});
}

ExecuteStatus XiCvActionAskStringImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiApplication* application = XiApplication::Get();
    // The edit is ended before the target is evaluated, so the prompt starts from the value just
    // committed. Without an application the edit is not touched.
    if (!application || !CommitEdit(context) || target.IsEmpty() || !target.IsEvaluable()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString prompt = TextOf(message, context);
    XiValue place;
    // The evaluation has to yield a place that can be written to, since a confirmed text is
    // assigned through it below.
    target.Evaluate(place, context, true);
    if (place.IsEmpty()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiValueType& type = place->GetType();
    // The display width sets the size of the prompt: width 20 gives a buffer of 21 bytes, the last
    // for the terminator. A missing type or a negative width counts as 0, which leaves room for
    // the terminator only.
    const int32_t width = type.IsSet() ? std::max(type->GetDisplayWidth(), 0) : 0;
    std::vector<char> buffer(static_cast<size_t>(width) + 1, '\0');
    // The current value is offered as the starting text. snprintf cuts it to the buffer and
    // terminates it, so with width 20 a text of 25 bytes starts as its first 20.
    std::snprintf(buffer.data(), buffer.size(), "%s", place.AsString().c_str());
    // The prompt edits the buffer in place and takes its full size, terminator included; a null
    // return means that the user did not confirm.
    const bool confirmed = application->PromptString(prompt.c_str(), buffer.data(),
                                                     static_cast<int32_t>(buffer.size())) != nullptr;
    // Only a confirmed text is written back, so a cancelled prompt leaves the target as it was and
    // answers false.
    if (confirmed)
        place.AssignValue(XiValue(buffer.data()));
    Answer(result, confirmed);
    return kXiExecuteGoOn;
}

bool XiCvActionAskStringImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAskStringImp>);
}

// --- Section -------------------------------------------------------------------------

XiCvActionSectionImp::XiCvActionSectionImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    sectionName = reader.GetName();
}

ExecuteStatus XiCvActionSectionImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    // Keeps the window referenced while it changes its section; its own return value becomes the
    // answer.
    XiHandle<XiControlImp> keep(interface);
    Answer(result, interface->ShowSection(sectionName));
    return kXiExecuteGoOn;
}

bool XiCvActionSectionImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSectionImp>);
}
