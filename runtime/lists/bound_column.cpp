// The column of a data-bound list: its definition, its binding to a field
// of the list's view, the values of its rows, write protection and the
// leave check; and the list's runtime cell as far as the list needs it.
#include <algorithm>
#include <memory>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_client.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"

namespace {

// Keywords of the bound column's own definition.
enum : XiResKeywordId {
    kXiKwColumnTitle = 3024,
    kXiKwColumnDeclaredType = 2039,
    kXiKwColumnTitleAlt = 3050,
    kXiKwColumnTemplate = 2067,
    kXiKwColumnPicture = 2068,
    kXiKwColumnClickAction = 3417,
    kXiKwColumnSortable = 3434,
    // The three icon keywords must stay consecutive and in this order, since ReadColumnProperty
    // subtracts the first one to get the index into sortIcons_: 3437 - 3435 = 2 for descending.
    kXiKwColumnUnsortedIcon = 3435,
    kXiKwColumnAscendingIcon = 3436,
    kXiKwColumnDescendingIcon = 3437,
    kXiKwColumnSortField = 3438,
    // These three are an index range as well: their distance from 3453 selects the slot in
    // sortBitmaps_.
    kXiKwColumnUnsortedBitmap = 3453,
    kXiKwColumnAscendingBitmap = 3454,
    kXiKwColumnDescendingBitmap = 3455,
    kXiKwColumnExpressionBitmap = 3606,
    kXiKwColumnCellToolTip = 3760,
    kXiKwColumnCellFont = 3047,
    kXiKwColumnCellColour = 3045,
    // First and last of a range of four keywords, 4002 to 4005, that ReadColumnProperty maps onto
    // the four entries of rowBackgrounds_. The two between them have no name here but are read all
    // the same.
    kXiKwColumnEvenBackground = 4002,
    kXiKwColumnInsertText = 4005,
};
constexpr uint32_t kXiAttrNoInput = 0x4000;
constexpr uint32_t kXiAttrSortable = 0x8000;
constexpr uint32_t kXiAttrPicture = 16;
// The same bit as kXiAttrPicture, so once it is set it does not tell whether a picture format or
// the domain's first switch asked for it.
constexpr uint32_t kXiAttrDomainFirst = 16;
constexpr uint32_t kXiAttrDomainSecond = 8;

// Looks the message up by its id, fills in the arguments and reports it on the node. The caller
// carries on afterwards, so a reported property does not end the reading.
template <typename... A> void ReportOn(XiResourceImp& node, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    node.ReportError(message);
}

// The text without its mnemonic markers: an ampersand is dropped and the
// character after it stays, so "&&" leaves one and a final "&" goes.
XiString WithoutMnemonics(const XiString& text) {
    // For example "Save && E&xit" becomes "Save & Exit".
    std::string out;
    const char* p = text.c_str();
    for (; *p; ++p) {
        if (*p == '&') {
            // Steps over the marker to the character it marks, which is copied unseen even if it
            // is an ampersand itself. At the end of the text the loop has to stop here, as its own
            // increment would step past the terminator.
            if (!*++p)
                break;
        }
        out.push_back(*p);
    }
    return XiString(out.c_str());
}

// The domain of the value's type; null when the type is none.
const XiDbDomainImp* DomainOf(const XiValue& value) {
    // The kind is checked before the cast below, because a value may have a plain type that is no
    // domain. Callers then fall back to that type or to no format.
    if (value.IsEmpty() || value->GetType().IsEmpty() ||
        !value->GetType()->IsKindOf(XiDbDomainImp::StaticTypeId()))
        return nullptr;
    return static_cast<const XiDbDomainImp*>(value->GetType().Get());
}

// Accepts null, so the result of DomainOf can be passed in directly. An empty result means no
// domain, no validation on it, or one of another kind.
XiDbValidateDef ValidationOf(const XiDbDomainImp* domain) {
    if (!domain || domain->GetValidateDef().IsEmpty() ||
        !domain->GetValidateDef()->IsKindOf(XiDbValidateDefImp::StaticTypeId()))
        return {};
    return XiDbValidateDef(static_cast<XiDbValidateDefImp*>(domain->GetValidateDef().Get()));
}

// Empty for a null interface, which MakeBoundColumn passes on when it is given no interface of the
// fitting kind.
XiHandle<XiResVariableContextImp> ContextOf(XiCvInterfaceImp* interface) {
    if (!interface || interface->GetContext().IsEmpty())
        return {};
    return XiHandle<XiResVariableContextImp>(interface->GetContext().Get());
}

} // namespace

// --- Construction ---------------------------------------------------------------------

XiCvColumnImp::XiCvColumnImp(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface) {
    // Set ahead of the early return, so a column whose node is not composite still knows its list.
    // GetBoundPosition and the refresh methods reach the view through it.
    SetCvList(list);
    if (!node.ExpectComposite())
        return;
    // The base's readers take handles on the column while it is made.
    IncRef();
    // The column's own keywords are tried before the base's, which lets the heading case wrap the
    // base's reading of the same property. Whatever neither of them takes is reported and the loop
    // goes on.
    while (node.NextInOrder())
        if (!ReadColumnProperty(node, list, interface) && !ReadProperty(node))
            node.ReportUnknownProperty();
    // Decided only after the whole definition is read, because the sortable keyword may come
    // before the field or the sort fields. An expression column without sort fields has nothing to
    // sort by and loses the flag; with one sort field it keeps it.
    if (sortable_ && !IsBound() && sortFields_.GetCount() == 0)
        sortable_ = 0;
    // Also waits for the end of the loop, since the attribute and the cell kind may come in either
    // order. The conflict is reported, but the column is still made.
    if (HasAttribute(kXiAttrNoInput) && GetCellKind() != 0)
        ReportOn(node, kXiMsgColumnKindWithoutInput);
    DecRef();
}

// Only the field name is kept here. GetBoundPosition turns it into a position later, on the first
// request made once the column has a list with a view.
XiCvColumnImp::XiCvColumnImp(int32_t id, int32_t width, const XiString& field) : field_(field) {
    SetId(id);
    SetWidth(width);
}

// Neither copy_ nor origin_ is taken over from the other column; MakeCopy and MakeControl set them
// on the finished clone.
XiCvColumnImp::XiCvColumnImp(const XiCvColumnImp& other)
    : XiCvAbstractColumnImp(other), field_(other.field_), font_(other.font_), title_(other.title_),
      bound_(other.bound_), value_(other.value_), valueDependency_(other.valueDependency_),
      declared_(other.declared_), sortable_(other.sortable_), toolTip_(other.toolTip_),
      toolTipDependency_(other.toolTipDependency_), readOnlyRequest_(other.readOnlyRequest_),
      writeProtected_(other.writeProtected_), varString_(other.varString_) {
    std::copy(std::begin(other.sortIcons_), std::end(other.sortIcons_), std::begin(sortIcons_));
    std::copy(std::begin(other.sortBitmaps_), std::end(other.sortBitmaps_), std::begin(sortBitmaps_));
    filter_ = other.filter_;
    userColor_ = other.userColor_;
    userFont_ = other.userFont_;
    // Only the defined expression is handed over, not its bound form; BindNames binds these
    // against the context of the cells.
    for (int32_t i = 0; i < 4; ++i)
        rowBackgrounds_[i].Set(other.rowBackgrounds_[i].Defined);
    // The clone gets arrays of its own that hold the same elements, so a later append changes one
    // column only, while a change to an element is seen by both.
    for (int32_t i = 0; i < other.sortFields_.GetCount(); ++i)
        sortFields_.Append(XiHandle<XiDbArrayPositionImp>(other.sortFields_.AtAs<XiDbArrayPositionImp>(i)));
    for (int32_t i = 0; i < other.cellFonts_.GetCount(); ++i)
        cellFonts_.Append(XiHandle<XiCvCellFontImp>(other.cellFonts_.AtAs<XiCvCellFontImp>(i)));
    for (int32_t i = 0; i < other.cellColors_.GetCount(); ++i)
        cellColors_.Append(XiHandle<XiCvCellColorImp>(other.cellColors_.AtAs<XiCvCellColorImp>(i)));
    for (int32_t i = 0; i < other.expressionBitmaps_.GetCount(); ++i)
        expressionBitmaps_.Append(XiHandle<XiCvCellExpressionBitmapImp>(
            other.expressionBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i)));
    // Unlike the elements above, the click action is cloned, so each column binds its own in
    // BindNames.
    if (other.click_.IsSet())
        other.click_->Clone(click_);
    // The check is owned by a single column through a unique pointer, so the clone needs a full
    // copy of it.
    if (other.leaveCheck_)
        leaveCheck_ = std::make_unique<LeaveCheck>(*other.leaveCheck_);
    SetShown(other.IsShownItself());
}

XiCvColumnImp::~XiCvColumnImp() = default;

bool XiCvColumnImp::ReadColumnProperty(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface) {
    const XiHandle<XiResVariableContextImp> context = ContextOf(interface);
    const XiResKeywordId id = node.GetKeywordId();
    switch (id) {
    // The base stores the heading text first and GetText fetches it back. The heading serves as
    // title only while there is none, so a title keyword wins whether it comes before or after.
    case kXiKwColumnHeading: {
        (void)ReadProperty(node);
        XiString text;
        GetText(text);
        if (title_.IsEmpty())
            title_ = text;
        // A column without a width of its own is as wide as its heading, at
        // eight pixels a character, as a bound field's heading sizes it.
        if (GetWidth() == 0 && !text.IsEmpty())
            ChangeWidth(8 * MaxLineLength(text));
        return true;
    }
    case kXiKwColumnTemplate:
    case kXiKwColumnPicture: {
        XiDbValidateDef format;
        // A definition that cannot be read is reported here and still answered with true; false
        // would send the node on to the base's reader and could get it reported a second time.
        if (!XiDbMakeValidImp::ReadValidateDef(format, node, XiValueType())) {
            node.ReportUnknownProperty();
            return true;
        }
        SetFormat(format);
        if (id == kXiKwColumnPicture && format.IsSet() && format->IsPicture())
            SetAttributeBits(kXiAttrPicture, true);
        return true;
    }
    case kXiKwColumnField: {
        ReadValueExpression(node);
        // With a view at hand the field is resolved at once, which also takes width, heading and
        // title from the database column. Without one only the name is kept, and GetBoundPosition
        // resolves it later.
        if (list && list->GetView().IsSet())
            BindToRowGroup(list->GetView()->GetRowGroup());
        return true;
    }
    case kXiKwColumnDeclaredType: {
        const XiString name = node.GetName();
        XiValueType type;
        // Searches from the interface's own context outwards through its parents, so the innermost
        // type of that name wins. Without an interface the loop does not run and the name is
        // reported as a bad value.
        for (XiResVariableContextImp* scope = context.Get(); scope && type.IsEmpty();
             scope = scope->GetParentContext())
            scope->FindType(type, name);
        if (type.IsSet())
            declared_ = XiValue(type);
        else
            ReportOn(node, kXiMsgBadValue, name.c_str(), "");
        return true;
    }
    case kXiKwColumnTitle:
    case kXiKwColumnTitleAlt:
        title_ = node.GetString();
        return true;
    case kXiKwColumnClickAction:
        MakeGroupAction(click_, node, context);
        return true;
    case kXiKwColumnSortable:
        sortable_ = node.GetBoolean() ? 1 : 0;
        if (sortable_) {
            SetAttributeBits(kXiAttrSortable, true);
            // The application's heading bitmaps until the column names its own.
            if (const XiCvApplication* application = XiCvApplication::Get())
                for (int32_t state = 0; state < 3; ++state)
                    if (const XiHandleBase& bitmap = application->Definition().GetSortHeadingBitmap(state);
                        bitmap.IsSet() && bitmap.Get()->IsKindOf(XiBitmapImp::StaticTypeId()))
                        sortBitmaps_[state] = XiHandle<XiBitmapImp>(static_cast<XiBitmapImp*>(bitmap.Get()));
            // A heading with bitmaps shows them at its right end.
            if (sortBitmaps_[0].IsSet() || sortBitmaps_[1].IsSet() || sortBitmaps_[2].IsSet())
                SetHeadingBitmapPlacement(2);
        }
        return true;
    case kXiKwColumnUnsortedBitmap:
    case kXiKwColumnAscendingBitmap:
    case kXiKwColumnDescendingBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        XiCvApplication* application = XiCvApplication::Get();
        ReadBitmapDefinition(node, application ? application->GetName(0) : XiString(), bitmap, true);
        // The distance from the first keyword is the sort state: 3454 - 3453 = 1, ascending. An
        // empty result is stored too and clears the slot.
        sortBitmaps_[id - kXiKwColumnUnsortedBitmap] = bitmap;
        // If the sortable keyword comes only after this one, its own case finds the bitmap in the
        // array and sets the placement then.
        if (sortable_ && bitmap.IsSet())
            SetHeadingBitmapPlacement(2);
        return true;
    }
    case kXiKwColumnUnsortedIcon:
    case kXiKwColumnAscendingIcon:
    case kXiKwColumnDescendingIcon:
        sortIcons_[id - kXiKwColumnUnsortedIcon] = node.GetInteger();
        return true;
    case kXiKwColumnSortField:
        ReadSortField(node, list);
        return true;
    case kXiKwColumnExpressionBitmap:
        // Expression bitmaps, fonts and colours may each occur several times; they are collected
        // in the order of the definition.
        expressionBitmaps_.Append(XiMake<XiCvCellExpressionBitmapImp>(node));
        return true;
    case kXiKwColumnCellFont:
        cellFonts_.Append(XiMake<XiCvCellFontImp>(node));
        return true;
    case kXiKwColumnCellColour:
        cellColors_.Append(XiMake<XiCvCellColorImp>(node));
        return true;
    case kXiKwColumnCellToolTip:
        // The same definition is read twice because BindNames binds the two copies differently:
        // toolTip_ to the cell row group that is painted, toolTipDependency_ to the current row,
        // where RefreshDependents looks for changes.
        toolTip_.Read(node);
        toolTipDependency_.Read(node);
        return true;
    case kXiKwLeaveCheck:
        leaveCheck_ = std::make_unique<LeaveCheck>(node, interface);
        return true;
    default:
        // Covers the whole range, including the two keywords without a name; 4003, for instance,
        // goes to rowBackgrounds_[1].
        if (id >= kXiKwColumnEvenBackground && id <= kXiKwColumnInsertText) {
            rowBackgrounds_[id - kXiKwColumnEvenBackground].Read(node);
            return true;
        }
        // Tells the constructor to offer the property to the base's reader.
        return false;
    }
}

void XiCvColumnImp::ReadValueExpression(XiResourceImp& node) {
    // Two copies here as well: one to be evaluated for the cells, one to be asked whether a change
    // concerns the column.
    value_.Read(node);
    valueDependency_.Read(node);
    // A single identifier also names the field to bind to. A composed expression such as price * 2
    // leaves field_ as it was.
    if (value_.Defined.IsSet() && value_.Defined->IsKindOf(XiExprIdentifierImp::StaticTypeId()))
        field_ = static_cast<XiExprIdentifierImp*>(value_.Defined.Get())->GetName();
}

// Sort fields are resolved while the definition is read, so the list needs its view by then. A
// failure is reported and nothing is appended, which keeps sortFields_ free of empty positions;
// AddSortColumns relies on that.
void XiCvColumnImp::ReadSortField(XiResourceImp& node, XiCvListImp* list) {
    const XiString name = node.GetName();
    if (!list || list->GetView().IsEmpty()) {
        ReportOn(node, kXiMsgListMarkWithoutView);
        return;
    }
    const XiHandle<XiDbArrayPositionImp> position =
        list->GetView()->GetRowGroup()->ResolveColumn(name, true, XiError());
    if (position.IsEmpty()) {
        const XiDbTableImp* table = list->GetView()->GetTable();
        ReportOn(node, kXiMsgFieldNotInTable, name.c_str(), table ? table->GetName().c_str() : "");
        return;
    }
    sortFields_.Append(position);
}

// Joins the name of the access row and the short column name with a dot, such as "orders.date".
// The result is empty if the column is not bound or the position does not fit the group.
XiString& XiCvColumnImp::GetQualifiedFieldName(XiString& out, const XiDbRowGroupImp& group) const {
    out = XiString();
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    // The position comes from the group of the list's view, while the group passed in may be
    // another one, so the index is checked against the latter before it is used.
    if (position.IsEmpty() || position->GetRowIndex() < 0 ||
        position->GetRowIndex() >= group.GetAccessRowCount())
        return out;
    const XiDbColumn column = group.GetColumn(*position);
    if (column.IsEmpty())
        return out;
    const std::string name = std::string(group.AccessRowAt(position->GetRowIndex())->GetName().c_str()) +
                             "." + XiDbShortColumnName(*column).c_str();
    out = XiString(name.c_str());
    return out;
}

// Length of the longest line in characters, 0 for an empty text: "Net\nPrice" gives 5. The last
// line has no line feed after it, so the final max has to take it in.
int32_t XiCvColumnImp::MaxLineLength(const XiString& text) {
    int32_t longest = 0, line = 0;
    for (const char* p = text.c_str(); *p; ++p) {
        if (*p == '\n') {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    return std::max(longest, line);
}

void XiCvColumnImp::Clone(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvColumnImp>(*this);
}

// Differs from Clone only in the copy_ mark.
void XiCvColumnImp::MakeCopy(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvColumnImp>(*this);
    out->copy_ = true;
}

// The control is a clone that remembers, in origin_, the column it was made from.
void XiCvColumnImp::MakeControl(XiHandle<XiControlImp>& out) const {
    XiHandle<XiCvColumnImp> clone;
    Clone(clone);
    if (clone.IsSet())
        clone->origin_ = this;
    out = clone;
}

// --- Binding ----------------------------------------------------------------------------

void XiCvColumnImp::BindToRowGroup(const XiDbRowGroup& group) {
    if (group.IsEmpty())
        return;
    // A position that is already known is kept, so binding again only takes over the column's
    // width, texts and switches anew.
    if (bound_.IsEmpty() && value_.Defined.IsSet()) {
        // Only a plain field name binds; anything else stays an expression.
        XiString text;
        value_.Defined->ToTextAs(text, 0);
        bound_ = group->ResolveColumn(text, true, XiError());
    }
    // Expression columns leave here and keep the width, heading and title they have.
    if (bound_.IsEmpty())
        return;
    const XiDbColumn column = group->GetColumn(*bound_);
    if (column.IsEmpty())
        return;
    const XiValue value = column->GetValue();
    const XiDbDomainImp* domain = DomainOf(value);
    const int32_t width = domain                                      ? domain->GetDisplayWidth()
                          : value.IsSet() && value->GetType().IsSet() ? value->GetType()->GetDisplayWidth()
                                                                      : 0;
    // Keeps the limit in a range of 1 to 32766: an unknown width of 0 becomes 1, and 40000 becomes
    // 32766.
    SetMaxCharacters(std::clamp(width, 1, 32766));
    XiString heading, second;
    if (const XiHandle<XiDbColumnInfoImp>& info = column->GetInfo(); info.IsSet()) {
        heading = info->GetHeading();
        second = info->GetDescription();
    }
    // A number on the domain is taken as the column's width as it stands. Only if it is zero is
    // the width worked out from the characters.
    const int32_t columnWidth = domain ? domain->GetNumber() : 0;
    if (columnWidth != 0) {
        ChangeWidth(columnWidth);
    } else {
        // The wider of heading and value decides: the heading "Quantity" with 8 characters over a
        // value of 5 gives 8 * 8 = 64 pixels.
        const int32_t n = std::max(heading.IsEmpty() ? 0 : MaxLineLength(heading), width);
        ChangeWidth(8 * n);
    }
    if (domain && domain->GetFirstSwitch())
        SetAttributeBits(kXiAttrDomainFirst, true);
    if (domain && domain->GetSecondSwitch())
        SetAttributeBits(kXiAttrDomainSecond, true);
    // An empty heading or description in the database leaves the text or title of the column
    // untouched.
    if (!heading.IsEmpty())
        SetText(WithoutMnemonics(heading));
    if (!second.IsEmpty())
        title_ = second;
    varString_ = value.IsSet() && value->GetTypeCode() == kXiTypeVarString ? 1 : 0;
}

// Looks the field up on first use and keeps the position in bound_, although the method is const.
// A name that is not found is not remembered as missing, so each further call searches again.
XiHandle<XiDbArrayPositionImp> XiCvColumnImp::GetBoundPosition() const {
    if (bound_.IsSet())
        return bound_;
    XiCvListImp* list = GetCvList();
    if (!list || list->GetView().IsEmpty() || field_.IsEmpty())
        return {};
    const XiDbRowGroup group = list->GetView()->GetRowGroup();
    XiDbColumn column = group->FindColumn(field_, true);
    if (column.IsSet())
        bound_ = group->PositionOfColumn(column);
    return bound_;
}

XiDbColumn XiCvColumnImp::GetBoundColumn(const XiDbRowGroupImp& row) const {
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    // The position was found in the view's group but is applied to the row passed in, so that row
    // must have the same layout. Without a position the field is searched by name.
    return position.IsSet() ? row.GetColumn(*position) : row.FindColumn(field_, true);
}

// In contrast to GetBoundColumn there is no search by name: an unresolved column gives null. The
// result is a bare pointer that holds no reference of its own.
XiDbColumnImp* XiCvColumnImp::GetRowColumn(const XiDbRowGroupImp& row) const {
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    return position.IsSet() ? row.GetColumn(*position).Get() : nullptr;
}

// Comes from the bound expression, so the type stays empty as long as the expression cannot be
// evaluated.
XiValueType XiCvColumnImp::GetValueType() const {
    XiValueType type;
    if (!value_.IsEmpty() && value_.IsEvaluable())
        value_.Bound->GetType(type);
    return type;
}

// Asking for the validation may also set the column's format. For a bound column the format of the
// field's domain, if it has one, replaces the current format; for an expression column the
// declared type only fills an empty one.
const XiDbValidateDef& XiCvColumnImp::GetValidation() {
    XiCvListImp* list = GetCvList();
    if (IsBound() && list && list->GetView().IsSet()) {
        if (XiDbColumnImp* column = GetRowColumn(*list->GetView()->GetRowGroup()))
            if (const XiDbValidateDef domainFormat = ValidationOf(DomainOf(column->GetValue()));
                domainFormat.IsSet())
                SetFormat(domainFormat);
    } else if (!value_.IsEmpty() && declared_.IsSet() && GetFormat().IsEmpty()) {
        SetFormat(ValidationOf(DomainOf(declared_)));
    }
    return GetFormat();
}

// Sort fields stand in for the bound field: if there are any, they alone are added, in their order
// of definition and all in the same direction. A column with neither leaves the order unchanged.
void XiCvColumnImp::AddSortColumns(XiDbSortOrderImp& order, bool descending) const {
    for (int32_t i = 0; i < sortFields_.GetCount(); ++i)
        (void)order.AddOrderColumn(XiMake<XiDbOrderColumnImp>(
            XiHandle<XiDbArrayPositionImp>(sortFields_.AtAs<XiDbArrayPositionImp>(i)), descending));
    if (sortFields_.GetCount() > 0)
        return;
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    if (position.IsSet())
        (void)order.AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, descending));
}

// --- Hook events ------------------------------------------------------------------------

XiHandle<XiResVariableContextImp>
XiCvColumnImp::CellContext(const XiHandle<XiResVariableContextImp>& fallback) const {
    // Gives the context of the list's cell row group, or the fallback while that group or its
    // context does not exist.
    XiCvListImp* list = GetCvList();
    if (list && list->RowWindow().GetCellRowGroup().IsSet() &&
        list->RowWindow().GetCellRowGroup()->GetContext().IsSet())
        return XiHandle<XiResVariableContextImp>(list->RowWindow().GetCellRowGroup()->GetContext().Get());
    return fallback;
}

void XiCvColumnImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // Binds once only, and not before there is a context. The base is called in either case.
    if (!AreNamesBound() && context.IsSet()) {
        XiCvListImp* list = GetCvList();
        const XiDbRowGroup& row = list ? list->CurrentRow().Group() : XiDbRowGroup();
        // Without a current row the dependency copies are bound to the context passed in.
        const XiResScope rowScope(row.IsSet() ? XiHandle<XiResVariableContextImp>(row->GetContext().Get())
                                              : context);
        auto bind = [&](ActionExpression& expression, const XiResScope& scope) {
            // An expression that cannot be bound is emptied, so the column goes on as if it had
            // not been defined.
            if (!expression.IsEmpty() && !expression.Bind(scope, XiHandle<XiExprParserImp>()))
                expression.Set(XiExpr());
        };
        // What decorates a cell is evaluated while the painted row's values
        // stand in the list's cell row group: those expressions see the
        // row's fields through it, and the window's names behind it.
        const XiHandle<XiResVariableContextImp> cells = CellContext(context);
        // A bound column reads its field through the row; only an
        // expression column evaluates its value expression.
        if (!IsBound()) {
            bind(value_, XiResScope(cells));
            bind(valueDependency_, rowScope);
        }
        for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i)
            expressionBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i)->Bind(cells);
        // The click action, like the leave check below, gets the context passed in rather than
        // that of the painted row.
        if (click_.IsSet())
            click_->Bind(context);
        bind(toolTip_, XiResScope(cells));
        bind(toolTipDependency_, rowScope);
        for (ActionExpression& expression : rowBackgrounds_)
            bind(expression, XiResScope(cells));
        // Has to run before the loop below, which binds whatever cellColors_ holds by then.
        AddDomainColors();
        // Their dependency copies look through the current row.
        for (const XiHandleArray* items : {&cellColors_, &cellFonts_})
            for (int32_t i = 0; i < items->GetCount(); ++i)
                items->AtAs<XiCvCellItemImp>(i)->Bind(XiResScope(cells), rowScope);
        if (leaveCheck_)
            leaveCheck_->Bind(context);
    }
    XiCvAbstractColumnImp::BindNames(context);
}

void XiCvColumnImp::Refresh() {
    if (!IsRefreshed()) {
        // An expression column without a declared type shows its values
        // through a value of its expression's result type.
        if (declared_.IsEmpty() && value_.Bound.IsSet()) {
            // A string result is declared as a variable string. Arrays, objects and unknown types
            // get no domain, so declared_ stays empty for them.
            int32_t code = value_.Bound->GetTypeCode();
            if (code == kXiTypeString)
                code = kXiTypeVarString;
            if (code != kXiTypeArray && code != kXiTypeObject && code != kXiTypeUnknown)
                declared_ = XiValue(XiValueType(XiMake<XiDbDomainImp>(code)));
        }
        XiCvListImp* list = GetCvList();
        // The first format found counts: the column's own, then that of the bound field's domain,
        // then that of the declared type. It stays local and is not stored as the column's format.
        XiDbValidateDef format = GetFormat();
        if (format.IsEmpty() && IsBound() && list && list->GetView().IsSet())
            if (XiDbColumnImp* column = GetRowColumn(*list->GetView()->GetRowGroup()))
                format = ValidationOf(DomainOf(column->GetValue()));
        if (format.IsEmpty() && declared_.IsSet())
            format = ValidationOf(DomainOf(declared_));
        if (format.IsSet()) {
            format->Prepare(XiResScope(RuntimeContext()));
            // A format with a length overrides the limit that BindToRowGroup took from the field;
            // a length of 0 leaves that limit alone.
            if (format->GetLength() > 0)
                SetMaxCharacters(std::clamp(format->GetLength(), 1, 32766));
        }
    }
    XiCvAbstractColumnImp::Refresh();
    if (refreshNeeded_ && IsCreated())
        RequestCells(); // cells asked for before the first refresh are fetched again
    // Stands outside the guard above, so the protection of the database is looked up again on each
    // refresh.
    UpdateWriteProtection();
}

namespace {

// How far a column depends on a change: not, through the current row (its
// focused cell shows it), or wholly.
enum Dependence : int32_t { kNotDependent = 0, kThroughRow = 1, kWholly = 2 };

} // namespace

// Collects the strongest dependence of value, tooltip, format, colours and fonts on the changed
// variables, then fetches as little as that allows: nothing, one cell, or the cells of the whole
// column.
void XiCvColumnImp::RefreshDependents(const XiHandleArray& changes) {
    XiCvAbstractColumnImp::RefreshDependents(changes);
    XiCvListImp* list = GetCvList();
    XiCvInterfaceImp* interface = list ? XiCvInterfaceOf(*list) : nullptr;
    if (!interface || interface->GetContext().IsEmpty() || changes.GetCount() == 0)
        return;
    XiChangedVariableList own;
    const XiChangedVariableList* changed = XiCvChangedVariables(changes, *interface, own);
    if (changed->GetCount() == 0)
        return;
    const XiExprContext context(interface->GetContext().Get());
    const XiDbRowGroup& current = list->CurrentRow().Group();
    // Without a current row the interface's context serves for the row as well.
    const XiExprContext row = current.IsSet() && current->GetContext().IsSet()
                                  ? XiExprContext(current->GetContext().Get())
                                  : context;
    int32_t depends = valueDependency_.DependsOn(*changed, row, row);
    const int32_t tip = toolTipDependency_.DependsOn(*changed, row, row);
    // The tooltip can only raise the result: a value at 1 and a tooltip at 2 give 2, while a value
    // at 2 and a tooltip at 1 stay at 2.
    if (tip == kWholly || (tip == kThroughRow && depends == kNotDependent))
        depends = tip;
    if (FormatFollows(*changed, context, *interface))
        depends = kWholly;
    // The colours, then the fonts: the first that depends wholly settles it.
    for (const XiHandleArray* items : {&cellColors_, &cellFonts_})
        for (int32_t i = 0; i < items->GetCount() && depends != kWholly; ++i)
            depends = std::max(depends, items->AtAs<XiCvCellItemImp>(i)->DependsOn(*changed, context, row));
    if (depends == kNotDependent || !IsCreated())
        return;
    if (depends == kWholly) {
        RequestCells();
        return;
    }
    // From here on the change reaches the column through the current row only, so one cell is
    // enough. Its row is taken from the cell with the focus, which may lie in another column.
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (focus.IsEmpty() || !focus->IsKindOf(XiCvCellImp::StaticTypeId()))
        return;
    auto& cell = static_cast<XiCvCellImp&>(*focus);
    XiHandle<XiControlImp> bound;
    cell.GetBoundObject(bound);
    // The focused cell may belong to another list, whose row number would mean nothing here.
    if (bound.Get() != list)
        return;
    XiHandle<XiCellImp> mine;
    // Fetches this column's cell in the focused row; there may be none.
    GetCell(mine, cell.GetRow());
    if (mine.IsSet())
        mine->RequestCells();
}

void XiCvColumnImp::WriteState(XiResNodeBuilder& builder) {
    XiCvAbstractColumnImp::WriteState(builder);
    XiString text;
    GetText(text);
    if (builder.AddProperty(kXiKwColumnHeading, kXiKindString))
        (void)builder.SetValue(XiValue(text));
    XiCvListImp* list = GetCvList();
    // An expression column writes its expression as text, a bound one the alias of its variable in
    // the current row. Without a current row a bound column writes no field.
    if (!IsBound()) {
        if (IsRowNumberColumn())
            (void)builder.AddProperty(kXiKwColumnRowNumbers, kXiKindNone);
        if (value_.Defined.IsSet() && builder.AddProperty(kXiKwColumnField, kXiKindString)) {
            XiString expression;
            value_.Defined->ToTextAs(expression, 3);
            (void)builder.SetValue(XiValue(expression));
        }
    } else if (list && list->CurrentRow().Group().IsSet()) {
        XiDbColumnImp* column = GetRowColumn(*list->CurrentRow().Group());
        if (column && column->GetVariable().IsSet() && builder.AddProperty(kXiKwColumnField, kXiKindString))
            (void)builder.SetValue(XiValue(column->GetVariable()->GetAlias()));
    }
}

bool XiCvColumnImp::OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record) {
    (void)control;
    // The first number of the record is the new width in pixels. A size that AcceptResize refuses
    // ends the event before other lists hear of it; otherwise the interface's answer is returned,
    // with 125 pixels passed on as 125 / 8 = 15 characters.
    const int32_t size[2] = {static_cast<int32_t>(record.first), static_cast<int32_t>(record.second)};
    if (!AcceptResize(size))
        return false;
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    // The synchronised lists take the width in characters.
    return !interface || interface->OnColumnWidthChanged(*this, size[0] / 8);
}

// The request and the write protection are kept apart, so taking the request back does not open a
// column whose database is protected.
void XiCvColumnImp::SetReadOnly(bool on) {
    readOnlyRequest_ = on ? 1 : 0;
    SetAttribute256(on || writeProtected_);
}

void XiCvColumnImp::UpdateWriteProtection() {
    XiCvListImp* list = GetCvList();
    if (!IsBound() || !list || list->GetView().IsEmpty())
        return;
    // The table of the bound field's access row decides.
    const XiDbRowGroup group = list->GetView()->GetRowGroup();
    // IsBound has to mean that a position exists, as the result is dereferenced at once.
    const int32_t row = GetBoundPosition()->GetRowIndex();
    if (row < 0 || row >= group->GetAccessRowCount())
        return;
    const XiDbTableImp* table = group->AccessRowAt(row)->GetTable();
    if (!table)
        return;
    const XiDbDatabaseImp* database = table->GetDatabase();
    // A table without a database counts as not protected. The attribute is then set from both
    // flags, so a read-only request survives the end of the protection.
    writeProtected_ = database && database->IsWriteProtected() ? 1 : 0;
    SetAttribute256(readOnlyRequest_ || writeProtected_);
}

// --- Cells ------------------------------------------------------------------------------

void XiCvColumnImp::CreateCell(XiHandle<XiCvCellImp>& out, int32_t row, const XiDbRowGroup& group) {
    out = XiMake<XiCvCellImp>(*this, row, group);
}

void XiCvColumnImp::MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord) {
    out = XiMake<XiCvCellImp>(cellRecord, *this);
}

void XiCvColumnImp::ChangeFormat(const XiHandleArray& formats) {
    XiCvListImp* list = GetCvList();
    // Gives the column the format of its field's domain before the base applies the change. A
    // format the column already has is kept, whereas GetValidation would replace it.
    if (IsBound() && GetFormat().IsEmpty() && list && list->GetView().IsSet())
        if (XiDbColumnImp* column = GetRowColumn(*list->GetView()->GetRowGroup()))
            SetFormat(ValidationOf(DomainOf(column->GetValue())));
    XiCvAbstractColumnImp::ChangeFormat(formats);
}

// Adds nothing of its own; the attributes stay as the caller filled them.
void XiCvColumnImp::GetCellAttributes(XiCvCellAttributes& out, const XiDbRowGroup& row, bool flag) {
    (void)out;
    (void)row;
    (void)flag;
}

void XiCvColumnImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only a request for exactly this hook type gets the column's own hook; other types go to the
    // resource column's implementation.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvColumnHookImp>(this);
    else
        XiResColumnImp::CreateHook(out, hookType);
}

// --- Registration -----------------------------------------------------------------------

namespace {

XiHandle<XiImp>& MakeBoundColumn(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    // An object of another kind counts as none. The constructor copes with a null list or
    // interface: the field stays unresolved for now, and a sort field or declared type is reported
    // on the node.
    XiCvListImp* list = nullptr;
    if (first.IsSet() && first.Get()->IsKindOf(XiCvListImp::StaticTypeId()))
        list = static_cast<XiCvListImp*>(first.Get());
    XiCvInterfaceImp* interface = second.IsSet() && second->IsKindOf(XiCvInterfaceImp::StaticTypeId())
                                      ? static_cast<XiCvInterfaceImp*>(second.Get())
                                      : nullptr;
    out = XiHandle<XiImp>(new XiCvColumnImp(node, list, interface));
    return out;
}

} // namespace

// One maker serves both registries, so a column is built the same way whether it is made as a
// child of a list or through the general resource makers.
void RegisterBoundColumn() {
    RegisterListChildMaker(kXiTypeBoundColumn, &MakeBoundColumn);
    RegisterResMakeInfo(kXiTypeBoundColumn, &MakeBoundColumn);
}
