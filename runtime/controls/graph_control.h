#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "graphs/graph_control.h"
#include "runtime/windows/hook.h"
#include "script/model/action_expression.h"

class XiCvInterfaceImp;
class XiCvGraphImp;
class XiResourceImp;

// The type code of graph control definitions.
constexpr XiResKeywordId kXiTypeGraph = 3511;

// Messages of the graph control's definition and data.
constexpr XiStringId kXiMsgGraphValueClass = 3269;   // value classes that do not match
constexpr XiStringId kXiMsgGraphNotAscending = 3268; // rows not in ascending X order
constexpr XiStringId kXiMsgGraphNoInterval = 3270;   // an X interval below 1

// The highest series number a series colour item may give.
constexpr int32_t kXiGraphMaxSeriesNumber = 1024;

// The most empty points an interval graph fills in one build; an X range
// that needs more ends the build with a report.
constexpr int32_t kXiGraphMaxGapPoints = 100000;

// The value class of an expression's type: 1 numbers, 2 dates, 0 texts and
// everything else.
int32_t XiCvGraphValueClass(int32_t typeCode) noexcept;

// One series of a multi-series graph: its name, the value of a row for it
// and the condition under which the row's point counts.
struct GraphSeriesDef {
    XiString name;              // 3024
    ActionExpression value;     // 3551, a number
    ActionExpression condition; // 3567, a boolean
    // True without condition, for a condition without value or with a null
    // value; else the condition's value.
    bool IsIncluded(const XiExprContext& rowContext);
};

// The graph's listener on its view: every row change rebuilds the graph.
class XiCvGraphClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvGraphClientImp, XiDbClientImp)

public:
    explicit XiCvGraphClientImp(XiCvGraphImp* graph) noexcept : graph_(graph) {}
    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;

private:
    XiCvGraphImp* graph_; // not counted: the graph removes its client before it goes
};

// The data-bound graph control. It reads its definition (type code 3511),
// binds its expressions in the interface's context (the row expressions in
// the row context of its view), turns the rows of its view into one data
// set, hands it to the builder of its graph kind, and passes its texts,
// switches and colours on to the graph base. It rebuilds when its window
// refreshes it, when something its expressions use changes and when rows
// of its view change; nothing happens before the control is created.
class XiCvGraphImp : public XiBgControlImp {
    XI_TYPE_KIND(XiCvGraphImp, XiBgControlImp)

public:
    XiCvGraphImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvGraphImp() override;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // Binds every expression; an expression that does not bind is emptied.
    // The view gets the graph's client.
    virtual void Bind(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh() { Reload(); }
    // Once created: invalidates the view, rebuilds and redraws.
    virtual void Reload();
    // Reloads when an expression of the context, the view, a series colour
    // or a series condition depends on the changes.
    virtual void OnChanged(const XiHandleArray& changes);
    // Once created: rebuilds and redraws (the view changed itself).
    virtual void OnDataChanged(XiDbTableImp* table, bool flag);
    // The rows to points, the builder call and the settings.
    void Rebuild();

    GraphKind GetKind() const noexcept { return kind_; }
    int32_t GetMarkerStyle() const noexcept { return markerStyle_; }
    int32_t GetPieSettingA() const noexcept { return pieSettingA_; }
    int32_t GetPieSettingB() const noexcept { return pieSettingB_; }
    int32_t GetXInterval() const noexcept { return xInterval_; }
    const XiString& GetImageName() const noexcept { return imageName_; }
    const XiDbView& GetView() const noexcept { return view_; }
    const XiDbRowGroup& GetRowGroup() const noexcept { return rowGroup_; }
    bool HasClient() const noexcept { return client_.IsSet(); }
    int32_t GetSeriesDefCount() const noexcept { return static_cast<int32_t>(series_.size()); }
    // REQUIRES: 0 <= index < GetSeriesDefCount().
    const GraphSeriesDef& GetSeriesDef(int32_t index) const {
        assert(index >= 0 && index < GetSeriesDefCount());
        return *series_.at(static_cast<size_t>(index));
    }
    // Slots of the series colours; a slot without colour is null.
    int32_t GetSeriesColorSlots() const noexcept { return static_cast<int32_t>(seriesColors_.size()); }
    // REQUIRES: 0 <= index < GetSeriesColorSlots().
    const ActionExpression* GetSeriesColorSlot(int32_t index) const {
        assert(index >= 0 && index < GetSeriesColorSlots());
        return seriesColors_.at(static_cast<size_t>(index)).get();
    }

private:
    // Created and still in its window: a control taken out of a closed
    // window keeps no live native object.
    bool IsShowing() const { return IsCreated() && !IsDetached(); }
    void InitDefaults();
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadImageName(XiResourceImp& node);
    void ReadView(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadSeries(XiResourceImp& node);
    void ReadSeriesColor(XiResourceImp& node);
    // The expression member a property id reads into; null for others.
    ActionExpression* ExpressionOf(XiResKeywordId id);
    // The context the rows are evaluated in: the row group's, else the
    // interface's; empty outside an interface.
    XiExprContext RowContext() const;
    // The checks before the rows are read; false (reported) when the build
    // cannot go on.
    bool CheckValueClasses(int32_t xClass);
    bool CheckAscendingOrder();
    // Reads the rows into the data set; false (reported) when the interval
    // fill gives up.
    bool ReadRows(XiBgDataSetImp& data, int32_t xClass, const XiExprContext& rows);
    void CallBuilder(const XiHandle<XiBgDataSetImp>& data, int32_t xClass, const XiExprContext& rows);
    void ApplySettings(const XiExprContext& rows);

    ActionExpression heading1_;                                   // 3061
    ActionExpression heading2_;                                   // 3577
    ActionExpression text3_;                                      // 3516
    ActionExpression text4_;                                      // 3517
    ActionExpression paired_;                                     // 3518
    ActionExpression option1_;                                    // 3567
    GraphKind kind_ = 0;                                          // 3309
    ActionExpression builder2_;                                   // 3521
    ActionExpression builder1_;                                   // 3522
    ActionExpression builder3_;                                   // 3384
    int32_t markerStyle_ = 0;                                     // 3523
    int32_t pieSettingB_ = 2;                                     // 3525
    int32_t pieSettingA_ = 0;                                     // 3524
    ActionExpression kindFlag_;                                   // 3529
    ActionExpression option2_;                                    // 3572
    XiString imageName_;                                          // 3452
    XiDbView view_;                                               // 3152
    XiHandle<XiCvGraphClientImp> client_;                         // made by Bind
    XiDbRowGroup rowGroup_;                                       // the graph's own copy of the view's
    ActionExpression xValue_;                                     // 3550
    ActionExpression yValue_;                                     // 3551
    ActionExpression rowLabel_;                                   // 3552
    ActionExpression candle1_;                                    // 3573
    ActionExpression candle4_;                                    // 3574
    ActionExpression candle2_;                                    // 3575
    ActionExpression candle3_;                                    // 3576
    ActionExpression background_;                                 // 3423
    ActionExpression colors_[6];                                  // 3512-3515, 3588, 3589
    std::vector<std::unique_ptr<ActionExpression>> seriesColors_; // 3046, by series number
    std::vector<std::unique_ptr<GraphSeriesDef>> series_;         // 3578, in definition order
    ActionExpression yMinimum_;                                   // 2994
    ActionExpression yMaximum_;                                   // 2995
    ActionExpression xMinimum_;                                   // 3956
    ActionExpression xMaximum_;                                   // 3957
    int32_t xInterval_ = 0;                                       // 3958; 0: no interval
};

// Registers the graph control's creator under type code 3511.
void RegisterRuntimeGraph();
