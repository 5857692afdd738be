#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

constexpr XiResKeywordId kXiKwListConfigStatement = 3165;
constexpr XiResKeywordId kXiKwListWindowStatement = 3167;
constexpr XiResKeywordId kXiKwListFilterStatement = 3181;
// Properties of the configuration and filter statements.
constexpr XiResKeywordId kXiKwColumnListReference = 3168;
constexpr XiResKeywordId kXiKwConfiguredList = 3349;
constexpr XiResKeywordId kXiKwFilterExact = 3402;
constexpr XiResKeywordId kXiKwFilterDateFormat = 3384;
constexpr XiResKeywordId kXiKwFilterViewName = 3350;
constexpr XiResKeywordId kXiKwFilterAllViews = 3369;
// The wrong-kind text of a column-list reference.
constexpr XiStringId kXiMsgNotAColumnList = 3042;

// A filter text as the script reads it for a field of the value type code:
// "=" alone becomes "==", leading zeros of numbers go for types other than
// text, date and time ("000" gives "0"); quoted parts and identifiers stay
// as typed.
XiString XiCvNormalizeFilterText(const XiString& text, int32_t typeCode);

// The list window statement: a window statement whose window reaches the
// list (3040, 3166) as its opener target and, when the statement names no
// views of its own, works on the list's view.
class XiCvActionListWindowImp : public XiCvActionWindowImp {
    XI_TYPE_KIND(XiCvActionListWindowImp, XiCvActionWindowImp)

public:
    XiCvActionListWindowImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionListWindowImp(const XiCvActionListWindowImp& other);

    // The window statement's binding, then the list; its view joins the
    // statement's views when there are none.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
    // The resolved list; empty before binding or when it did not resolve.
    void GetTargetObject(XiHandle<XiControlImp>& out) const override;

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ObjectReference list_; // the list the window is opened for
};

// The list configuration statement: the shown flags of a column list are
// applied to the list: a column flagged hidden that the list shows goes, a
// column flagged shown that it does not show is appended after the shown
// ones. The result is false when the focus cannot be committed or the
// column list has no view; the statement never stops its group.
class XiCvActionListConfigImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListConfigImp, XiResActionImp)

public:
    explicit XiCvActionListConfigImp(XiResourceImp& reader);
    XiCvActionListConfigImp(const XiCvActionListConfigImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<XiCvActionListConfigImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ObjectReference columnList_; // 3168
    ObjectReference list_;       // 3349
};

// The list filter statement: the filter texts typed into a column list,
// one per column, become one condition (each column's, joined with AND),
// installed on the list and on the views the statement names. A text the
// condition builder refuses is reported (3052). With every text empty the
// list and the views lose their filters. The result as for the
// configuration statement.
class XiCvActionListFilterImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListFilterImp, XiResActionImp)

public:
    explicit XiCvActionListFilterImp(XiResourceImp& reader);
    XiCvActionListFilterImp(const XiCvActionListFilterImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<XiCvActionListFilterImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ObjectReference columnList_;  // 3168
    ObjectReference list_;        // 3349
    ActionExpression exact_;      // 3402: text fields match exactly
    ActionExpression dateFormat_; // 3384: pattern of date texts
    ViewListReference views_;     // 3350 names, 3369 the inherit flag
};

// Registers the three statements under their type codes.
[[nodiscard]] bool RegisterListWindowStatements();
