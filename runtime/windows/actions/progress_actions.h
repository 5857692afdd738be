#pragma once

#include <cstdint>
#include <vector>

#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/windows/progress_window.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Type codes of the progress-window and status-bar statements.
constexpr XiResKeywordId kXiKwProgressBarOpenStatement = 3741;
constexpr XiResKeywordId kXiKwProgressBarCloseStatement = 3742;
constexpr XiResKeywordId kXiKwProgressBarPositionSetStatement = 3743;
constexpr XiResKeywordId kXiKwProgressBarCancelledStatement = 3744;
constexpr XiResKeywordId kXiKwProgressBarSetStatement = 3750;
constexpr XiResKeywordId kXiKwStatusBarSetStatement = 3681;
constexpr XiResKeywordId kXiKwStatusBarShowStatement = 3682;
constexpr XiResKeywordId kXiKwStatusBarClearStatement = 3683;
// Their properties.
constexpr XiResKeywordId kXiKwProgressTitle = 3024;
constexpr XiResKeywordId kXiKwProgressText = 3746;
constexpr XiResKeywordId kXiKwProgressSubText = 3747;
constexpr XiResKeywordId kXiKwProgressMaximum = 3745;
constexpr XiResKeywordId kXiKwProgressStep = 3748;
constexpr XiResKeywordId kXiKwProgressCancel = 3421;
constexpr XiResKeywordId kXiKwProgressTop = 3772;
constexpr XiResKeywordId kXiKwProgressLeft = 3034;
constexpr XiResKeywordId kXiKwProgressId = 3398;
constexpr XiResKeywordId kXiKwProgressPosition = 3325;
constexpr XiResKeywordId kXiKwStatusText = 3000;
// An id of no open progress window.
constexpr XiStringId kXiMsgNoSuchProgressBar = 3117;

// The progress windows that scripts opened, by id. Ids are handed out from
// 1 upwards and never reused in a run, so an id that was closed stays
// invalid (a stale id cannot reach a newer window). Storage is taken for
// 20 entries and grows by 20; it is freed when the last entry goes.
// GUI thread only.
class OpenProgressBarList {
public:
    static constexpr int32_t kGrowth = 20;

    // Holds the progress bar; answers its new id.
    static int32_t Add(const XiHandle<XiCvProgressBarImp>& progress);
    // The progress bar of the id; null when the id is not open.
    static XiCvProgressBarImp* Find(int32_t id);
    static bool Contains(int32_t id) { return Find(id) != nullptr; }
    // Releases the id's progress bar (its window closes unless held
    // elsewhere); nothing for an id that is not open.
    static void Remove(int32_t id);
    // Releases every entry and the storage (the runtime's exit).
    static void CloseAll();
    static int32_t GetCount();
    static int32_t GetCapacity();
};

void CloseAllProgressBars();

// ProgressBarOpen: opens a progress window (title, two text lines, maximum,
// step, Cancel unless the cancel argument is false, at top and left);
// answers its id.
class XiCvActionProgressBarOpenImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionProgressBarOpenImp, XiResActionImp)

public:
    explicit XiCvActionProgressBarOpenImp(XiResourceImp& reader);
    XiCvActionProgressBarOpenImp(const XiCvActionProgressBarOpenImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProgressBarOpenImp>(*this); }

private:
    int32_t top_ = 0;
    int32_t left_ = 0;
    ActionExpression title_, text_, subText_, maximum_, step_, cancel_;
};

// The base of the statements that name an open progress window by id: the
// id argument, checked to be a LongInt at bind time and to name an open
// window at run time (3117, placed at the definition, code 106).
class XiCvProgressIdActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvProgressIdActionImp, XiResActionImp)

public:
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

protected:
    XiCvProgressIdActionImp() = default;
    XiCvProgressIdActionImp(const XiCvProgressIdActionImp& other) = default;
    // Reads the id from the node's own value.
    void ReadOwnId(XiResourceImp& reader);
    // The open progress bar that the id names; null (reported when the id
    // gave a value that names none) otherwise. With reportNoValue, an id
    // that evaluates to nothing is reported too.
    XiCvProgressBarImp* FindProgress(const XiHandle<XiResVariableContextImp>& context, bool reportNoValue,
                                     int32_t* id = nullptr);
    // The other arguments, bound or forgotten.
    static void BindArgument(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context);

    XiResErrorReference sourceReference_;
    ActionExpression id_;
};

// ProgressBarPositionSet: moves the bar (position 0 when not given).
class XiCvActionProgressBarPositionSetImp : public XiCvProgressIdActionImp {
    XI_TYPE_KIND(XiCvActionProgressBarPositionSetImp, XiCvProgressIdActionImp)

public:
    explicit XiCvActionProgressBarPositionSetImp(XiResourceImp& reader);
    XiCvActionProgressBarPositionSetImp(const XiCvActionProgressBarPositionSetImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProgressBarPositionSetImp>(*this); }

private:
    ActionExpression position_;
};

// ProgressBarSet: the title and the two text lines that are given.
class XiCvActionProgressBarSetImp : public XiCvProgressIdActionImp {
    XI_TYPE_KIND(XiCvActionProgressBarSetImp, XiCvProgressIdActionImp)

public:
    explicit XiCvActionProgressBarSetImp(XiResourceImp& reader);
    XiCvActionProgressBarSetImp(const XiCvActionProgressBarSetImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProgressBarSetImp>(*this); }

private:
    ActionExpression title_, text_, subText_;
};

// ProgressBarCancelled: whether Cancel was pressed; false for a bad id.
class XiCvActionProgressBarCancelledImp : public XiCvProgressIdActionImp {
    XI_TYPE_KIND(XiCvActionProgressBarCancelledImp, XiCvProgressIdActionImp)

public:
    explicit XiCvActionProgressBarCancelledImp(XiResourceImp& reader);
    XiCvActionProgressBarCancelledImp(const XiCvActionProgressBarCancelledImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProgressBarCancelledImp>(*this); }
};

// ProgressBarClose: closes the window; its id is no longer valid.
class XiCvActionProgressBarCloseImp : public XiCvProgressIdActionImp {
    XI_TYPE_KIND(XiCvActionProgressBarCloseImp, XiCvProgressIdActionImp)

public:
    explicit XiCvActionProgressBarCloseImp(XiResourceImp& reader);
    XiCvActionProgressBarCloseImp(const XiCvActionProgressBarCloseImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProgressBarCloseImp>(*this); }
};

// StatusBarSet: with the default-text flag (3681) the text becomes the
// main frame's default status text; without (3682) it is shown for the
// moment. Either shows only while the status-bar option is on.
class XiCvActionStatusBarSetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionStatusBarSetImp, XiResActionImp)

public:
    XiCvActionStatusBarSetImp(XiResourceImp& reader, bool defaultText);
    XiCvActionStatusBarSetImp(const XiCvActionStatusBarSetImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionStatusBarSetImp>(*this); }

private:
    uint8_t defaultText_;
    ActionExpression text_;
};

// StatusBarClear: the default status text is shown again.
class XiCvActionStatusBarClearImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionStatusBarClearImp, XiResActionImp)

public:
    explicit XiCvActionStatusBarClearImp(XiResourceImp&) {}
    XiCvActionStatusBarClearImp() = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionStatusBarClearImp>(); }
};

// Registers the eight statements under their type codes, and has the
// runtime's exit close the progress windows left open.
[[nodiscard]] bool RegisterProgressStatements();
