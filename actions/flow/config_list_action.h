#pragma once

#include <cstdint>
#include <vector>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiCvListImp;

// One column entry of ConfigList (a 1637 node): which column (1050, its
// id), its width in characters (1555; 0 leaves it), two attribute switches
// (1548 for bit 0x100, 1618 for bit 0x4000; kLeave leaves the bit), whether
// it is taken out (1510) and its position among the shown columns (1725),
// which also orders the entries.
struct ConfigListColumn {
    static constexpr int32_t kLeave = 2;
    static constexpr int32_t kNoPosition = -1;

    ConfigListColumn() = default;
    // Reads the entry's node; a property it does not know is reported.
    explicit ConfigListColumn(XiResourceImp& reader);
    ConfigListColumn(const ConfigListColumn& other) = default;
    ConfigListColumn& operator=(const ConfigListColumn&) = delete;

    // Binds the three expressions; one that does not bind is cleared.
    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // The position as an integer; kNoPosition without one.
    int32_t GetOrderKey(const XiHandle<XiResVariableContextImp>& context);
    // Applies the entry to the list: an id the list does not define is
    // reported (101/3033) to errors and changes nothing.
    void Apply(XiCvListImp& list, const XiHandle<XiResVariableContextImp>& context, const XiError& errors);

    ActionExpression columnId;   // 1050
    int32_t width = 0;           // 1555
    int32_t switch100 = kLeave;  // 1548
    int32_t switch4000 = kLeave; // 1618
    ActionExpression hidden;     // 1510
    ActionExpression position;   // 1725
};

// ConfigList: rearranges one list of the calling window (3166, else the
// first list): with 3811 every shown column goes first; the entries (1637)
// then apply in the order of their positions (those without one first),
// and 1611 fixes that many columns at the left when it gives 0 or more. The
// list and its window refresh once at the end; a cell that had the focus
// gives it back to the first column at or after its place.
class XiCvActionConfigListImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionConfigListImp, XiResActionImp)

public:
    explicit XiCvActionConfigListImp(XiResourceImp& reader);
    XiCvActionConfigListImp(const XiCvActionConfigListImp& other) = default;
    ~XiCvActionConfigListImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionConfigListImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ObjectReference list;                  // 3040, 3166
    ActionExpression fixedColumns;         // 1611
    uint8_t removeAllFirst = 0;            // 3811
    std::vector<ConfigListColumn> columns; // 1637, in definition order
};
