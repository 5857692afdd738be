#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiBitmapImp;
class XiCellSourceImp;
class XiCellV2Imp;
class XiDrawContext;
class XiLineEditImp;
class XiListV2Imp;
class XiRowV2Imp;
class XiWindowImp;

// Where the rows of a self-drawn list come from. The list asks for one row
// at a time, relative to one it holds, and keeps only the rows it shows.
// Every answer is a new row object; two objects stand for the same record
// when Compare says so.
class XiRecordSourceImp : public XiImp {
    XI_TYPE_OWN(XiRecordSourceImp)

public:
    enum Relation : int32_t { kFirst = 0, kLast = 1, kAfter = 2, kBefore = 3, kAtPosition = 4 };
    // Answers of Compare.
    enum Order : int32_t { kSame = 0, kComesFirst = 1, kComesAfter = 2 };

    ~XiRecordSourceImp() override = default;
    // Out := the first or last row, the row after or before reference, or
    // the row at the 0-based record position; empty when there is none.
    virtual void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                        int32_t position) = 0;
    // kSame when a and b stand for one record, kComesFirst when a comes
    // before b, kComesAfter when it comes after.
    virtual int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) = 0;
    // The number of records, and a row's 0-based position on that scale.
    virtual int32_t GetCount() = 0;
    virtual int32_t GetPosition(const XiRowV2Imp& row) = 0;
};

// One fetched row: its height and one cell per column of the list. The
// base row shows "Dummy" in every cell; rows of real records fill their
// cells in LoadCell. The use count says how many viewports show the row.
class XiRowV2Imp : public XiImp {
    XI_TYPE_OWN(XiRowV2Imp)

public:
    XiRowV2Imp() : cells_(10) {}
    ~XiRowV2Imp() override = default;
    XiRowV2Imp(const XiRowV2Imp&) = delete;
    XiRowV2Imp& operator=(const XiRowV2Imp&) = delete;

    // One cell per column, in the columns' order, each made by its column.
    void CreateCells(const XiHandleArray& columns);
    // Puts the text (and in derived rows the colours and flags) into the
    // cell at index and marks it loaded.
    virtual void LoadCell(int32_t index, XiCellSourceImp& column);
    // height := the tallest cell, at most maximum.
    virtual void Measure(const XiHandle<XiWindowImp>& window, XiListV2Imp& list, int32_t maximum);

    // The cell at index; null beyond the cells.
    XiCellV2Imp* GetCell(int32_t index) const;
    int32_t GetCellCount() const noexcept { return cells_.GetCount(); }
    int32_t GetHeight() const noexcept { return height_; }
    void SetHeight(int32_t height) noexcept { height_ = height; }
    int32_t GetUseCount() const noexcept { return useCount_; }
    void Use() noexcept { ++useCount_; }
    // REQUIRES: the row is in use.
    void Unuse() noexcept;

private:
    int32_t useCount_ = 0; // viewports showing the row
    int32_t height_ = 0;   // pixels, set by Measure
    XiHandleArray cells_;  // XiCellV2Imp, one per column
};

// One cell of a row: its text, its own colours and font (0 and empty fall
// back to the list's), and whether it shows disabled or highlighted. It
// measures and paints itself and makes the in-place editor over itself.
class XiCellV2Imp : public XiImp {
    XI_TYPE_OWN(XiCellV2Imp)

public:
    // REQUIRES: row outlives the cell (the row owns it).
    XiCellV2Imp(XiRowV2Imp* row, const XiHandle<XiCellSourceImp>& column) : row_(row), cellSource_(column) {}
    ~XiCellV2Imp() override = default;
    XiCellV2Imp(const XiCellV2Imp&) = delete;
    XiCellV2Imp& operator=(const XiCellV2Imp&) = delete;

    // The height the cell needs (at index among the row's cells): one
    // line + 4, or a multi-line column's wrapped text, at most the list's
    // lines per cell, + 4.
    virtual int32_t Measure(XiListV2Imp& list, int32_t index);
    virtual void Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& rect);
    // Out := a one-line editor over rect holding the text, in the cell's
    // font and colours.
    virtual void CreateEditor(XiHandle<XiLineEditImp>& out, XiListV2Imp& list, const XiRect& rect);

    bool disabled = false;
    bool highlighted = false;
    XiString text;
    XiColor textColour = XiColor(0u); // 0: the list's
    XiColor backColour = XiColor(0u); // 0: the list's
    XiFontHandle font;                // empty: the list's cell font
    bool loaded = false;              // text and colours are current

    XiRowV2Imp* GetRow() const noexcept { return row_; }
    const XiHandle<XiCellSourceImp>& GetColumn() const noexcept { return cellSource_; }
    int32_t GetMeasuredHeight() const noexcept { return measuredHeight_; }
    int32_t GetLineHeight() const noexcept { return lineHeight_; }
    int32_t GetAscent() const noexcept { return ascent_; }

private:
    void CellFont(XiListV2Imp& list, XiFontHandle& out) const;

    XiRowV2Imp* row_;                      // not counted: the row owns the cell
    XiHandle<XiCellSourceImp> cellSource_; // the column
    int32_t measuredHeight_ = 0;
    int32_t lineHeight_ = 0; // ascent + descent; 0 until measured
    int32_t ascent_ = 0;
    int32_t leading_ = 0;
};

// One column of a self-drawn list: its width, title and heading, and the
// settings of its cells. It makes the cells of its column and paints its
// heading. Settings that no operation here reads are kept for the lists
// built on it.
class XiCellSourceImp : public XiImp {
    XI_TYPE_OWN(XiCellSourceImp)

public:
    explicit XiCellSourceImp(int32_t id) : id(id) {}
    ~XiCellSourceImp() override = default;
    XiCellSourceImp(const XiCellSourceImp&) = delete;
    XiCellSourceImp& operator=(const XiCellSourceImp&) = delete;

    // Out := a new cell of this column for the row.
    virtual void MakeCell(XiHandle<XiCellV2Imp>& out, XiRowV2Imp* row);
    // Fills rect in the heading colours (the list's cell colours with
    // plainHeading) and draws the title in one line, vertically centred,
    // centred or left-aligned.
    virtual void PaintHeading(XiDrawContext& context, XiListV2Imp& list, const XiRect& rect);

    int32_t id;
    int32_t width = 100; // pixels
    int32_t widthChars = 1;
    int32_t widthChars2 = 0;
    int32_t minWidth = 0;
    int32_t maxWidth = 0;
    int32_t preferredWidth = 100;
    int32_t headingHeight = 30;
    bool shown = true;
    bool plainHeading = true;
    XiFontHandle font;
    XiString text1722;
    XiString text1754;
    XiString title;
    XiFontHandle headingFont; // empty: the list's cell font
    XiColor colour1653 = XiColor(0u);
    XiColor colour1654 = XiColor(0u);
    XiHandle<XiBitmapImp> icon;
    int32_t headingBitmapPlacement = 0;
    bool selectOnEdit = true;
    bool flag1657 = false, flag1547 = false, flag1548 = false, flag1549 = false;
    bool flag1568 = true;
    bool flag1616 = false, flag1617 = false, flag1618 = false;
    bool centredHeading = true;
    int32_t cellStyle = 0;
    int32_t headingStyle = 2;
    int32_t maxCharacters = 1;
    bool multiLine = false;
    bool buttonFlag = false, flag1741 = false;
    int32_t valueAlignment = 0; // single-line text: 0 top, 1 bottom, 2 centred
    int32_t kind1852 = 0;
};

// Fills rect with colour and no outline, the way every part of the list
// paints its areas.
void XiListFillRect(XiDrawContext& context, const XiRect& rect, XiColor colour);
