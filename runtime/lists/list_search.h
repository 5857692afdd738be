#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "script/model/action_expression.h"

class XiControlImp;
class XiCvListImp;
class XiResVariableContextImp;

// A type-ahead search request of the XI list: the typed text, a number the
// list does not use, and a flag with which the text is only recorded.
struct XiCvSearchEvent {
    XiString text;
    int32_t number = 0;
    uint8_t recordOnly = 0;
};

// The searches of a data-bound list: the type-ahead search by the search
// column's field, and the text search of the focus-search statement, which
// matches a column's shown text against a pattern and gives the found
// record's cell the focus. A member of its list; it keeps the last
// type-ahead text and the search variable it is published through. GUI
// thread only.
class XiCvListSearch {
public:
    explicit XiCvListSearch(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListSearch(const XiCvListSearch&) = delete;
    XiCvListSearch& operator=(const XiCvListSearch&) = delete;

    // The list's OnSearchText: an empty text goes to the top; another text
    // seeks the record at or after it by the search column's field and
    // makes it current; a miss or a record that does not start with the
    // text beeps and leaves the search text as it was. A text taken goes
    // into the search variable.
    void OnSearchText(const XiCvSearchEvent& event);
    const XiString& GetSearchText() const noexcept { return searchText_; }
    // The list focus-search statement's search: false without a search
    // column; else the list's SearchText with a search row of its own.
    bool StartSearch(XiControlImp* column, const XiString& pattern, bool fromFocus,
                     XiControlImp* focusColumn);
    // The list's SearchText: from the view's first record, or from the
    // record after the focused cell's row (after the last focused record
    // when the focus is elsewhere), the first record whose text in the
    // column (its field's value, its row number, or its expression's value,
    // through its display format) matches the whole pattern without case
    // ("*" any run, "?" one character) goes into searchRow, is shown
    // (ShowRecord) and its cell in the focus column takes the focus (the
    // focus column when it takes the focus, else the search column's, else
    // the first column that does). False without view, without a record to
    // start from, or no match; the search row may have moved then.
    bool SearchText(XiControlImp* column, XiDbRowGroup& searchRow, const XiString& pattern, bool fromFocus,
                    XiControlImp* focusColumn);

    // The search variable (3763), read with the definition.
    ActionExpression& Variable() noexcept { return variable_; }
    // The list's BindNames: the search variable is kept only when it binds
    // to a place that can be assigned (the search text is stored into it);
    // then the search column is checked: a shown column of the list bound to
    // the text field the view sorts by first, else the XI list searches by
    // itself.
    void Bind(const XiHandle<XiResVariableContextImp>& context);

private:
    // OnSearchText's search: false when nothing fitting was found (beeped).
    bool SearchFor(const XiString& text);
    // SearchText's steps: the first record to test and its view index; the
    // text of the column for a record at the index.
    // REQUIRES (SearchStart): a view.
    bool SearchStart(XiDbRowGroup& searchRow, bool fromFocus, int32_t& index);
    XiString SearchedText(XiControlImp& column, const XiDbRowGroup& searchRow, int32_t index);
    // Bind's check of the search column.
    void CheckSearchColumn();

    XiCvListImp& list_;
    XiString searchText_;       // the last type-ahead text
    ActionExpression variable_; // takes each type-ahead text taken
};
