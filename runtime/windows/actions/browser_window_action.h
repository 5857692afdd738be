#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/string.h"
#include "db/core/sort_order.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/references.h"
#include "runtime/windows/row_references.h"
#include "script/model/action_expression.h"

constexpr XiResKeywordId kXiKwBrowserWindowStatement = 3347;
constexpr XiResKeywordId kXiKwSearchWindowStatement = 3354;
// Properties of the browser window statement.
constexpr XiResKeywordId kXiKwBrowserRow = 3341;
constexpr XiResKeywordId kXiKwBrowserShownField = 3342;
constexpr XiResKeywordId kXiKwBrowserHiddenField = 3343;
constexpr XiResKeywordId kXiKwBrowserRelatedRow = 3473;
constexpr XiResKeywordId kXiKwBrowserFilter = 3142;
constexpr XiResKeywordId kXiKwBrowserWidthFactor = 3397;
constexpr XiResKeywordId kXiKwBrowserSortBy = 2077;
constexpr XiResKeywordId kXiKwBrowserSortField = 2026;
constexpr XiResKeywordId kXiKwBrowserSortDescending = 2031;

// The browser window statement: a window statement that, before it opens
// its window, decides which columns of the browsed row the browser shows
// (3342 fields, or every column of the first access row; the columns of
// the related rows 3473; minus the hidden fields 3343), sorts by 2077 and
// makes a fresh view over the row. The lists of the new window read all of
// it through GetBrowserSource while they are built; the fresh view exists
// only while the window opens. A row that is missing or has no table is
// reported at binding, and the statement then opens nothing (result
// false). The statement owns its field and row items.
class XiCvActionBrowserWindowImp : public XiCvActionWindowImp {
    XI_TYPE_KIND(XiCvActionBrowserWindowImp, XiCvActionWindowImp)

public:
    // Reads the node; one property that no reader takes is reported, and
    // 3288 when neither a window name nor a name expression is given.
    XiCvActionBrowserWindowImp(XiResourceImp& reader, const XiResVariableContext& context);
    // The items are copied; columns, views, order and context start empty.
    XiCvActionBrowserWindowImp(const XiCvActionBrowserWindowImp& other);
    ~XiCvActionBrowserWindowImp() override;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
    bool GetBrowserSource(XiCvBrowserSource& out) const override;

    // What the browser lists read.
    const XiDbView& GetRunningView() const noexcept { return runningView_; }
    int32_t GetColumnCount() const noexcept { return columns_.GetCount(); }
    // REQUIRES: 0 <= index < GetColumnCount().
    XiHandle<XiDbArrayPositionImp> GetColumnAt(int32_t index) const {
        assert(index >= 0 && index < columns_.GetCount());
        return XiHandle<XiDbArrayPositionImp>(columns_.AtAs<XiDbArrayPositionImp>(index));
    }
    XiExpr GetFilterExpression() const { return filter_.Bound; }
    const XiHandle<XiResVariableContextImp>& GetBindContext() const noexcept { return bindContext_; }
    double GetWidthFactor() const noexcept { return widthFactor_; }
    const XiDbView& GetBoundView() const noexcept { return boundView_; }
    const XiDbSortOrder& GetSortOrder() const noexcept { return sortOrder_; }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // One field named by the definition, and where problems with it go.
    struct FieldItem {
        XiString name;
        uint8_t descending = 0;
        XiError errors;
    };
    // One related row named by the definition.
    struct RowItem {
        XiString name;
        XiError errors;
    };

protected:
    // Nothing read: the search window statement reads its node itself, so
    // that its own reference takes part.
    XiCvActionBrowserWindowImp() = default;
    void ReadDefinition(XiResourceImp& reader, const XiResVariableContext& context,
                        ObjectReference* ownReference);
    bool ReadOwnProperty(XiResourceImp& reader, const XiResVariableContext& context) override;

private:
    void ReadSortBy(XiResourceImp& reader);
    // The working row group of the binding; empty after a report.
    XiDbRowGroup BindRowGroup();
    void BindSortOrder(const XiDbRowGroupImp& group);
    void BindColumns(const XiDbRowGroupImp& group);

    RowGroupReference row_;       // 3341 as a row group
    ViewReference view_;          // 3341 as a view
    XiHandleArray columns_{10};   // XiDbArrayPositionImp, computed by Bind
    XiPtrArray relatedRows_{10};  // owned RowItem, 3473
    XiPtrArray shownFields_{10};  // owned FieldItem, 3342
    XiPtrArray hiddenFields_{10}; // owned FieldItem, 3343
    XiPtrArray sortFields_{10};   // owned FieldItem, 2077
    ActionExpression filter_;     // 3142: a condition on the browsed row
    XiDbView runningView_;        // set only while Execute opens the window
    XiDbSortOrder sortOrder_;     // empty without sort fields
    double widthFactor_ = 1.0;    // 3397
    XiDbView boundView_;          // the view over the browsed row; empty after a report
    XiHandle<XiResVariableContextImp> bindContext_;
    XiString rowName_; // for the messages
};

// The search window statement: a browser window statement that also names
// a list of the calling window (3040, 3166), the opened window's target.
class XiCvActionSearchWindowImp : public XiCvActionBrowserWindowImp {
    XI_TYPE_KIND(XiCvActionSearchWindowImp, XiCvActionBrowserWindowImp)

public:
    XiCvActionSearchWindowImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionSearchWindowImp(const XiCvActionSearchWindowImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
    void GetTargetObject(XiHandle<XiControlImp>& out) const override;

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ObjectReference list_; // a list of the calling window
};

// Registers the two statements under their type codes.
[[nodiscard]] bool RegisterBrowserWindowStatements();
