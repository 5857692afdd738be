#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xi/controls/lists/res_list_v2.h"

class XiChangedVariableList;
class XiCvInterfaceImp;
class XiResourceImp;

// The type code of the second-generation runtime list in the object map.
constexpr XiResKeywordId kXiTypeListV2 = 3987;
// Keywords of its definition: the view, a column; inside a column its
// field (3022) and a cell font (3047, with its font 3048).
enum : XiResKeywordId {
    kXiKwListV2View = 3152,
    kXiKwListV2Column = 3123,
    kXiKwListV2Field = 3022,
    kXiKwListV2CellFont = 3047,
    kXiKwListV2Font = 3048,
};

// The rows of a second-generation list over a database view: each answer
// is a new row holding a copy of the view's record. The view decides what
// is shown and in which order. GUI thread only.
class XiCvViewRecordSourceImp : public XiRecordSourceImp {
    XI_TYPE_KIND(XiCvViewRecordSourceImp, XiRecordSourceImp)

public:
    explicit XiCvViewRecordSourceImp(const XiDbView& view) : view_(view) {}

    // By relation: the view's first record, its last (loading all), the
    // one after or before the reference row's record, or the one at the
    // position. Empty without view, when the view has none, and for an
    // unknown relation or a missing reference.
    void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                int32_t position) override;
    // The view's order of the two records: before kComesFirst, after
    // kComesAfter; equal, and anything the view cannot compare, kSame.
    int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) override;
    int32_t GetCount() override { return view_.IsSet() ? view_->GetRecordCount() : 0; }
    // The view's index of the row's record; -1 when it holds none.
    int32_t GetPosition(const XiRowV2Imp& row) override;
    const XiDbView& GetView() const noexcept { return view_; }

private:
    XiDbView view_; // shared with the list
};

// One row of a second-generation list: the record the view delivered;
// its cells are filled by their columns from it.
class XiCvListV2RowImp : public XiRowV2Imp {
    XI_TYPE_KIND(XiCvListV2RowImp, XiRowV2Imp)

public:
    explicit XiCvListV2RowImp(const XiDbRowGroup& record) : record_(record) {}

    // A column of this list kind fills the cell from the record; any other
    // column kind fills it as the base row does.
    void LoadCell(int32_t index, XiCellSourceImp& column) override;
    const XiDbRowGroup& GetRecord() const noexcept { return record_; }

private:
    XiDbRowGroup record_; // the row's own copy
};

// A conditional item of a second-generation column's cells: its
// condition (3022); empty holds always.
class XiCvCellItemV2Imp : public XiImp {
public:
    // True without condition; else the condition's Boolean value.
    virtual bool Applies(const XiExprContext& context);
    virtual void Bind(const XiResScope& context);
    // 0 without condition; else how far the condition depends on the object.
    virtual int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                              const XiExprContext& extra);
    // True, the condition read, for 3022; false for any other keyword.
    bool ReadProperty(XiResourceImp& node);
    const XiExpr& GetCondition() const noexcept { return condition_.Defined; }
    void SetCondition(const XiExpr& expression) { condition_.Set(expression); }

protected:
    XiCvCellItemV2Imp() = default;

private:
    ActionExpression condition_;
};

// The font item of a second-generation column's cells: a font (3048); it
// stays a default-font item (no font) until a font definition was read.
class XiCvCellFontV2Imp : public XiCvCellItemV2Imp {
    XI_TYPE_KIND(XiCvCellFontV2Imp, XiImp)

public:
    // Reads the composite the reader stands on; others are reported.
    explicit XiCvCellFontV2Imp(XiResourceImp& node);
    explicit XiCvCellFontV2Imp(const XiFontHandle& font) : font_(font), defaultFont_(0) {}

    const XiFontHandle& GetFont() const noexcept { return font_; }
    bool IsDefaultFont() const noexcept { return defaultFont_ != 0; }

private:
    XiFontHandle font_;
    uint8_t defaultFont_ = 1;
};

// A column of a second-generation list: it shows one field of each row's
// record, named by its value expression ("column" or "row.column"), as
// text, in the font of its first cell font. The field is resolved against
// the first row filled and kept; a name that resolves to nothing shows
// empty cells and is tried again with the next cell.
class XiCvColumnV2Imp : public XiResColumnV2Imp {
    XI_TYPE_KIND(XiCvColumnV2Imp, XiResColumnV2Imp)

public:
    XiCvColumnV2Imp(XiResourceImp& node, const XiHandleBase& first,
                    const XiHandle<XiResInterfaceImp>& second);

    // Fills the cell's text (and font) from the record and marks it filled.
    void FillCell(XiCellV2Imp& cell, const XiDbRowGroupImp& record);
    // Binds the value expression in the context (for a hook that binds).
    void Bind(const XiResScope& context);
    const XiHandle<XiDbArrayPositionImp>& GetFieldPosition() const noexcept { return position_; }
    int32_t GetCellFontCount() const noexcept { return cellFonts_.GetCount(); }

private:
    ActionExpression value_;                  // 3022
    XiHandle<XiDbArrayPositionImp> position_; // resolved with the first filled cell
    XiHandleArray cellFonts_{10};             // XiCvCellFontV2Imp, 3047
};

// The second-generation runtime list (3987): a read-only display of a
// view through a record source, with columns that show fields of the
// records. It has no hook: it is neither bound nor refreshed by its
// window; its rows come from the view on demand.
class XiCvListV2Imp : public XiResListV2Imp {
    XI_TYPE_KIND(XiCvListV2Imp, XiResListV2Imp)

public:
    // Reads every property of the node; one nobody takes is reported.
    XiCvListV2Imp(XiResourceImp& node, const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second);
    ~XiCvListV2Imp() override;

    // 3152 a view (a second one reports 3050 and replaces the first, with
    // a record source of its own), 3123 a column; others go to the base.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                      const XiHandle<XiResInterfaceImp>& second) override;
    const XiDbView& GetView() const noexcept { return view_; }

private:
    XiDbView view_; // empty until the definition gives one
};

// Registers the creator of XiCvListV2Imp under 3987 in the object map.
void RegisterListV2();
