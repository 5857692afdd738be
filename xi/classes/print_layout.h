#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/lib/interface.h"

class XiControlImp;
class XiInterfaceImp;
class XiResourceImp;
class XiResVariableContextImp;
struct XinPrintSetup;
struct XinPrinterRecord;
struct XiPrintRunState;
class XiPrintTextImp;

// Print layouts: what one print job puts on paper. A job (XiPrintImp) has a
// page layout for the first page (may be missing) and one for the other
// pages; each page layout holds print objects placed in print form units
// (an eighth of the job font's character cell; negative coordinates count
// back from the bottom or right edge of the printable page): fixed or
// computed texts, rectangles, and controls of the window whose content is
// printed (fields, static texts, at most one list, whose rows are paged).
// Before each output the job turns itself into flat records (a job record
// with item records), which the print run reads. GUI thread only.

// Kinds of print items.
constexpr int32_t kXiPrintItemControl = 0;
constexpr int32_t kXiPrintItemRectangle = 1;
constexpr int32_t kXiPrintItemText = 2;

// Text attribute bits of a text item, as the text block reads them.
constexpr uint32_t kXiPrintRightAligned = 16;
constexpr uint32_t kXiPrintCentred = 0x10000;
constexpr uint32_t kXiPrintVCentred = 0x2000;

// The text of a computed text for the page the run is drawing.
using XiPrintPageTextFunction = const char* (*)(XiPrintRunState* state, XiPrintTextImp* text);

// One item of a page as the print run reads it. A rectangle uses the head
// only; the control and text parts are used by their kinds.
struct XiPrintItemRecord {
    int32_t kind = kXiPrintItemRectangle;
    // Heap handles: the object's fonts when it set them, else empty.
    std::unique_ptr<XiFontHandle> print_font;
    std::unique_ptr<XiFontHandle> preview_font;
    XiRect rect; // print form units
    // Control.
    int32_t control_id = 0;
    uint16_t wrap = 0, own_font = 0, cell_colors = 0, extra_row_line = 0;
    uint16_t frame = 0; // control and text
    // Text: a fixed text, or a computed one (owner and function).
    XiPrintTextImp* owner = nullptr;
    std::string static_text;
    bool has_static_text = false;
    XiPrintPageTextFunction text_function = nullptr;
    uint32_t attributes = 0;
};

using XiPrintItemArray = std::vector<XiPrintItemRecord>;

// The job as the print run reads it; lives for one output (or as long as a
// preview). The item arrays are owned here; first_items points to
// own_first_items, or to items when the job has no first page.
struct XiPrintJobRecord {
    XiObj* itf = nullptr;
    XiItfCallback handler = nullptr; // through it the run asks the list for rows and cells
    XiFontHandle print_font;
    XiFontHandle preview_font;
    std::string title;
    std::string metrics_file;            // "" for none
    XinPrinterRecord* printer = nullptr; // a caller's printer record, used and not destroyed
    uint16_t show_preview_buttons = 1, selected_columns_only = 1, selected_rows_only = 0;
    uint16_t visible_columns_only = 0, loaded_rows_only = 0;
    std::string export_header; // "" for none
    std::string watermark;     // "" for none
    XiPrintItemArray* first_items = nullptr;
    XiPrintItemArray* items = nullptr;
    XiPrintItemArray own_items;
    XiPrintItemArray own_first_items;
    int32_t saved_row_spacing = 0; // print setting 3 when the output began
};

// Frees a job record and restores print setting 3 as it was saved.
void XiPrintJobRecordFree(XiPrintJobRecord* record);

// One object on a page; the base of the three kinds.
class XiPrintObjectImp : public XiImp {
public:
    explicit XiPrintObjectImp(const XiRect& rect);

    // Binds what the object prints to the job's context; the control kind
    // looks its control up in lookup. Nothing in the base.
    virtual void Bind(const XiHandle<XiResVariableContextImp>& context, const XiHandle<XiControlImp>& lookup);
    // Writes the object's record; the fonts are already in it.
    virtual void FillRecord(XiPrintItemRecord& record) = 0;

    const XiRect& GetRect() const noexcept { return rect_; }
    void SetRect(const XiRect& rect) noexcept { rect_ = rect; }
    void SetPrintFont(const XiFontHandle& font);
    void SetPreviewFont(const XiFontHandle& font);
    // The fonts into the record, when set.
    void FillFonts(XiPrintItemRecord& record) const;

protected:
    XiRect rect_;
    XiFontHandle print_font_;
    XiFontHandle preview_font_;
    uint8_t print_font_set_ = 0;
    uint8_t preview_font_set_ = 0;
};

class XiPrintTextImp : public XiPrintObjectImp {
    XI_TYPE_OWN(XiPrintTextImp)

public:
    XiPrintTextImp(const XiRect& rect, const XiString& text) : XiPrintObjectImp(rect), text_(text) {}

    void FillRecord(XiPrintItemRecord& record) override;
    // The computed text for the page (page_number set first when the
    // context has it); empty without a bound expression or context.
    XiString PageText(int32_t page);

    void SetFrame(bool flag) noexcept { frame_ = flag; }
    void SetRightAligned(bool flag) noexcept { right_ = flag; }
    void SetCentred(bool flag) noexcept { centred_ = flag; }
    void SetVCentred(bool flag) noexcept { v_centred_ = flag; }

protected:
    XiString text_;
    ActionExpression* bound_ = nullptr;          // the bound text expression (the Res kind's), or null
    XiResVariableContextImp* context_ = nullptr; // where it was bound; not owned
    uint8_t frame_ = 0;
    uint8_t unconsulted_ = 0; // property 1666 of a text: read, never used in printing
    uint8_t right_ = 0;
    uint8_t centred_ = 0;
    uint8_t v_centred_ = 0;
};

class XiPrintRectangleImp : public XiPrintObjectImp {
    XI_TYPE_OWN(XiPrintRectangleImp)

public:
    explicit XiPrintRectangleImp(const XiRect& rect) : XiPrintObjectImp(rect) {}
    void FillRecord(XiPrintItemRecord& record) override;
};

class XiPrintControlImp : public XiPrintObjectImp {
    XI_TYPE_OWN(XiPrintControlImp)

public:
    XiPrintControlImp(const XiRect& rect, int32_t control_id)
        : XiPrintObjectImp(rect), control_id_(control_id) {}
    void FillRecord(XiPrintItemRecord& record) override;

    void SetWrap(bool flag) noexcept { wrap_ = flag; }
    void SetOwnFont(bool flag) noexcept { own_font_ = flag; }
    void SetCellColors(bool flag) noexcept { cell_colors_ = flag; }
    void SetExtraRowLine(bool flag) noexcept { extra_row_line_ = flag; }
    void SetFrame(bool flag) noexcept { frame_ = flag; }

protected:
    int32_t control_id_;
    uint8_t wrap_ = 0, own_font_ = 0, cell_colors_ = 0, extra_row_line_ = 0, frame_ = 0;
};

// The objects of one page layout, in drawing order.
class XiPrintPageImp : public XiImp {
    XI_TYPE_OWN(XiPrintPageImp)

public:
    void Add(const XiHandle<XiPrintObjectImp>& object) { objects_.push_back(object); }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(objects_.size()); }
    // One record per object, with fresh font handles.
    void BuildRecords(XiPrintItemArray& out);
    void BindObjects(const XiHandle<XiResVariableContextImp>& context, const XiHandle<XiControlImp>& lookup);

private:
    std::vector<XiHandle<XiPrintObjectImp>> objects_;
};

// The print job. The output operations take the interface whose content is
// printed; each builds the job record and runs the print run over it.
class XiPrintImp : public XiImp {
    XI_TYPE_OWN(XiPrintImp)

public:
    XiPrintImp();

    // The given context becomes the parent of the job's variable context;
    // then every object of both pages is bound.
    virtual void Bind(const XiHandle<XiResVariableContextImp>& context, const XiHandle<XiControlImp>& lookup);
    // On a printer: the setup's, or the default printer without one.
    virtual void Print(const XiHandle<XiInterfaceImp>& window, XinPrintSetup* setup);
    // Opens the preview window on the page and band (from 1).
    virtual void Preview(const XiHandle<XiInterfaceImp>& window, int32_t first_page, int32_t first_band);
    // The list's rows as comma-separated text.
    virtual void ExportList(const XiHandle<XiInterfaceImp>& window, const XiString& file);
    virtual void PrintToPdf(const XiHandle<XiInterfaceImp>& window, const XiString& file);

    // The job record for the window; the caller frees it with XiPrintJobRecordFree.
    XiPrintJobRecord* BuildRecord(const XiHandle<XiInterfaceImp>& window);

    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }
    void SetPrintFont(const XiFontHandle& font) { print_font_ = font; }
    void SetPreviewFont(const XiFontHandle& font) { preview_font_ = font; }
    void SetShowPreviewButtons(bool flag) noexcept { show_preview_buttons_ = flag; }
    void SetSelectedColumnsOnly(bool flag) noexcept { selected_columns_only_ = flag; }
    void SetSelectedRowsOnly(bool flag) noexcept { selected_rows_only_ = flag; }
    void SetVisibleColumnsOnly(bool flag) noexcept { visible_columns_only_ = flag; }
    void SetLoadedRowsOnly(bool flag) noexcept { loaded_rows_only_ = flag; }
    void SetFirstPage(const XiHandle<XiPrintPageImp>& page) { first_page_ = page; }
    void SetPage(const XiHandle<XiPrintPageImp>& page) { page_ = page; }
    const XiHandle<XiPrintPageImp>& GetFirstPage() const noexcept { return first_page_; }
    const XiHandle<XiPrintPageImp>& GetPage() const noexcept { return page_; }
    const XiString& GetTitle() const noexcept { return title_; }
    void SetTitle(const XiString& title) { title_ = title; }
    void SetMetricsFile(const XiString& file) { metrics_file_ = file; }
    const XiString& GetExportHeader() const noexcept { return export_header_; }
    void SetExportHeader(const XiString& text) { export_header_ = text; }
    int32_t GetRowSpacing() const noexcept { return row_spacing_; }
    void SetRowSpacing(int32_t spacing) noexcept { row_spacing_ = spacing; }
    void SetWatermark(const XiString& text) { watermark_ = text; }
    const XiHandle<XiResVariableContextImp>& GetContext() const noexcept { return context_; }

protected:
    // Before each output: the Res kind evaluates its title and header.
    virtual void BeforeOutput() {}
    void SetContext(const XiHandle<XiResVariableContextImp>& context) { context_ = context; }

    XiString name_;
    XiFontHandle print_font_;   // family 3 ("Arial"), 12 points
    XiFontHandle preview_font_; // family 3, 8 points
    uint8_t show_preview_buttons_ = 1;
    uint8_t selected_columns_only_ = 1;
    uint8_t selected_rows_only_ = 0;
    uint8_t visible_columns_only_ = 0;
    uint8_t loaded_rows_only_ = 0;
    XiHandle<XiPrintPageImp> first_page_; // may be empty
    XiHandle<XiPrintPageImp> page_;       // every page, or those after the first
    XiString title_;                      // document name and preview title
    XiString metrics_file_;               // the preview's cached printer metrics; empty: none
    XiString export_header_;              // first line of an export; empty: none
    int32_t row_spacing_ = -1;            // replaces print setting 3 for the run unless -1
    XiString watermark_;                  // printed three times on every page when set
    XiHandle<XiResVariableContextImp> context_;
};

// ---- Definition-built forms ----

// Keyword ids of print layout definitions.
enum XiPrintKeyword : int32_t {
    kXiKwPrintName = 1004,
    kXiKwPrintFont = 1643,
    kXiKwPreviewFont = 1644,
    kXiKwVisibleColumnsOnly = 1645,
    kXiKwFirstPage = 1646,
    kXiKwPage = 1647,
    kXiKwLoadedRowsOnly = 1648,
    kXiKwPrintTitle = 1649,
    kXiKwSelectedColumnsOnly = 1659,
    kXiKwSelectedRowsOnly = 1660,
    kXiKwExportHeader = 1673,
    kXiKwRowSpacing = 1680,
    kXiKwPrintTop = 1513,
    kXiKwPrintLeft = 1514,
    kXiKwPrintBottom = 1515,
    kXiKwPrintRight = 1516,
    kXiKwPrintText = 1065,
    kXiKwPrintTextFrame = 1650,
    kXiKwPrintWrap = 1666,
    kXiKwPrintRightAligned = 1547,
    kXiKwPrintCentred = 1667,
    kXiKwPrintVCentred = 1668,
    kXiKwPrintControlId = 1050,
    kXiKwPrintOwnFont = 1669,
    kXiKwPrintCellColors = 1811,
    kXiKwPrintExtraRowLine = 1670,
    kXiKwPrintControlFrame = 1671,
    kXiKwPrintControl = 1652,
    kXiKwPrintRectangle = 1629,
};

// Error code of a printed control the window does not have (message
// kXiMsgNoSuchControl).
constexpr int32_t kXiErrPrintControl = 101;

class XiResPrintImp : public XiPrintImp {
    XI_TYPE_KIND(XiResPrintImp, XiPrintImp)

public:
    // Reads the layout from the node; its variable context (with the
    // variable page_number) hangs under context.
    XiResPrintImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);

    void Bind(const XiHandle<XiResVariableContextImp>& context,
              const XiHandle<XiControlImp>& lookup) override;

protected:
    void BeforeOutput() override;

private:
    ActionExpression title_expression_;
    ActionExpression header_expression_;
};

class XiResPrintPageImp : public XiPrintPageImp {
    XI_TYPE_KIND(XiResPrintPageImp, XiPrintPageImp)

public:
    // Each property is built by the print object kind registered for its keyword id.
    XiResPrintPageImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);
};

class XiResPrintTextImp : public XiPrintTextImp {
    XI_TYPE_KIND(XiResPrintTextImp, XiPrintTextImp)

public:
    XiResPrintTextImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);
    void Bind(const XiHandle<XiResVariableContextImp>& context,
              const XiHandle<XiControlImp>& lookup) override;

private:
    ActionExpression expression_;
};

class XiResPrintRectangleImp : public XiPrintRectangleImp {
    XI_TYPE_KIND(XiResPrintRectangleImp, XiPrintRectangleImp)

public:
    XiResPrintRectangleImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);
};

class XiResPrintControlImp : public XiPrintControlImp {
    XI_TYPE_KIND(XiResPrintControlImp, XiPrintControlImp)

public:
    XiResPrintControlImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);
    // Reports error 101 (message 3017 with the id) when lookup has no such control.
    void Bind(const XiHandle<XiResVariableContextImp>& context,
              const XiHandle<XiControlImp>& lookup) override;

private:
    XiError error_reference_; // of property 1050
};

// The registry of print object kinds: creators by type code, first match in
// registration order.
using XiPrintObjectCreator = void (*)(XiHandle<XiPrintObjectImp>& out, XiResourceImp& node,
                                      const XiHandle<XiResVariableContextImp>& context);
void RegisterPrintObjectKind(int32_t type_code, XiPrintObjectCreator creator);
void ClearPrintObjectKinds();
// The three kinds in their order: 1652 control, 1629 rectangle, 1065 text.
void RegisterPrintObjectKinds();
