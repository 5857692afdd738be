#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/lists/column_list.h"
#include "runtime/lists/list.h"

struct XiCvBrowserSource;

constexpr XiResKeywordId kXiTypeBrowserList = 3345;
constexpr XiResKeywordId kXiTypeBrowserColumnList = 3346;
// Properties of the browser lists.
constexpr XiResKeywordId kXiKwBrowserRecordLimit = 2146;
constexpr XiResKeywordId kXiKwBrowserMaxColumnWidth = 3356;
constexpr XiResKeywordId kXiKwBrowserColumnTable = 3340;
// The opening statement is not one that opens browsers.
constexpr XiStringId kXiMsgNotABrowserOpener = 3037;
// The widest a generated column may be when the definition gives no width.
constexpr int32_t kXiBrowserDefaultMaxWidth = 200;

// The record list of a browser window: a data-bound list over the view that
// the opening statement made for the window, one read-only column (ids 10,
// 11, ...) per column position the statement chose. It shows no record
// until a filter is set; every filter set is combined (AND) with the
// statement's fixed filter. GUI thread only.
class XiCvBrowserListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvBrowserListImp, XiCvListImp)

public:
    // Takes view and columns from the interface's opening statement (3037
    // when that statement opens no browsers), then the node's properties.
    XiCvBrowserListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // Empty: the fixed filter alone (or none); else fixed AND the filter.
    void SetFilter(const XiExpr& expression) override;
    // The access row of the name in the current-row group, after the list's
    // current record went into its first access row; null when none.
    XiDbAccessRowImp* FindAccessRow(const XiString& name);

    int32_t GetMaxColumnWidth() const noexcept { return maxWidth_; }
    const XiExpr& GetFixedFilter() const noexcept { return fixedFilter_; }

private:
    void SetUpFrom(const XiCvBrowserSource& source, const XiError& errors);
    // REQUIRES: the view, with its row group, is set; 0 <= index < the source's column count.
    void AddGeneratedColumn(const XiCvBrowserSource& source, int32_t index);
    void BindFixedFilter(const XiCvBrowserSource& source);
    void LimitColumnWidths();
    void ConvertColumnPosition();

    int32_t maxWidth_ = 0; // 3356; 200 when not positive
    XiExpr fixedFilter_;   // the statement's filter bound in the view's row group
};

// The column list of a browser window: one record per column position of
// the opening statement in a memory table of its own (3340 names it):
// where the column is, its display name, the record list's column id and a
// value text, which the browser's record statements fill from a record and
// copy back into a row. GUI thread only.
class XiCvBrowserColumnListImp : public XiCvColumnListImp {
    XI_TYPE_KIND(XiCvBrowserColumnListImp, XiCvColumnListImp)

public:
    XiCvBrowserColumnListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // Every value text becomes empty.
    void ClearValues();
    // The value texts from the current record of the group: a Date or
    // DateTime that is not null formatted with a non-empty format, any other
    // value as its text. A record naming no access row or no column of the
    // group is left as it is.
    void FillValues(const XiDbRowGroupImp& group, const XiString& format);
    // The value texts of the first access row's columns into the row, by
    // column index; those of related rows are not copied.
    void CopyValuesToRow(XiDbRowImp& row);

private:
    void BuildColumnTable(XiResourceImp& node, XiCvInterfaceImp* interface, const XiString& name);
    // Each record of the table rewritten with the value text the function
    // answers (false: leave the record), in a transaction of its database,
    // with the focus moved off any open cell editor first.
    template <class Answer> void RewriteValues(bool moveFocus, bool reportAfter, Answer&& answer);
};

void RegisterBrowserLists();
