#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/views/view.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResourceImp;

constexpr XiResKeywordId kXiKwDropDownListStatement = 3596;
// Its properties.
constexpr XiResKeywordId kXiKwDropDownTable = 3008;
constexpr XiResKeywordId kXiKwDropDownView = 3152;
constexpr XiResKeywordId kXiKwDropDownSelectAction = 3591;
constexpr XiResKeywordId kXiKwDropDownNoHeading = 1602;
constexpr XiResKeywordId kXiKwDropDownColumn = 3123;
constexpr XiResKeywordId kXiKwDropDownKeys = 3109;
constexpr XiResKeywordId kXiKwDropDownKey = 3022;
constexpr XiResKeywordId kXiKwDropDownSearchColumn = 1723;
constexpr XiResKeywordId kXiKwDropDownSearchById = 1724;
constexpr XiResKeywordId kXiKwDropDownSearchByIndex = 1725;
// Its messages.
constexpr XiStringId kXiMsgDropDownKeyCount = 3254;
// The list's height in rows inside a box and elsewhere.
constexpr int32_t kXiDropDownRowsInBox = 10;
constexpr int32_t kXiDropDownRows = 80;
// The frame kind and window type of the drop-down window.
constexpr int32_t kXiDropDownFrameKind = 2;
constexpr int32_t kXiDropDownWindowType = 6;

// DropDownList (3596): a fresh window with one list of the data source's
// records, placed over the control the user works in; choosing a record
// runs the select action and closes the window. The key arguments, named
// "v1", "v2", ... in the list's context, select the record shown first.
// Errors of building the window are collected and shown together; after
// such errors the statement does nothing any more.
class XiCvActionDropDownListImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDropDownListImp, XiResActionImp)

public:
    // Reads the definition; names resolve in the creation context.
    XiCvActionDropDownListImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    XiCvActionDropDownListImp(const XiCvActionDropDownListImp& other);

    // Binds the key arguments; when one fails all of them are dropped.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDropDownListImp>(*this); }

    const XiDbView& GetView() const noexcept { return view_; }
    int32_t GetKeyCount() const noexcept { return static_cast<int32_t>(keys_.size()); }
    int32_t GetColumnCount() const noexcept { return columns_.GetCount(); }

private:
    // A data source read: the second one is refused.
    bool TakeSource(XiResourceImp& reader, const XiDbView& view);
    void ReadKeys(XiResourceImp& reader);
    void ReadSearchColumn(XiResourceImp& reader);
    // Steps of Execute: the list's columns, its settings and selection
    // table, the initial keys from the key expressions.
    void AddListColumns(XiCvListImp& list);
    void SetUpList(XiCvListImp& list, XiCvInterfaceImp& interface);
    void AddInitialKeys(XiCvListImp& list, const XiHandle<XiResVariableContextImp>& context);

    XiResAction selectAction_;
    XiDbView view_;
    XiError viewErrorReference_;
    uint8_t noHeading_ = 0;
    uint8_t searchColumnSet_ = 0;
    int32_t searchColumn_ = -1;
    uint8_t searchColumnIsId_ = 0;
    XiHandleArray columns_{10}; // XiCvColumnImp
    std::vector<std::unique_ptr<ActionExpression>> keys_;
    XiHandle<XiCvInterfaceImp> definitionInterface_;
    XiHandle<XiCvListImp> definitionList_;
};

[[nodiscard]] bool RegisterDropDownStatement();
