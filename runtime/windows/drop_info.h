#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "db/core/table.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiResVariableContextImp;
struct XiDropEvent;

// Keywords of the drop information and its entries.
constexpr XiResKeywordId kXiKwDropCondition = 3688;
constexpr XiResKeywordId kXiKwDropEntry = 3689;
constexpr XiResKeywordId kXiKwDropTable = 3008;
constexpr XiResKeywordId kXiKwDropMove = 3690;
constexpr XiResKeywordId kXiKwDropCopyVariable = 3691;
constexpr XiResKeywordId kXiKwDropSecondFlag = 3692;
constexpr XiResKeywordId kXiKwDropOptionVariable = 3693;
constexpr XiResKeywordId kXiKwDropCanDropActions = 3694;
constexpr XiResKeywordId kXiKwDropActions = 3415;

// What a drop target is asked about: where the rows are, the dragged
// package (a length word and the store, as delivered: size is what the
// native layer handed over), the drag layer's option flag; the answers go
// into accept and effect.
struct XiCvDropRecord {
    XiPoint point;
    const uint8_t* data = nullptr;
    int64_t size = 0;
    bool option = false;
    bool accept = false;
    bool effect = false; // move rather than copy
};

// The record of a drag or drop that the window layer delivers (native
// events 29 and 30): its point, its package as it arrived and the copy
// option.
XiCvDropRecord XiCvDropRecordOf(const XiDropEvent& drop);

// Writes the value into the variable the expression designates (in place,
// keeping the variable's type); false when the expression gives no value
// object in the context.
bool XiCvAssignThrough(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context,
                       const XiValue& value);

// The drop information of a control: the tables whose rows it accepts, by
// name and field names in order (case ignored, types not compared), and the
// actions that decide and take a drop. A package without a "Def" block
// (data from outside the system) is never accepted.
class XiCvDropInfoImp : public XiImp {
    XI_TYPE_KIND(XiCvDropInfoImp, XiImp)

public:
    XiCvDropInfoImp() = default;
    // Reads the composite the reader stands on; tables are looked up by
    // name in the context (an unknown one is reported, 602).
    XiCvDropInfoImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    XiCvDropInfoImp(const XiCvDropInfoImp& other);
    ~XiCvDropInfoImp() override = default;
    XiCvDropInfoImp& operator=(const XiCvDropInfoImp&) = delete;

    void Clone(XiHandle<XiCvDropInfoImp>& out) const {
        out = XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*this));
    }
    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // The first matching entry answers (and sets the drag state); no match
    // clears the drag state and answers false.
    bool CanDrop(XiCvDropRecord& record, const XiHandle<XiResVariableContextImp>& context, bool flag);
    // Every matching entry takes the drop, in order.
    void Drop(XiCvDropRecord& record, const XiHandle<XiResVariableContextImp>& context, bool flag);

    // The drag condition (3688); read and bound, evaluated by its callers.
    ActionExpression& GetDropCondition() noexcept { return condition_; }
    int32_t GetEntryCount() const noexcept { return static_cast<int32_t>(entries_.size()); }

private:
    struct Entry {
        Entry() = default;
        Entry(const Entry& other);
        XiHandle<XiDbTableImp> table;
        bool move = false;
        bool second = false;
        ActionExpression copyVariable;
        ActionExpression optionVariable;
        XiResAction canDropActions;
        XiResAction dropActions;
    };
    // The dragged table's name and field names; false without a "Def" block.
    struct Shape {
        XiString name;
        std::vector<XiString> fields;
    };
    static bool ReadShape(const XiCvDropRecord& record, Shape& out);
    static bool Matches(const Entry& entry, const Shape& shape);
    // The steps every answering entry takes: drag state, copy variable, effect.
    static void Answer(Entry& entry, XiCvDropRecord& record, const XiHandle<XiResVariableContextImp>& context,
                       bool flag);
    void ReadEntry(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);

    ActionExpression condition_;
    std::vector<std::unique_ptr<Entry>> entries_; // in definition order
};
