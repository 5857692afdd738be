// The second-generation runtime list: a self-drawn list over a database
// view, its record source, rows, columns and cell fonts.
#include "runtime/lists/list_v2.h"

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/interface.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"

namespace {

// Shows the records of a database view in a list, fetching them on demand. While the list is
// constructed, ReadProperty creates the view, puts a record source over it and adds the columns.
// Later the source turns a relation or position into a view record and wraps it in a new row. When
// a cell is loaded, the row passes its record to the column, which finds its field, writes the
// text and sets the font. The list and its source share the view.
template <typename... A> void ReportOn(XiResourceImp& node, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    node.ReportError(message);
}

// Null stands both for a row of another kind and for an empty record, so callers need one test.
// The pointer leads into the row and is valid only as long as the row lives.
const XiDbRowGroup* RecordOf(const XiRowV2Imp& row) {
    if (!row.IsKindOf(XiCvListV2RowImp::StaticTypeId()))
        return nullptr;
    const XiDbRowGroup& record = static_cast<const XiCvListV2RowImp&>(row).GetRecord();
    return record.IsSet() ? &record : nullptr;
}

} // namespace

// --- Record source ----------------------------------------------------------------------

void XiCvViewRecordSourceImp::GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation,
                                     XiHandle<XiRowV2Imp> reference, int32_t position) {
    // Clearing first leaves the result empty on every early exit. The reference is a handle of its
    // own, so a caller may pass the same variable for both and still step on from that row.
    out.Reset();
    if (view_.IsEmpty())
        return;
    const XiDbRowGroup* current = reference.IsSet() ? RecordOf(*reference) : nullptr;
    XiDbRowGroup record;
    bool found = false;
    switch (relation) {
    case kFirst:
        found = view_->First(record);
        break;
    case kLast:
        found = view_->Last(record);
        break;
    case kAfter:
        found = current && view_->Next(*current, record);
        break;
    case kBefore:
        found = current && view_->Prev(*current, record);
        break;
    case kAtPosition:
        // Only the lower bound is checked here; the upper one is left to the view.
        found = position >= 0 && view_->GetRecordAt(position, record);
        break;
    default:
        break; // no such relation: no row
    }
    if (found && record.IsSet())
        out = XiMake<XiCvListV2RowImp>(record);
}

int32_t XiCvViewRecordSourceImp::Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) {
    const XiDbRowGroup* first = RecordOf(a);
    const XiDbRowGroup* second = RecordOf(b);
    // Rows that cannot be compared also give kSame, so kSame does not prove that both hold the
    // same record.
    if (view_.IsEmpty() || !first || !second)
        return kSame;
    switch (view_->CompareRecords(*first, *second)) {
    case -1:
        return kComesFirst;
    case 1:
        return kComesAfter;
    default:
        return kSame; // equal, or a view that cannot compare (suspended)
    }
}

int32_t XiCvViewRecordSourceImp::GetPosition(const XiRowV2Imp& row) {
    const XiDbRowGroup* record = RecordOf(row);
    // While updates are suspended the view is not asked, and the answer is the same -1 as for a
    // row without a record.
    if (view_.IsEmpty() || !record || view_->Settings().AreUpdatesSuspended())
        return -1;
    return view_->IndexOf(*record);
}

// --- Rows -------------------------------------------------------------------------------

void XiCvListV2RowImp::LoadCell(int32_t index, XiCellSourceImp& column) {
    XiCellV2Imp* cell = GetCell(index);
    if (!cell)
        return;
    // FillCell takes the record by reference, so an empty one must not reach it. The type test is
    // what makes the cast below valid.
    if (!column.IsKindOf(XiCvColumnV2Imp::StaticTypeId()) || record_.IsEmpty()) {
        XiRowV2Imp::LoadCell(index, column);
        return;
    }
    static_cast<XiCvColumnV2Imp&>(column).FillCell(*cell, *record_);
}

// --- Cell items -------------------------------------------------------------------------

bool XiCvCellItemV2Imp::Applies(const XiExprContext& context) {
    if (condition_.IsEmpty())
        return true;
    XiValue holds;
    condition_.Evaluate(holds, context, false);
    // A condition that yields no value or null counts as not met; both tests come before the
    // conversion to Boolean.
    return holds.IsSet() && !holds->IsNull() && holds.AsBoolean();
}

// A condition that does not bind is emptied, and the item then applies always, as one defined
// without a condition does.
void XiCvCellItemV2Imp::Bind(const XiResScope& context) {
    if (!condition_.IsEmpty() && !condition_.Bind(context, XiHandle<XiExprParserImp>()))
        condition_.Set(XiExpr());
}

int32_t XiCvCellItemV2Imp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                     const XiExprContext& extra) {
    return condition_.IsEmpty() ? 0 : condition_.DependsOn(list, context, extra);
}

bool XiCvCellItemV2Imp::ReadProperty(XiResourceImp& node) {
    if (node.GetKeywordId() != kXiKwListV2Field)
        return false;
    condition_.Read(node);
    return true;
}

XiCvCellFontV2Imp::XiCvCellFontV2Imp(XiResourceImp& node) {
    // The object holds a reference to itself while it reads, so a handle taken and dropped on it
    // meanwhile cannot bring the count to zero. The column and list constructors do the same. An
    // early return before DecRef would leave the count one too high.
    IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (node.GetKeywordId() == kXiKwListV2Font) {
                XiFontHandle font;
                const bool read = ReadFontDefinition(node, font);
                if (read)
                    font_ = font;
                // A failed read after a good one leaves the earlier font in font_ but marks the
                // item as default, which is why FillCell tests the flag as well as the font.
                defaultFont_ = read ? 0 : 1;
            } else if (!ReadProperty(node)) {
                node.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

// --- Columns ----------------------------------------------------------------------------

XiCvColumnV2Imp::XiCvColumnV2Imp(XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            // Here 3022 is the column's value; inside a cell font it is the condition, read by
            // that item's own constructor.
            case kXiKwListV2Field:
                value_.Read(node);
                break;
            case kXiKwListV2CellFont:
                // The order of definition matters, since FillCell looks at the first item only.
                cellFonts_.Append(XiMake<XiCvCellFontV2Imp>(node));
                break;
            default:
                if (!XiResColumnV2Imp::ReadProperty(node, first, second))
                    node.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

// A value that does not bind is emptied and can no longer be resolved to a field; a position found
// earlier stays in use.
void XiCvColumnV2Imp::Bind(const XiResScope& context) {
    if (!value_.IsEmpty() && !value_.Bind(context, XiHandle<XiExprParserImp>()))
        value_.Set(XiExpr());
}

void XiCvColumnV2Imp::FillCell(XiCellV2Imp& cell, const XiDbRowGroupImp& record) {
    // The field is found by the expression's text, not by evaluating it. Once found, the position
    // serves all later records: if the name resolves to row 1, column 3, that place is read from
    // each of them, so the records must share one layout.
    if (position_.IsEmpty() && value_.Defined.IsSet()) {
        XiString name;
        value_.Defined->ToTextAs(name, 0);
        position_ = record.ResolveColumn(name, true, XiErrorSink());
    }
    // A name that resolves to nothing shows an empty cell; the next cell
    // tries again.
    cell.text = XiString();
    if (position_.IsSet()) {
        const XiDbColumn column = record.GetColumn(*position_);
        const XiValue value = column.IsSet() ? column->GetValue() : XiValue();
        if (value.IsSet())
            cell.text = value.AsString();
    }
    // The first cell font applies whatever its condition says.
    if (cellFonts_.GetCount() > 0) {
        const XiCvCellFontV2Imp* item = cellFonts_.AtAs<XiCvCellFontV2Imp>(0);
        // A default-font item leaves the cell's font as it was.
        if (!item->IsDefaultFont() && item->GetFont().IsSet())
            cell.font = item->GetFont();
    }
    // Set even when no field was found, so an empty cell counts as filled too.
    cell.loaded = true;
}

// --- The list ---------------------------------------------------------------------------

XiCvListV2Imp::XiCvListV2Imp(XiResourceImp& node, const XiHandleBase& first,
                             const XiHandle<XiResInterfaceImp>& second) {
    IncRef();
    // During construction the call reaches this class's ReadProperty, not an override in a derived
    // class.
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!ReadProperty(node, first, second))
                node.ReportUnknownProperty();
    DecRef();
}

XiCvListV2Imp::~XiCvListV2Imp() {
    // This drops only the list's own handle; the record source holds another on the same view.
    view_.Reset();
}

bool XiCvListV2Imp::ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    switch (node.GetKeywordId()) {
    case kXiKwListV2View: {
        // The report does not stop the reading. If the second view cannot be created, the first
        // stays with its source.
        if (view_.IsSet())
            ReportOn(node, kXiMsgListSecondSource);
        XiCvInterfaceImp* interface = XiCvCreatorInterface(first, second);
        XiCvContextImp* context = interface ? interface->GetContext().Get() : nullptr;
        XiDbDatabase database;
        GetDefaultDatabaseOf(database, context);
        XiDbView view = XiDbViewImp::Create(node, XiResScope(context), database.Get());
        if (view.IsSet()) {
            // The view is bound before the record source gets it, so no row is asked of an unbound
            // view.
            view->Bind(XiResScope(context));
            view_ = view;
            // A source keeps the view it was made with, so a new view needs a new source or the
            // rows would still come from the old one.
            SetRecordSource(XiMake<XiCvViewRecordSourceImp>(view_));
        }
        return true;
    }
    case kXiKwListV2Column:
        AddColumn(XiMake<XiCvColumnV2Imp>(node, first, second));
        return true;
    default:
        return XiResListV2Imp::ReadProperty(node, first, second);
    }
}

namespace {

// The handle takes over the new list, and the returned reference is the caller's own out.
XiHandle<XiImp>& MakeListV2(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                            const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new XiCvListV2Imp(node, first, second));
    return out;
}

} // namespace

// This has to run before a definition of type 3987 is read, as the object map finds the creator by
// that code.
void RegisterListV2() {
    RegisterResMakeInfo(kXiTypeListV2, &MakeListV2);
}
