// File-system views: the table "Files", its range over one listing of a
// folder, and the view that points them at a folder and watches it.

#include "runtime/data/file_views.h"

#include <cassert>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "platform/os/file_list.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/windows/interface.h"

namespace {

// A receiver that keeps what is reported and passes nothing on.
class XiCvSilentErrorImp : public XiErrorImp {
    XI_TYPE_KIND(XiCvSilentErrorImp, XiErrorImp)

public:
    // Returns true as if the report had been dealt with. Each report replaces the one before, so
    // only the last code and text can be read back.
    bool Report(int32_t code, const XiString& message) override {
        code_ = code;
        message_ = message;
        return true;
    }
    int32_t GetCode() const override { return code_; }
    XiString GetMessage() const override { return message_; }
    void Clear() override {
        code_ = 0;
        message_ = XiString();
    }

private:
    int32_t code_ = 0;
    XiString message_;
};

// Columns of the file table, in order.
enum FileColumn : int32_t {
    // These numbers are positions in kFileColumns and in the rows built from it, so both have to
    // change together.
    kColumnName = 0,
    kColumnModified = 1,
    kColumnDirectory = 2,
    kColumnSize = 3,
    kColumnAccessed = 4,
    kColumnCreated = 5,
    kColumnReadOnly = 6,
};

struct FileColumnDef {
    const char* name;
    int32_t typeCode;
};

// A drives table takes only the first entry, so the name has to stay in front; it is also the
// column the primary key is built on.
constexpr FileColumnDef kFileColumns[] = {
    {"Name", kXiTypeVarString},   {"ModificationTime", kXiTypeDateTime}, {"Directory", kXiTypeBoolean},
    {"Size", kXiTypeLongInt},     {"AccessTime", kXiTypeDateTime},       {"CreateTime", kXiTypeDateTime},
    {"ReadOnly", kXiTypeBoolean},
};

void SetTime(XiDbColumnImp& column, const XiHandle<XiDateTimeImp>& time) {
    XiValue value = column.GetValue();
    if (value.IsEmpty())
        return;
    // Null is written and the value is not just left alone, because the same row is filled for one
    // entry after another and would otherwise keep the time of the previous one.
    if (time.IsEmpty())
        value->SetNull(true);
    else
        value.AssignValue(XiValue(time));
}

XiCvFileEntry EntryOf(const plat::XinFolderEntry& listed, int32_t kind) {
    XiCvFileEntry entry;
    entry.name = XiString(listed.name.c_str());
    // A drive, or an entry whose status could not be read, gets its name and folder flag only. The
    // times stay unset, and SetTime() later turns them into null.
    if (kind == kXiFileViewDrives || !listed.statusRead) {
        entry.folder = listed.folder ? 1 : 0;
        return entry;
    }
    entry.modified = XiCvLocalDateTime(listed.modified);
    entry.folder = listed.folder ? 1 : 0;
    // The column holds 32 bits, so the size is capped before the cast: one above kXiFileSizeLimit
    // is given as the limit and does not wrap round.
    entry.size = static_cast<int32_t>(listed.size < kXiFileSizeLimit ? listed.size : kXiFileSizeLimit);
    entry.accessed = XiCvLocalDateTime(listed.accessed);
    // Not every file system records a creation time; without one the field stays unset and the
    // column becomes null.
    if (listed.hasBirthTime)
        entry.created = XiCvLocalDateTime(listed.born);
    // Goes by the owner's write permission, whoever the current user is.
    entry.readOnly = listed.ownerWritable ? 0 : 1;
    return entry;
}

void MakeFileView(XiDbView& out, const XiDbView& current, int32_t kind) {
    // The new view starts as a copy of the current one, so what that view already holds is carried
    // over, and gets the kind on top.
    out = XiMake<XiCvFileListViewImp>(*current, kind);
}

} // namespace

XiHandle<XiDateTimeImp> XiCvLocalDateTime(std::time_t value) {
    std::tm parts{};
    // A time that cannot be converted gives an empty handle, which callers treat as no value.
    if (!localtime_r(&value, &parts))
        return XiHandle<XiDateTimeImp>();
    // The C library counts years from 1900 and months from 0: March 2024 arrives as 124 and 2 and
    // leaves as 2024 and 3.
    return XiMake<XiDateTimeImp>(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                 parts.tm_min, parts.tm_sec, 0);
}

void XiCvSetRefreshPending(XiCvContextImp& context) {
    // Marks the context in every case; the part below only decides whether it also has to ask for
    // a place in the pass.
    context.MarkChangePending();
    XiCvApplication* application = XiCvApplication::Get();
    // The root's changes are collected by every pass; other contexts ask to be in it.
    if (application && application->GetRootContext().Get() != &context)
        context.RequestChangePass();
}

bool XiCvBindQuietly(ActionExpression& argument, const XiResScope& context) {
    // The caller's receiver is put aside for the attempt and restored right after it, on success
    // and failure alike, so later errors of the expression are reported as usual.
    const XiError caller = argument.ErrorReceiver;
    argument.ErrorReceiver = XiMake<XiCvSilentErrorImp>();
    const bool bound = argument.Bind(context, XiExprParser());
    argument.ErrorReceiver = caller;
    // An expression that failed to bind is emptied, so later IsEmpty() tests treat it as one that
    // was never given.
    if (!bound)
        argument.Set(XiExpr());
    return bound;
}

// --- The range ---------------------------------------------------------------------------

XiCvFileTableRangeImp::XiCvFileTableRangeImp(const XiDbRangeArguments& arguments, int32_t kind,
                                             const XiString& folder, bool includeFolders)
    : kind_(kind), folder_(folder), includeFolders_(includeFolders ? 1 : 0) {
    // The range lists its folder at once, so the members the listing depends on are set in the
    // initializers before this call. The qualified name calls this class's version directly.
    XiCvFileTableRangeImp::Open(arguments);
}

void XiCvFileTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    // Without arguments there is neither a filter nor a row group of the caller's; every entry is
    // then accepted and written straight into the output group.
    filter_ = arguments.IsSet() ? arguments->filter : XiExpr();
    rowGroup_ = arguments.IsSet() ? arguments->rowGroup : XiDbRowGroup();
    entries_.clear();
    // Stands before the first entry, so that MoveNext() on a fresh range arrives at entry 0.
    position_ = -1;
    List();
}

void XiCvFileTableRangeImp::List() {
    plat::XinFilePattern pattern;
    // Folders are asked for in two cases: a files view that includes them and a folders view,
    // which through foldersOnly gets nothing else. The result is a snapshot; later changes in the
    // folder show only after the range is opened again.
    pattern.attributes = includeFolders_ || kind_ == kXiFileViewFolders ? plat::kXinFileAttrDirectory : 0;
    pattern.foldersOnly = kind_ == kXiFileViewFolders;
    pattern.drives = kind_ == kXiFileViewDrives;
    std::vector<plat::XinFolderEntry> listed;
    // A folder that cannot be read lists nothing, without a message.
    if (!plat::XinFolderEntriesGet(folder_.c_str(), pattern, listed))
        return;
    entries_.reserve(listed.size());
    for (const plat::XinFolderEntry& entry : listed)
        entries_.push_back(EntryOf(entry, kind_));
}

int32_t XiCvFileTableRangeImp::GetRecordCount(bool quick) {
    (void)quick;
    // Counts the entries listed, before the filter is applied, so it can be higher than the number
    // of rows that MoveFirst() and MoveNext() deliver.
    return GetEntryCount();
}

void XiCvFileTableRangeImp::CopyEntryToRow(XiDbRowGroupImp& group, const XiCvFileEntry& entry) const {
    // A group without a row has nowhere to put the entry and is left as it is.
    if (group.GetAccessRowCount() == 0 || group.GetFirstRow().IsEmpty())
        return;
    XiDbRowImp& row = *group.GetFirstRow();
    const int32_t columns = row.GetColumnCount();
    // A row may have fewer columns than the enum names, as a drives table does; a column past the
    // end gives an empty value and is skipped by the tests below.
    auto value = [&](int32_t column) -> XiValue {
        return column < columns ? XiValue(row.ColumnAt(column)->GetValue()) : XiValue();
    };
    if (XiValue name = value(kColumnName); name.IsSet())
        name.AssignValue(XiValue(entry.name));
    // A drives table has only the name column.
    if (kind_ == kXiFileViewDrives)
        return;
    if (columns > kColumnModified)
        SetTime(*row.ColumnAt(kColumnModified), entry.modified);
    if (XiValue folder = value(kColumnDirectory); folder.IsSet())
        folder.AssignValue(XiValue(entry.folder != 0));
    if (XiValue size = value(kColumnSize); size.IsSet())
        size.AssignValue(XiValue(entry.size));
    if (columns > kColumnAccessed)
        SetTime(*row.ColumnAt(kColumnAccessed), entry.accessed);
    if (columns > kColumnCreated)
        SetTime(*row.ColumnAt(kColumnCreated), entry.created);
    if (XiValue readOnly = value(kColumnReadOnly); readOnly.IsSet())
        readOnly.AssignValue(XiValue(entry.readOnly != 0));
}

bool XiCvFileTableRangeImp::SeekAccepted(XiDbRowGroupImp& out) {
    // The filter reads its columns through the context of the row group given with the arguments,
    // so entries are written there. Without such a group the output group takes both parts.
    XiDbRowGroupImp& group = rowGroup_.IsSet() ? *rowGroup_ : out;
    assert(position_ >= 0); // MoveFirst and MoveNext come here past the start
    for (; position_ < GetEntryCount(); ++position_) {
        // Has to come before the filter, which sees the entry only through the row.
        CopyEntryToRow(group, entries_[static_cast<size_t>(position_)]);
        if (filter_.IsSet()) {
            XiValue accepted;
            filter_->Evaluate(accepted, XiExprContext(group.GetContext()));
            // No result and a null result both reject the entry, just as false does.
            if (accepted.IsEmpty() || accepted->IsNull() || !accepted.AsBoolean())
                continue;
        }
        // The entry was written into the filter's group, so an accepted one still has to be copied
        // to the caller's.
        if (&group != &out)
            out.CopyFrom(group);
        return true;
    }
    // position_ now equals the entry count, so further MoveNext() calls return false at once. With
    // three entries and only the last accepted, MoveFirst() stops at position 2 and the next
    // MoveNext() ends here at 3.
    return false;
}

bool XiCvFileTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (entries_.empty())
        return false;
    position_ = 0;
    return SeekAccepted(out);
}

bool XiCvFileTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    if (position_ >= GetEntryCount())
        return false;
    // Steps off the entry delivered last; SeekAccepted() leaves the position on it, so without
    // this step the same row would come again.
    ++position_;
    return SeekAccepted(out);
}

// --- The table ---------------------------------------------------------------------------

XiCvFileTableImp::XiCvFileTableImp(const XiString& name, XiDbDatabaseImp* database, int32_t kind)
    : XiDbTableImp(name, database), kind_(kind) {
    // One unnamed domain per value type, shared by the fields of that type.
    XiDbDomain domains[4];
    // Creates a domain the first time its type is asked for. The last slot takes every type not
    // named, here only the long integer of the size, so another type added to kFileColumns needs a
    // slot of its own.
    auto domainOf = [&](int32_t typeCode) -> const XiDbDomain& {
        const int32_t slot = typeCode == kXiTypeVarString  ? 0
                             : typeCode == kXiTypeDateTime ? 1
                             : typeCode == kXiTypeBoolean  ? 2
                                                           : 3;
        if (domains[slot].IsEmpty())
            domains[slot] = XiMake<XiDbDomainImp>(XiString(), typeCode, 0);
        return domains[slot];
    };
    const int32_t count = kind == kXiFileViewDrives ? 1 : static_cast<int32_t>(std::size(kFileColumns));
    for (int32_t i = 0; i < count; ++i) {
        auto field = XiMake<XiDbFieldImp>(XiString(kFileColumns[i].name),
                                          XiValueType(domainOf(kFileColumns[i].typeCode)));
        const bool added = AddField(field, true);
        assert(added);
        (void)added;
    }
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    // The key takes the field from the table, so the fields have to be added first.
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(FieldAt(kColumnName)), false));
    const bool keyed = AddKey(key);
    assert(keyed);
    (void)keyed;
}

void XiCvFileTableImp::SetDirectory(const XiString& path) {
    folder_ = path;
    // The folder is kept for ranges created later and also passed to the range created last, if
    // there is one.
    if (range_.IsSet())
        range_->SetFolder(path);
}

void XiCvFileTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                   const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    // Folder and settings are handed over as they are now, so SetDirectory() and
    // SetIncludeFolders() have to be called before the range is made. Only the newest range is
    // remembered.
    range_ = XiMake<XiCvFileTableRangeImp>(arguments, kind_, folder_, includeFolders_ != 0);
    out = range_;
}

// Writes reach no file: the listeners hear that the whole table changed,
// and the next listing shows the folder as it is.
bool XiCvFileTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    (void)row;
    (void)keepGivenKey;
    // True tells the caller that the write succeeded although the row is stored nowhere; the
    // notice makes listeners read the folder again.
    NotifyRefresh();
    return true;
}

bool XiCvFileTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    (void)oldRow;
    (void)newRow;
    NotifyRefresh();
    return true;
}

bool XiCvFileTableImp::DeletePhysical(const XiDbRowImp& row) {
    (void)row;
    NotifyRefresh();
    return true;
}

// --- The view ----------------------------------------------------------------------------

XiCvFileListViewImp::XiCvFileListViewImp(const XiDbViewImp& source, int32_t kind)
    : XiDbViewImp(source), kind_(kind) {}

XiCvFileListViewImp::~XiCvFileListViewImp() {
    // The watch carries this view as a bare pointer, so it is removed before anything else is
    // taken down.
    XinChangeNotificationRemove(watch_);
    // The base lets go of the group's tables when it goes, and the table
    // is this view's: everything that reaches the table goes first.
    DetachTableClient();
    Invalidate();
    // The group's context may be held elsewhere and outlive the view, so its link to the
    // surrounding scope is cut before the group is released.
    if (rowGroup_.IsSet() && rowGroup_->GetContext().IsSet())
        rowGroup_->GetContext()->SetParent(XiResScope());
    rowGroup_.Reset();
}

bool XiCvFileListViewImp::ReadDefinition(XiResourceImp& reader, const XiResScope& context,
                                         XiDbDatabaseImp* database) {
    XiDbView self(this); // the view stays alive while it reads
    switch (reader.GetKeywordId()) {
    case kXiKwViewName:
    case kXiKwViewFilter:
    case kXiKwViewSortOrder:
    case kXiKwViewAlias:
    case kXiKwViewUserFilter:
        // Name, filter, sort order and alias mean the same for every view and are read by the
        // base.
        return XiDbViewImp::ReadDefinition(reader, context, database);
    case kXiKwFileViewFiles:
    case kXiKwFileViewFolders:
        // The inner properties come first, because MakeTable() copies the include-folders setting
        // into the new table. The kind is not taken from the keyword here; the view got it when it
        // was created.
        ReadKindProperties(reader, true);
        MakeTable(context);
        return true;
    case kXiKwFileViewDrives:
        // A drives view has no inner properties, so its contents are passed over unread.
        ReadKindProperties(reader, false);
        MakeTable(context);
        return true;
    default:
        ReportUnread(reader);
        // The property counts as handled although it was not understood: it has been reported and
        // passed over.
        return true;
    }
}

void XiCvFileListViewImp::ReadKindProperties(XiResourceImp& reader, bool readInner) {
    const XiResNode node = reader.GetCurrent();
    // A property without a composite has nothing inside to read, and the defaults stay in force.
    if (node.IsEmpty() || node->GetKind() != kXiKindComposite)
        return;
    XiResource inner = XiCvSubReader(reader);
    // With readInner false the loop is never entered, and the composite is only passed over below.
    while (readInner && inner->NextInOrder()) {
        switch (inner->GetKeywordId()) {
        case kXiKwFileViewFolder:
            folder_.Read(*inner);
            break;
        case kXiKwFileViewIncludeFolders:
            includeFolders_ = inner->GetBoolean() ? 1 : 0;
            break;
        default:
            inner->ReportUnknownProperty();
            break;
        }
    }
    XiCvPassOver(reader);
}

void XiCvFileListViewImp::MakeTable(const XiResScope& context) {
    // Each definition gets a database of its own, used to hold this one table. The table receives
    // it as a plain pointer, so database_ keeps it alive.
    database_ = XiMake<XiDbDatabaseImp>(XiHandle<XiDbContextImp>(XiMake<XiDbContextImp>()));
    table_ = XiMake<XiCvFileTableImp>(XiString("Files"), database_.Get(), kind_);
    (void)database_->AddTable(XiHandle<XiDbTableImp>(table_));
    table_->SetIncludeFolders(includeFolders_ != 0);
    // The client tie belongs to the old table, so it is given up before the row group is replaced.
    DetachTableClient();
    rowGroup_ = XiMake<XiDbRowGroupImp>(*table_);
    // Lets the names used in the view's expressions be found in the surrounding scope.
    // BoundContext() later follows the same link upwards.
    if (rowGroup_->GetContext().IsSet())
        rowGroup_->GetContext()->SetParent(context);
}

void XiCvFileListViewImp::ReportUnread(XiResourceImp& reader) const {
    static constexpr XiStringId kByName[] = {kXiMsgFileViewUnknownName, kXiMsgFolderViewUnknownName,
                                             kXiMsgDriveViewUnknownName};
    static constexpr XiStringId kByNumber[] = {kXiMsgFileViewUnknownNumber, kXiMsgFolderViewUnknownNumber,
                                               kXiMsgDriveViewUnknownNumber};
    // The kind serves as an index into both message tables; a value outside 0 to 2 falls back to
    // the texts of the files view.
    const int32_t kind = kind_ >= 0 && kind_ <= 2 ? kind_ : 0;
    XiString message;
    const XiResNode& node = reader.GetCurrent();
    const XiString name = node.IsSet() ? node->GetProperty()->GetName() : XiString();
    // The property's name is shown when it is known, otherwise its number.
    if (!name.IsEmpty())
        LookupString(message, kByName[kind], name);
    else
        LookupString(message, kByNumber[kind], reader.GetKeywordId());
    reader.ReportError(message);
    // A composite's contents belong to the property that was not read.
    XiCvPassOver(reader);
}

bool XiCvFileListViewImp::EvaluateFolder(XiString& out, const XiExprContext& context) {
    if (folder_.IsEmpty())
        return false;
    XiValue value;
    folder_.Evaluate(value, context, false);
    out = value.IsSet() ? value.AsString() : XiString();
    return true;
}

void XiCvFileListViewImp::Bind(const XiResScope& context) {
    XiDbViewImp::Bind(context);
    // Drives have no folder to follow, and a view whose definition was not read has no table to
    // point at one.
    if (kind_ == kXiFileViewDrives || table_.IsEmpty())
        return;
    XiString folder;
    if (!(XiCvBindQuietly(folder_, context) && EvaluateFolder(folder, XiExprContext(context.Get())))) {
        // A missing expression, or one that cannot be bound, stands for the current directory.
        // Clearing it keeps NotifyChange() and EnsureOpen() from evaluating it later and replacing
        // the ".".
        folder_.Set(XiExpr());
        folder = XiString(".");
    }
    currentFolder_ = folder;
    // The table gets the folder before the watch starts, so a notice always concerns the folder
    // the table lists.
    table_->SetDirectory(currentFolder_);
    Watch();
}

void XiCvFileListViewImp::Watch() {
    assert(kind_ != kXiFileViewDrives && table_.IsSet() && "only a bound files or folders view watches");
    // The old watch goes first, so a view that moves to another folder does not go on hearing of
    // the old one.
    XinChangeNotificationRemove(watch_);
    watch_ = XinChangeNotificationAdd(currentFolder_, 0, kXiFileViewWatchKinds, &OnFolderChanged, this);
}

XiCvContextImp* XiCvFileListViewImp::BoundContext() const {
    // Null until MakeTable() has built the row group; the callback then falls back on the
    // application's root context.
    if (rowGroup_.IsEmpty() || rowGroup_->GetContext().IsEmpty())
        return nullptr;
    return FindContextOf(rowGroup_->GetContext()->GetParentPointer());
}

void XiCvFileListViewImp::OnFolderChanged(XinChangeNotificationImp* notification, void* data) {
    (void)notification;
    auto* view = static_cast<XiCvFileListViewImp*>(data);
    if (!view)
        return;
    // Only notes the change; NotifyChange() acts on it in the pass asked for below. Several
    // notices before that pass lead to one refresh.
    view->folderChanged_ = 1;
    XiCvContextImp* context = nullptr;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(view->BoundContext()))
        context = interface->GetContext().Get();
    // A view outside any window, or in one without a context, marks the root context instead.
    if (!context)
        if (XiCvApplication* application = XiCvApplication::Get())
            context = application->GetRootContext().Get();
    if (context)
        XiCvSetRefreshPending(*context);
    XinPostEvent22();
}

bool XiCvFileListViewImp::NotifyChange(const XiExprContext& item, const XiExprContext& context) {
    // Refreshing the clients below may release the last other handle to the view, so it holds
    // itself until the end.
    XiHandle<XiDbViewImp> keep(this);
    bool changed = false;
    if (kind_ != kXiFileViewDrives && !folder_.IsEmpty() && context.IsSet() &&
        context->ExprRefersTo(item, folder_.Bound, XiHandleBase())) {
        XiString folder;
        // A changed item matters only if the folder's text comes out different. If a variable is
        // set to the value it already had, the table and the watch stay as they are.
        if (EvaluateFolder(folder, context) && currentFolder_.NotEquals(folder)) {
            currentFolder_ = folder;
            table_->SetDirectory(currentFolder_);
            Watch();
            changed = true;
        }
    }
    if (folderChanged_) {
        changed = true;
        // Cleared before the clients are refreshed, so that one notice is answered once and a new
        // one during the refresh is kept.
        folderChanged_ = 0;
        if (XiCvApplication* application = XiCvApplication::Get())
            application->RequestPendingPass();
    }
    // The base is told in every case, also when the folder has already changed, because its filter
    // or sort order may refer to the same item.
    const bool base = XiDbViewImp::NotifyChange(item, context);
    if (!base && changed)
        Invalidate();
    // The clients are refreshed last, when the table already has its new folder and the old rows
    // have been dropped.
    if (changed)
        RefreshClients(GetTable(), false);
    return changed || base;
}

void XiCvFileListViewImp::CopyInto(XiDbViewImp& target, const XiString& prefix,
                                   const XiString& suffix) const {
    XiDbViewImp::CopyInto(target, prefix, suffix);
    // A target of another class takes only the general part; the cast below needs this test.
    if (!target.IsKindOf(XiCvFileListViewImp::StaticTypeId()))
        return;
    auto& copy = static_cast<XiCvFileListViewImp&>(target);
    copy.kind_ = kind_;
    copy.database_ = database_;
    // The copy shares the database and the table and does not list the folder through a table of
    // its own. The watch and the current folder are not copied; the copy gets them from its own
    // Bind().
    copy.table_ = table_;
    // The expression is handed on as it was defined, not as it was bound, because the copy may be
    // bound in another scope.
    copy.folder_.Set(folder_.Defined);
    copy.folder_.ErrorReceiver = folder_.ErrorReceiver;
    copy.folder_.SourceReference = folder_.SourceReference;
    copy.includeFolders_ = includeFolders_;
}

XiHandle<XiDbViewImp> XiCvFileListViewImp::CreateSubView(const XiString& prefix,
                                                         const XiString& suffix) const {
    // Starts as an empty view; the kind, the table and the folder expression all come from
    // CopyInto().
    auto view = XiMake<XiCvFileListViewImp>();
    CopyInto(*view, prefix, suffix);
    return view;
}

void XiCvFileListViewImp::EnsureOpen() {
    if (kind_ != kXiFileViewDrives && table_.IsSet() && !folder_.IsEmpty() && rowGroup_.IsSet() &&
        rowGroup_->GetContext().IsSet()) {
        XiString folder;
        // The table may be shared with copies of this view that point it at another folder, so the
        // folder is evaluated again and set if it differs. This has to precede the base's opening,
        // as a range takes the folder when it is created.
        if (EvaluateFolder(folder, XiExprContext(rowGroup_->GetContext())) &&
            table_->GetDirectory().NotEquals(folder))
            table_->SetDirectory(folder);
    }
    XiDbViewImp::EnsureOpen();
}

void RegisterFileListViews() {
    // The factory looks the codes up in ascending order.
    XiDbViewImp::RegisterViewType(kXiKwFileViewFiles, [](XiDbView& out, const XiDbView& current) {
        // The kind is fixed here for each code and stays with the view; ReadDefinition() relies on
        // it when it builds the table.
        MakeFileView(out, current, kXiFileViewFiles);
    });
    XiDbViewImp::RegisterViewType(kXiKwFileViewFolders, [](XiDbView& out, const XiDbView& current) {
        MakeFileView(out, current, kXiFileViewFolders);
    });
    XiDbViewImp::RegisterViewType(kXiKwFileViewDrives, [](XiDbView& out, const XiDbView& current) {
        MakeFileView(out, current, kXiFileViewDrives);
    });
}
