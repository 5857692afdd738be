#pragma once

#include <cstdint>

#include "actions/db/record_actions.h"
#include "core/defs/keyword.h"
#include "runtime/windows/references.h"
#include "runtime/windows/row_references.h"
#include "script/model/action_expression.h"

class XiResourceImp;

constexpr XiResKeywordId kXiKwBrowserFillStatement = 3348;
constexpr XiResKeywordId kXiKwBrowserDeleteStatement = 3372;
constexpr XiResKeywordId kXiKwBrowserInsertStatement = 3373;
constexpr XiResKeywordId kXiKwBrowserUpdateStatement = 3374;
// Properties of the fill statement.
constexpr XiResKeywordId kXiKwBrowserFillRow = 3344;
constexpr XiResKeywordId kXiKwBrowserFillClear = 3351;
constexpr XiResKeywordId kXiKwBrowserFillFormat = 3384;
// A window without the browser's column list.
constexpr XiStringId kXiMsgNoBrowserColumnList = 3038;
// The access row the browser's writes go through.
inline constexpr const char* kXiBrowserResultRow = "BrowserResult";

// The fill statement: the value texts of the window's browser column list
// from the current record of a row (3344), dates through the format 3384;
// with 3351 the texts are cleared instead and no row is needed. Never
// stops its group; the result is not written.
class XiCvActionBrowserFillColImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionBrowserFillColImp, XiResActionImp)

public:
    explicit XiCvActionBrowserFillColImp(XiResourceImp& reader);
    XiCvActionBrowserFillColImp(const XiCvActionBrowserFillColImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override {
        out = XiMake<XiCvActionBrowserFillColImp>(*this);
    }

private:
    ObjectReference columnList_; // 3040, 3166
    RowGroupReference row_;      // 3344
    uint8_t clear_ = 0;          // 3351
    ActionExpression format_;    // 3384: the text of a date format
};

// The browser's insert and update: the value texts of the column list go
// into the "BrowserResult" row, whose record is then inserted or updated
// as the database statements do. False without that row, without the
// column list, or when the focused control keeps an entry it refuses to
// give up (then nothing is written).
class XiCvActionBrowserInsertImp : public XiCvActionDatabaseInsertImp {
    XI_TYPE_KIND(XiCvActionBrowserInsertImp, XiCvActionDatabaseInsertImp)

public:
    explicit XiCvActionBrowserInsertImp(XiResourceImp& reader);
    XiCvActionBrowserInsertImp(const XiCvActionBrowserInsertImp& other);

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionBrowserInsertImp>(*this); }

private:
    ObjectReference columnList_;
};

class XiCvActionBrowserUpdateImp : public XiCvActionDatabaseUpdateImp {
    XI_TYPE_KIND(XiCvActionBrowserUpdateImp, XiCvActionDatabaseUpdateImp)

public:
    explicit XiCvActionBrowserUpdateImp(XiResourceImp& reader);
    XiCvActionBrowserUpdateImp(const XiCvActionBrowserUpdateImp& other);

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionBrowserUpdateImp>(*this); }

private:
    ObjectReference columnList_;
};

// The browser's delete: the record of the "BrowserResult" row goes, as the
// database delete statement does it; false without that row.
class XiCvActionBrowserDeleteImp : public XiCvActionDatabaseDeleteImp {
    XI_TYPE_KIND(XiCvActionBrowserDeleteImp, XiCvActionDatabaseDeleteImp)

public:
    explicit XiCvActionBrowserDeleteImp(XiResourceImp& reader);
    XiCvActionBrowserDeleteImp(const XiCvActionBrowserDeleteImp& other) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionBrowserDeleteImp>(*this); }
};

// Registers the four statements under their type codes.
[[nodiscard]] bool RegisterBrowserRecordActions();
