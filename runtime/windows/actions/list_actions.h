#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/string.h"
#include "db/core/db_messages.h"
#include "db/views/view.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

constexpr XiResKeywordId kXiKwChangeSortStatement = 3311;
constexpr XiResKeywordId kXiKwListFocusSearchStatement = 3642;
// ChangeSort's properties.
constexpr XiResKeywordId kXiKwSortViewName = 3350;
constexpr XiResKeywordId kXiKwSortViewAltName = 3152;
constexpr XiResKeywordId kXiKwSortKeyList = 3052;
constexpr XiResKeywordId kXiKwSortKeyAscending = 3002;
constexpr XiResKeywordId kXiKwSortKeyDescending = 3044;
constexpr XiResKeywordId kXiKwSortText = 3765;
// ListFocusSearch's properties.
constexpr XiResKeywordId kXiKwFocusColumn = 3171;
constexpr XiResKeywordId kXiKwFocusSecondColumn = 3774;
constexpr XiResKeywordId kXiKwFocusExact = 3643;
constexpr XiResKeywordId kXiKwFocusFromFocus = 3644;
constexpr XiResKeywordId kXiKwFocusSearchText = 3645;
// Messages.
constexpr XiStringId kXiMsgSortTextAfterKeys = 3122;

// One key of ChangeSort's explicit list: a column name (or row.column),
// where it stands in the view's row group once bound, and its direction.
struct SortKeyReference {
    SortKeyReference(const XiString& columnName, const XiError& reference, bool descending)
        : name(columnName), errorReference(reference), descending(descending ? 1 : 0) {}
    // Name, reference and direction; a copy binds again.
    SortKeyReference(const SortKeyReference& other)
        : name(other.name), errorReference(other.errorReference), descending(other.descending) {}
    SortKeyReference& operator=(const SortKeyReference&) = delete;

    XiString name;
    XiError errorReference;
    XiHandle<XiDbArrayPositionImp> position; // empty until bound
    uint8_t descending;
};

// ChangeSort: gives a view of the window a new sort order, from a list of
// keys fixed in the definition or from a sort text evaluated each run
// ("Name DESC,Date": items split at commas, untrimmed; an item whose word
// after its first blank starts with "DESC" is descending). The view is
// re-read even when no key resolved, and then has no sort order.
class XiCvActionChangeSortImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionChangeSortImp, XiResActionImp)

public:
    explicit XiCvActionChangeSortImp(XiResourceImp& reader);
    XiCvActionChangeSortImp(const XiCvActionChangeSortImp& other);

    // Finds the view (the contexts' views outward, then the views of the
    // action that opened the window; 3100 when none) and binds the keys.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionChangeSortImp>(*this); }

    const XiDbView& GetBoundView() const noexcept { return view_; }

private:
    // Appends the keys of the sort text to the order; reports items that
    // name no column.
    void AddTextKeys(XiDbSortOrderImp& order, const XiString& text) const;

    XiString viewName_;
    XiError viewErrorReference_;
    XiDbView view_;
    std::vector<std::unique_ptr<SortKeyReference>> keys_;
    ActionExpression sortText_;
    uint8_t keyList_ = 0;
    uint8_t nameFixed_ = 0;
};

// ListFocusSearch: the first row of the list (or, from the focus, the next
// one) whose cell in the column matches the text, followed by any rest
// unless the search is exact, gets the focus. The result: found.
class XiCvActionListFocusSearchImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListFocusSearchImp, XiResActionImp)

public:
    explicit XiCvActionListFocusSearchImp(XiResourceImp& reader);
    XiCvActionListFocusSearchImp(const XiCvActionListFocusSearchImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListFocusSearchImp>(*this); }

private:
    ObjectReference list_;
    ActionExpression column_, second_, exact_, fromFocus_, text_;
    XiError secondErrorReference_;
};

// Registers ChangeSort and ListFocusSearch under their codes.
[[nodiscard]] bool RegisterListStatements();

// Offers each child of the reader's composite to read (its keyword id);
// one that read refuses is reported as unknown. Nothing for a simple
// property.
template <class Read> void XiCvReadEachChild(XiResourceImp& reader, Read read) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!read(reader.GetKeywordId()))
            reader.ReportUnknownProperty();
}

// The bound argument, or it is emptied when it does not bind.
void XiCvBindArgument(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context);
// The argument's value in the running context; empty when it has none.
XiValue XiCvEvaluateArgument(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context);
// Stores the Boolean in the result when one is given.
void XiCvSetBooleanResult(const XiValue& result, bool answer);
