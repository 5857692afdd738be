#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "db/core/client.h"
#include "runtime/controls/field_control.h"
#include "runtime/windows/row_references.h"
#include "script/model/action.h"

// The definition node of a field filter and the field-filter action, and
// their properties.
constexpr XiResKeywordId kXiTypeFieldFilter = 3183;
constexpr XiResKeywordId kXiTypeFieldFilterAction = 3182;
constexpr XiResKeywordId kXiKwFilterView = 3152;
constexpr XiResKeywordId kXiKwFilterViewSecond = 3350;
constexpr XiResKeywordId kXiKwFilterItems = 2130;
constexpr XiResKeywordId kXiKwFilterItemName = 3664;
// A view named twice, first by 3350.
constexpr int32_t kXiMsgFilterViewTwice = 3079;

class XiCvFieldFilterImp;

// The field filter's database client: a change of the view's table shows
// the view's filter again. The field holds the client and takes it off the
// view before it goes.
class XiCvFieldFilterClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvFieldFilterClientImp, XiDbClientImp)

public:
    explicit XiCvFieldFilterClientImp(XiCvFieldFilterImp* field) noexcept : field_(field) {}
    void OnRefresh(XiDbTableImp& table, bool flag) override;

private:
    XiCvFieldFilterImp* field_; // not counted: the field owns the client
};

// A text field that shows the current filter of a named view as script
// text and follows it whenever the view's table reports a change.
class XiCvFieldFilterImp : public XiCvFieldImp {
    XI_TYPE_KIND(XiCvFieldFilterImp, XiCvFieldImp)

public:
    // 3152 or 3350 name the view (a 3152 after a 3350: 101/3079); the rest
    // goes to the field's reader.
    XiCvFieldFilterImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    // Takes its client off the view.
    ~XiCvFieldFilterImp() override;

    // The field's refresh, then the view is resolved (once), its filter
    // shown and the client registered (once).
    void Refresh() override;
    // The script text of the view's filter; empty without view or filter.
    void ShowViewFilter();

    const XiDbView& GetView() const noexcept { return view_; }

private:
    ViewReference viewReference_;
    XiDbView view_;                             // empty until the first refresh resolves it
    XiHandle<XiCvFieldFilterClientImp> client_; // registered with the view while the field lives
    uint8_t secondForm_ = 0;                    // the view was named by 3350
};

// Sets a view's filter from a script text (usually a field filter's text):
// the text is read as an expression in the context of the view's row
// group. A text that does not read or bind answers false and changes
// nothing; an empty text removes the filter. The result is Boolean; the
// status is always 0.
class XiCvActionFieldFilterImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFieldFilterImp, XiResActionImp)

public:
    explicit XiCvActionFieldFilterImp(XiResourceImp& node);
    XiCvActionFieldFilterImp(const XiCvActionFieldFilterImp& other);
    ~XiCvActionFieldFilterImp() override;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

    // The filter of the text in the view: empty for an empty text and for
    // one that does not read or bind. Errors are collected while it reads
    // and shown at its end, the project's error receiver hearing of them.
    static XiExpr ReadFilterText(const XiString& text, XiDbViewImp& view);

private:
    // One access-row filter: its text and the row's name.
    struct Item {
        ActionExpression text;
        XiString rowName;
    };

    ActionExpression text_; // 3495
    ViewReference viewReference_;
    XiDbView view_;
    uint8_t secondForm_ = 0;
    XiPtrArray items_{10}; // owned Item
};

// Registers the field filter (3183) in the object map and as a form
// child, and the field-filter action (3182).
void RegisterRuntimeFieldFilters();
