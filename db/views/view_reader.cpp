// View definitions: the factory that makes a view of the kind a definition
// asks for, and the plain view's reader of its properties.

#include <cstring>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/table.h"
#include "db/views/related_views.h"
#include "db/views/row_group_reader.h"
#include "db/views/search_row.h"
#include "db/views/view.h"

namespace {

struct ViewType {
    int32_t code;
    XiDbViewCreator creator;
};

std::vector<ViewType>& ViewTypes() {
    static std::vector<ViewType> types;
    return types;
}

void ReportId(XiResourceImp& reader, int32_t id) {
    XiString message;
    LookupString(message, id);
    reader.ReportError(message);
}

void ReportId(XiResourceImp& reader, int32_t id, const XiString& argument) {
    XiString message;
    LookupString(message, id, argument);
    reader.ReportError(message);
}

// The part of a dotted name after its first point; the whole name without one.
XiString AfterFirstDot(const XiString& name) {
    const char* dot = std::strchr(name.c_str(), '.');
    return XiString(dot ? dot + 1 : name.c_str());
}

// Passes over the contents of a current composite without a report. View
// definitions are walked in source order, where the order of properties
// counts.
void PassOver(XiResourceImp& reader) {
    if (reader.GetCurrent().IsEmpty() || reader.GetCurrent()->GetKind() != kXiKindComposite)
        return;
    if (reader.NextInOrder()) {
        reader.SkipRest();
        reader.NextInOrder();
    }
}

// A reader of its own over the current composite, so that the readers of
// nested definitions walk it their way without moving the outer walk; the
// outer reader then passes over the composite.
XiResource SubReader(XiResourceImp& reader) {
    return XiMake<XiResourceImp>(reader.GetCurrent(), reader.GetErrors());
}

void MakeFromFactory(XiHandleBase& out, XiString& name, XiResourceImp& reader, XiDbContextImp& context,
                     XiDbDatabaseImp* database) {
    XiDbView view = XiDbViewImp::Create(reader, XiResScope(&context), database);
    name = view->GetName();
    out = view;
}

} // namespace

void XiDbViewImp::RegisterViewType(int32_t code, XiDbViewCreator creator) {
    ViewTypes().push_back({code, creator});
}

void XiDbViewImp::ClearViewTypes() {
    ViewTypes().clear();
}

void XiDbViewImp::RegisterWithContexts() {
    XiDbContextImp::SetViewFactory(&MakeFromFactory);
}

void XiDbViewImp::TakeDefinitionOf(const XiDbViewImp& source) {
    names_.rowAlias_ = source.names_.rowAlias_;
    names_.recordName_ = source.names_.recordName_;
    names_.namePrefix_ = source.names_.namePrefix_;
    names_.nameSuffix_ = source.names_.nameSuffix_;
    settings_.storageMode_ = source.settings_.storageMode_;
    filterSource_ = source.filterSource_;
    userFilterSource_ = source.userFilterSource_;
    filterArgument_.ErrorReceiver = source.filterArgument_.ErrorReceiver;
    filterArgument_.SourceReference = source.filterArgument_.SourceReference;
    userFilterArgument_.ErrorReceiver = source.userFilterArgument_.ErrorReceiver;
    userFilterArgument_.SourceReference = source.userFilterArgument_.SourceReference;
    for (int32_t i = 0; i < source.noRecordsHandlers_.GetCount(); ++i)
        noRecordsHandlers_.Append(source.noRecordsHandlers_.At(i));
    for (int32_t i = 0; i < source.ownTables_.GetCount(); ++i)
        ownTables_.Append(source.ownTables_.At(i));
    Prepare();
}

bool XiDbViewImp::IsLockedKeyword(int32_t keyword) noexcept {
    return keyword == kXiKwViewPrefix || keyword == kXiKwViewBase || keyword == kXiKwViewSuffix;
}

XiDbView XiDbViewImp::Create(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database) {
    XiDbView view = XiMake<XiDbViewImp>();
    if (!reader.ExpectComposite())
        return view;
    while (reader.NextInOrder()) {
        const int32_t keyword = reader.GetKeywordId();
        if (keyword == kXiKwViewForeignKey && !view->IsKindOf(XiDbForeignKeyViewImp::StaticTypeId())) {
            XiDbView made = XiMake<XiDbForeignKeyViewImp>(*view);
            made->TakeDefinitionOf(*view);
            view = made;
        } else if (keyword == kXiKwViewSet && !view->IsKindOf(XiDbSetViewImp::StaticTypeId())) {
            XiDbView made = XiMake<XiDbSetViewImp>(*view);
            made->TakeDefinitionOf(*view);
            view = made;
        } else if (keyword == kXiKwViewBase) {
            const XiString baseName = reader.GetName();
            XiHandleBase base;
            XiDbContextImp::FindViewDefinitionFor(base, context.Get(), baseName);
            if (base.IsEmpty()) {
                ReportId(reader, kXiMsgViewUnknownBase, baseName);
                reader.SkipRemaining();
                reader.NextInOrder();
                return view;
            }
            view = XiDbView::Cast(base)->CreateSubView(view->names_.namePrefix_, view->names_.nameSuffix_);
        } else if (keyword == 2226 || keyword == 2229 || keyword == 2230) {
            for (const ViewType& type : ViewTypes()) {
                if (type.code > keyword)
                    break;
                if (type.code == keyword) {
                    XiDbView made;
                    type.creator(made, view);
                    if (made.IsSet())
                        view = made;
                    break;
                }
            }
        }
        if (!view->ReadDefinition(reader, context, database))
            reader.ReportUnknownProperty();
    }
    if (view->GetRowGroup().IsEmpty())
        ReportId(reader, kXiMsgViewRequired);
    else if (view->rowGroup_.IsSet())
        view->rowGroup_->RebindFirstRowVariable();
    return view;
}

bool XiDbViewImp::ReadDefinition(XiResourceImp& reader, const XiResScope& context,
                                 XiDbDatabaseImp* database) {
    XiDbView self(this); // the view stays alive while it reads
    const int32_t keyword = reader.GetKeywordId();
    if (settings_.definitionLocked_ && !IsLockedKeyword(keyword) && keyword != kXiKwViewFilter &&
        keyword != kXiKwViewUserFilter && keyword != kXiKwViewSortOrder && keyword != kXiKwViewLimit) {
        ReportId(reader, kXiMsgViewLocked);
        PassOver(reader);
        return true;
    }
    switch (keyword) {
    case kXiKwViewName:
        name_ = reader.GetName();
        if (rowGroup_.IsSet())
            rowGroup_->RenameFirstRow(name_);
        if (!names_.recordName_.IsEmpty())
            name_ = names_.recordName_;
        return true;
    case kXiKwViewField: {
        const XiString fieldName = reader.GetName();
        if (rowGroup_.IsEmpty() || !GetTable())
            return true;
        XiDbField field;
        GetTable()->FindField(field, fieldName);
        if (field.IsEmpty())
            reader.ReportBadValue();
        else
            rowGroup_->AccessRowAt(0)->AddField(field);
        return true;
    }
    case kXiKwViewTable:
        return ReadTable(reader, context, database);
    case kXiKwViewBase:
        return true;
    case kXiKwViewFilter:
    case kXiKwViewUserFilter: {
        const bool fixed = keyword == kXiKwViewFilter;
        reader.MakeErrorReference(fixed ? filterSource_ : userFilterSource_);
        (fixed ? filterArgument_ : userFilterArgument_).Read(reader);
        if (rowGroup_.IsEmpty())
            ReportId(reader, kXiMsgViewRequired);
        return true;
    }
    case kXiKwViewSortOrder:
        if (reader.ExpectComposite())
            ReadSortOrder(*SubReader(reader));
        PassOver(reader);
        return true;
    case kXiKwViewStorage: {
        const int32_t word = reader.GetKeyword();
        if (word == kXiKwViewStoreKeys)
            settings_.storageMode_ = 0;
        else if (word == kXiKwViewStoreFirstRow)
            settings_.storageMode_ = 1;
        else if (word == kXiKwViewStoreGroup)
            settings_.storageMode_ = 2;
        else
            reader.ReportBadValue();
        if (resultRow_.IsSet())
            settings_.storageMode_ = 1;
        return true;
    }
    case kXiKwViewOrderByKey:
        settings_.orderByKey_ = reader.GetBoolean();
        return true;
    case kXiKwViewDependent:
        if (rowGroup_.IsEmpty()) {
            reader.ReportBadValue();
            PassOver(reader);
            return true;
        }
        XiDbReadRowGroupDefinition(*rowGroup_, *SubReader(reader), rowGroup_->AccessRowAt(0), context);
        PassOver(reader);
        return true;
    case kXiKwViewAggregation:
        return ReadAggregation(reader);
    case kXiKwViewLimit:
        settings_.recordLimit_ = reader.GetLong();
        return true;
    case kXiKwViewNoRecords:
        noRecordsHandlers_.Append(XiMake<XiDbNoRecordsImp>(*SubReader(reader), *this));
        PassOver(reader);
        return true;
    case kXiKwViewAlias:
        names_.rowAlias_ = reader.GetName();
        if (rowGroup_.IsSet())
            rowGroup_->AccessRowAt(0)->SetAlias(names_.rowAlias_);
        return true;
    case kXiKwViewSearchRow:
        ReadSearchRow(reader, context);
        return true;
    case kXiKwViewPrefix:
        names_.namePrefix_ = reader.GetName();
        return true;
    case kXiKwViewSuffix:
        names_.nameSuffix_ = reader.GetName();
        return true;
    default:
        return ReadInlineTable(reader, context, database);
    }
}

void XiDbViewImp::TakeNewGroup(XiDbTableImp& table, const XiResScope& context) {
    DetachTableClient();
    rowGroup_ = XiMake<XiDbRowGroupImp>(table);
    if (context.IsSet())
        rowGroup_->GetContext()->SetParent(context);
    if (!name_.IsEmpty())
        rowGroup_->RenameFirstRow(name_);
    else
        name_ = table.GetName();
    if (!names_.rowAlias_.IsEmpty())
        rowGroup_->AccessRowAt(0)->SetAlias(names_.rowAlias_);
}

bool XiDbViewImp::ReadTable(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database) {
    XiHandle<XiDbTableImp> table;
    XiDbContextImp::LookupTableFor(table, context.Get(), reader.GetName(), database);
    if (table.IsEmpty()) {
        reader.ReportBadValue();
        reader.SkipRemaining();
        return true;
    }
    TakeNewGroup(*table, context);
    if (names_.recordName_.IsEmpty())
        names_.recordName_ = table->GetName();
    return true;
}

bool XiDbViewImp::ReadInlineTable(XiResourceImp& reader, const XiResScope& context,
                                  XiDbDatabaseImp* database) {
    if (!database) {
        ReportId(reader, kXiMsgViewNoDatabase);
        reader.SkipRemaining();
        return true;
    }
    XiHandle<XiDbContextImp> dbContext(XiDbContextImp::FindDbContext(context.Get()));
    XiHandle<XiDbTableImp> table;
    database->CreateTable(table, reader, dbContext, false);
    if (table.IsEmpty())
        return false;
    // The table's database becomes the context's default, unless the
    // context has a default already: a default is never displaced.
    if (dbContext.IsSet())
        dbContext->AdoptDefaultDatabase(table->GetDatabase() ? *table->GetDatabase() : *database);
    ownTables_.Append(table);
    TakeNewGroup(*table, context);
    return true;
}

void XiDbViewImp::ReadSearchRow(XiResourceImp& reader, const XiResScope& context) {
    if (rowGroup_.IsEmpty() || rowGroup_->GetAccessRowCount() == 0) {
        // Nothing to attach the row to.
        reader.ReportBadValue();
        PassOver(reader);
        return;
    }
    auto row = XiMake<XiDbSearchAccessRowImp>(rowGroup_->AccessRowAt(0), *SubReader(reader), context.Get());
    PassOver(reader);
    auto errors = XiMake<XiErrorImp>();
    if (!rowGroup_->AddAccessRow(XiDbAccessRow(row), XiError(errors)) && errors->GetCode() != 0)
        reader.ReportError(errors->GetMessage());
}

bool XiDbViewImp::ReadSortOrder(XiResourceImp& reader) {
    sortOrder_ = XiMake<XiDbSortOrderImp>();
    while (reader.NextInOrder()) {
        const int32_t keyword = reader.GetKeywordId();
        if (keyword != kXiKwViewField && keyword != kXiKwViewDescending) {
            reader.ReportUnknownProperty();
            continue;
        }
        const XiString columnName = reader.GetName();
        XiHandle<XiDbArrayPositionImp> position;
        auto errors = XiMake<XiErrorImp>();
        if (resultRow_.IsSet())
            position = XiMake<XiDbArrayPositionImp>(0, resultRow_->GetRecordClass()->IndexOf(columnName));
        else if (rowGroup_.IsSet())
            position = rowGroup_->ResolveColumn(columnName, false, XiError(errors));
        if (position.IsEmpty() || position->GetColumnIndex() < 0) {
            if (errors->GetCode() != 0)
                reader.ReportError(errors->GetMessage());
            else
                reader.ReportBadValue();
            continue;
        }
        sortOrder_->AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, keyword == kXiKwViewDescending));
    }
    sortOrderGiven_ = true;
    Prepare();
    return true;
}

void XiDbViewImp::ReadGroupColumn(XiResourceImp& reader, const XiString& column, const XiString& resultName) {
    if (grouping_.groupBy_.IsEmpty())
        grouping_.groupBy_ = XiMake<XiDbSortOrderImp>();
    auto errors = XiMake<XiErrorImp>();
    XiHandle<XiDbArrayPositionImp> position = rowGroup_->ResolveColumn(column, false, XiError(errors));
    if (position.IsEmpty() || position->GetColumnIndex() < 0) {
        if (errors->GetCode() != 0) {
            XiError reference;
            reader.MakeErrorReference(reference);
            reference->Report(kXiDbErrDefinition, errors->GetMessage());
        } else {
            reader.ReportBadValue();
        }
        return;
    }
    auto orderColumn = XiMake<XiDbOrderColumnImp>(position, false);
    orderColumn->SetText(resultName.IsEmpty() ? AfterFirstDot(column) : resultName);
    grouping_.groupBy_->AddOrderColumn(orderColumn);
}

bool XiDbViewImp::ReadAggregation(XiResourceImp& reader) {
    if (rowGroup_.IsEmpty()) {
        ReportId(reader, kXiMsgViewRequired);
        reader.SkipRemaining();
        return true;
    }
    XiDbTableImp* table = GetTable();
    if (table && table->GetDatabase() && !table->GetDatabase()->SupportsAggregates())
        ReportId(reader, kXiMsgViewNoAggregates);
    if (!reader.ExpectComposite())
        return true;
    settings_.storageMode_ = 1;
    ReadAggregationParts(*SubReader(reader));
    PassOver(reader);
    BuildResultRow();
    if (!HasAggregates())
        ReportId(reader, kXiMsgViewNoAggregate);
    return true;
}

void XiDbViewImp::ReadAggregationParts(XiResourceImp& reader) {
    const XiResScope groupContext(rowGroup_->GetContext());
    while (reader.NextInOrder()) {
        const int32_t keyword = reader.GetKeywordId();
        int32_t kind = -1;
        for (int32_t k = kXiAggregateSum; k <= kXiAggregateCount; ++k)
            if (XiDbAggregateImp::KeywordOfKind(k) == keyword)
                kind = k;
        if (kind >= 0) {
            if (grouping_.aggregates_.IsEmpty())
                grouping_.aggregates_ = XiMake<XiDbAggregateListImp>();
            grouping_.aggregates_->Add(XiMake<XiDbAggregateImp>(kind, *SubReader(reader), groupContext));
            PassOver(reader);
            continue;
        }
        switch (keyword) {
        case kXiKwViewName:
            name_ = reader.GetName();
            names_.recordName_ = name_;
            break;
        case kXiKwViewAlias:
            names_.rowAlias_ = reader.GetName();
            break;
        case kXiKwViewGroupColumn:
            ReadGroupColumn(reader, reader.GetName(), XiString());
            break;
        case kXiKwViewNamedGroupColumn: {
            if (!reader.ExpectComposite())
                break;
            XiString column, resultName;
            while (reader.NextInOrder()) {
                if (reader.GetKeywordId() == kXiKwViewField)
                    column = reader.GetName();
                else if (reader.GetKeywordId() == kXiKwViewName)
                    resultName = reader.GetName();
                else
                    reader.ReportUnknownProperty();
            }
            if (!column.IsEmpty())
                ReadGroupColumn(reader, column, resultName);
            break;
        }
        default:
            reader.ReportUnknownProperty();
        }
    }
}

void XiDbViewImp::BuildResultRow() {
    resultRow_ = XiMake<XiDbRowImp>();
    grouping_.groupKeyFields_.RemoveAll();
    for (int32_t i = 0; grouping_.groupBy_.IsSet() && i < grouping_.groupBy_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& orderColumn = *grouping_.groupBy_->ColumnAt(i);
        XiDbColumn column = rowGroup_->GetColumn(*orderColumn.GetPosition());
        if (column.IsEmpty())
            continue;
        resultRow_->AddColumn(orderColumn.GetText(), column->GetValue()->GetType(), false, column->GetInfo());
        auto field =
            XiMake<XiDbFieldImp>(orderColumn.GetText(), XiMake<XiDbDomainImp>(column->GetDataType()));
        field->SetPosition(i);
        grouping_.groupKeyFields_.Append(XiMake<XiDbIndexFieldImp>(field, false));
    }
    for (int32_t i = 0; grouping_.aggregates_.IsSet() && i < grouping_.aggregates_->GetCount(); ++i)
        grouping_.aggregates_->At(i)->AddResultColumn(*resultRow_);
}
