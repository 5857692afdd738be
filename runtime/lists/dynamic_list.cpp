// The dynamic list: a data-bound list that builds its view and one column
// per field of a table named at run time.
#include "runtime/lists/dynamic_list.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/list_readers.h"
#include "xin/geometry.h"

namespace {

// The most characters a column's text takes.
constexpr int32_t kMaxShownCharacters = 32766;

} // namespace

XiCvDynamicListImp::XiCvDynamicListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // ReadProperty hands Self() to the creators. Without this extra reference, releasing such a
    // handle could bring the count to zero and end the list while it is still being built.
    IncRef();
    XiCvReadListProperties(*this, node, interface);
    CreateSelectionTable(interface, node.GetErrors());
    DecRef();
}

XiCvDynamicListImp::~XiCvDynamicListImp() = default;

XiHandle<XiImp>& XiCvDynamicListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                            const XiHandleBase& argument,
                                            const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvDynamicListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

bool XiCvDynamicListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                      const XiHandle<XiResInterfaceImp>& context) {
    XiHandle<XiImp> made;
    // The column registry is asked first, so it wins where both registries know a keyword. The
    // switch below sees only keywords that neither of them turned into an object.
    XiRuntimeListColumnRegistry().Create(made, node.GetKeywordId(), node, Self(), context);
    if (made.IsEmpty())
        XiResObjectRegistry().Create(made, node.GetKeywordId(), node, Self(), context);
    if (made.IsSet()) {
        if (made->IsKindOf(XiCvColumnImp::StaticTypeId()))
            template_ = XiHandle<XiCvColumnImp>(static_cast<XiCvColumnImp*>(made.Get()));
        return true;
    }
    switch (node.GetKeywordId()) {
    case kXiKwDynamicListSource:
        source_.Read(node);
        return true;
    case kXiKwListRowName:
        SetRowName(node.GetName());
        return true;
    case kXiKwDynamicListFixedColumns:
        fixedColumns_ = node.GetInteger();
        // The number is applied now and also kept in the field, because BuildColumns applies it
        // again after replacing the columns.
        SetFixedColumnCount(fixedColumns_);
        return true;
    default:
        return XiCvListImp::ReadProperty(node, second, context);
    }
}

void XiCvDynamicListImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvListImp::BindNames(context);
    // A source that does not bind stays unevaluable; Refresh then leaves it.
    if (!source_.IsEmpty() && context.IsSet())
        (void)source_.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>());
}

void XiCvDynamicListImp::Refresh() {
    XiCvListImp::Refresh();
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (interface && !source_.IsEmpty() && source_.IsEvaluable())
        BuildColumns(*interface);
}

void XiCvDynamicListImp::RefreshDependents(const XiHandleArray& changes) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    // The context is tested before it is dereferenced for the dependency check. Rebuilding comes
    // ahead of the base call, so the base works on the new view and columns.
    if (interface && interface->GetContext().IsSet() &&
        XiCvRefersToAny(source_, changes, *interface->GetContext()))
        BuildColumns(*interface);
    XiCvListImp::RefreshDependents(changes);
}

void XiCvDynamicListImp::RemoveDynamicColumns() {
    Columns().RemoveAllColumns();
    // Columns gone are built again for any name, the last one included.
    builtName_ = XiString();
}

void XiCvDynamicListImp::BuildColumns(XiCvInterfaceImp& interface) {
    const XiExprContext context(interface.GetContext().Get());
    XiValue value;
    source_.Evaluate(value, context, false);
    // A null or unset value becomes the empty name. On a list that has built nothing yet this
    // equals builtName_, so only the reload takes place.
    const XiString name = value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
    // The reload runs even when the name is unchanged, so current records are fetched without
    // rebuilding columns.
    Reload();
    if (name.CompareString(builtName_, false) == 0)
        return;
    // The rectangle is taken while the old columns still exist, for the comparison of right edges
    // at the end.
    XiRect before;
    GetRect(before);
    RemoveDynamicColumns();
    // This must follow RemoveDynamicColumns, which empties the stored name. It is stored before
    // the lookup, so a name without a table is remembered too and is not looked up again until the
    // name changes or the columns are removed.
    builtName_ = name;
    XiHandle<XiDbTableImp> table;
    if (!name.IsEmpty())
        FindTableOf(table, interface.GetContext().Get(), name, GlobalLookupScopeRef().Get());
    if (table.IsEmpty()) {
        SetView(XiDbView(), XiError());
        RowWindow().RemakeCellRowGroup({});
    } else {
        ShowTable(interface, *table);
        // Position counts table fields, not built columns: if field 2 is null it is skipped, and
        // the next column is still bound to position 3.
        for (int32_t position = 0; position < table->GetFieldCount(); ++position)
            if (const XiDbFieldImp* field = table->FieldAt(position))
                AddFieldColumn(interface, *field, position);
    }
    SetFixedColumnCount(fixedColumns_);
    Reload();
    // A narrower list leaves a strip at its right that nothing repaints:
    // the window is told to paint it again (background first).
    XiRect after;
    GetRect(after);
    if (after.right < before.right) {
        // With a right edge of 500 before and 380 after, the strip runs from 380 to 500 over the
        // old height.
        XinRect strip = before;
        strip.left = after.right;
        XinWindowRectInvalidate(interface.GetWindowHandle(), &strip);
    }
}

void XiCvDynamicListImp::ShowTable(XiCvInterfaceImp& interface, XiDbTableImp& table) {
    XiDbView view = XiMake<XiDbViewImp>(table);
    const XiHandle<XiResVariableContextImp> context(interface.GetContext().Get());
    // The view is bound before the list receives it, and the cells' row group is remade last
    // because it has to match the new view.
    view->Bind(XiResScope(context.Get()));
    SetView(view, XiError());
    RowWindow().RemakeCellRowGroup(context);
}

void XiCvDynamicListImp::AddFieldColumn(XiCvInterfaceImp& interface, const XiDbFieldImp& field,
                                        int32_t position) {
    XiHandle<XiCvColumnImp> column;
    // Each field gets its own clone, so the settings made below never alter the template.
    if (template_.IsSet())
        template_->Clone(column);
    else
        column = XiMake<XiCvColumnImp>(0, 0, field.GetName());
    column->SetBoundField(XiMake<XiDbArrayPositionImp>(0, position));
    int32_t characters = 0, pixels = 0;
    if (const XiHandle<XiValueTypeImp> type = field.GetValueType(); type.IsSet()) {
        // The column reports a display width it cannot take and keeps the
        // nearest it can; the column is sized by what it keeps.
        column->SetMaxCharacters(type->GetDisplayWidth());
        // A display width of 0 counts as 1 character and 40000 as 32766. A field without a value
        // type leaves both sizes at 0, so the title alone decides the width.
        characters = std::clamp(type->GetDisplayWidth(), 1, kMaxShownCharacters);
        if (type->IsKindOf(XiDbDomainImp::StaticTypeId()))
            pixels = static_cast<const XiDbDomainImp&>(*type).GetNumber();
    }
    const XiString title = field.GetHeading().IsEmpty() ? field.GetName() : field.GetHeading();
    XiString text;
    column->GetText(text);
    // Text that came with the template wins over the field's title, and so does a template width
    // other than 0 further down.
    if (text.IsEmpty())
        column->SetText(title);
    // A domain number other than 0 is used as the pixel width. Otherwise each character counts 8
    // pixels: a title of 12 over a field of 10 characters gives 8 * 12 = 96.
    if (column->GetWidth() == 0)
        column->ChangeWidth(pixels != 0 ? pixels
                                        : 8 * std::max(XiCvColumnImp::MaxLineLength(title), characters));
    // Clones come from one template, so each takes a fresh id from the interface before it joins
    // the list.
    column->SetId(interface.NextUnlistedId());
    AddColumn(column);
}

void RegisterDynamicList() {
    RegisterResMakeInfo(kXiTypeDynamicList, &XiCvDynamicListImp::Create);
}
