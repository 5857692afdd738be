// The directory, drive and file lists: runtime lists over tables that they
// fill from the file system, sharing the process's current directory.

#include "runtime/data/file_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "platform/os/file_list.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/app/start.h"
#include "runtime/controls/bound_control.h"
#include "runtime/data/file_views.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/res_registry.h"

namespace {

// The lists alive, for the change pass. Not counted: each list takes itself
// out when it goes.
std::vector<XiCvFileSystemListImp*>& LiveLists() {
    static std::vector<XiCvFileSystemListImp*> lists;
    return lists;
}

// Compares addresses only and never follows the pointer, so it may be asked about a list that has
// already been destroyed.
bool IsLive(const XiCvFileSystemListImp* list) {
    const std::vector<XiCvFileSystemListImp*>& lists = LiveLists();
    return std::find(lists.begin(), lists.end(), list) != lists.end();
}

// The change pass that was installed before RegisterFileSystemLists() put WindowsPass in its
// place; null when there was none.
void (*previousWindowsPass)(const XiChangedVariableList&, bool) = nullptr;

// Runs the pass found at registration first, with the same arguments, and then the lists' own
// step, so taking over the hook cuts nobody off.
void WindowsPass(const XiChangedVariableList& changes, bool rootChanged) {
    if (previousWindowsPass)
        previousWindowsPass(changes, rootChanged);
    XiCvFileSystemListImp::PassChanges();
}

// A directory that cannot be read gives an empty text. The directory list's Refill() takes an
// empty remembered text as "never filled".
XiString CurrentDirectory() {
    XiString current;
    if (!XinDirectoryGetCurrent(current))
        current = XiString();
    return current;
}

// The text up to and including the first '.', and the text after it; no
// '.': the whole text and nothing.
void SplitAtPoint(const XiString& text, XiString& before, XiString& after) {
    // Only the first point counts: "a.tar.gz" gives "a." and "tar.gz", while "README" gives
    // "README" and an empty text.
    const char* dot = std::strchr(text.c_str(), '.');
    if (!dot) {
        before = text;
        after = XiString();
        return;
    }
    // The point stays with the first part, hence the + 1: in "report.txt" it is at offset 6, so 7
    // characters are taken, "report.".
    before = XiString(text.c_str(), static_cast<int32_t>(dot - text.c_str() + 1));
    after = XiString(dot + 1);
}

// Folds the letters A to Z only, whatever the locale. Other bytes stay as they are, so an accented
// letter matches only the same bytes.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first column's text of the group's first row.
XiString FirstColumnText(const XiDbRowGroup& row) {
    // Each test guards the next one, from the group down to the row's first column; a group
    // without a usable row gives an empty text.
    if (row.IsEmpty() || row->GetAccessRowCount() == 0 || row->GetFirstRow().IsEmpty() ||
        row->GetFirstRow()->GetColumnCount() == 0)
        return XiString();
    const XiValue& value = row->GetFirstRow()->ColumnAt(0)->GetValue();
    return value.IsSet() ? value.AsString() : XiString();
}

// The runtime's events to a file-system list.
class XiCvFileSystemListHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvFileSystemListHookImp, XiCvHookImp)

public:
    explicit XiCvFileSystemListHookImp(XiCvFileSystemListImp* list) noexcept
        : XiCvHookImp(list), list_(list) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { list_->BindNames(context); }
    void Refresh() override { list_->Refresh(); }
    // Hands the list one OnDataChanged() for each changed item that is an expression context and
    // skips null items and other kinds. The list's own context is taken once, before the loop.
    void ObjectChanged(const XiHandleArray& changes) override {
        const XiExprContext context(list_->GetContext());
        for (int32_t i = 0; i < changes.GetCount(); ++i) {
            XiImp* item = changes.AtAs<XiImp>(i);
            if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()))
                list_->OnDataChanged(XiExprContext(static_cast<XiExprContextImp*>(item)), context);
        }
    }

private:
    XiCvFileSystemListImp* list_; // not counted, as the base's control
};

// One creator per list class, in the form RegisterResMakeInfo() takes. The constructor of List
// reads the whole definition, so the node has been read when this returns.
template <class List>
XiHandle<XiImp>& MakeList(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                          const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new List(node, XiCvCreatorInterface(first, second)));
    return out;
}

} // namespace

// --- What the three share -------------------------------------------------------------------

XiCvFileSystemListImp::XiCvFileSystemListImp(XiCvInterfaceImp* interface, const char* defaultTableName)
    : tableName_(defaultTableName), interface_(interface) {
    // The list is known from here on, before the derived constructor has read the definition or
    // built a table.
    LiveLists().push_back(this);
}

XiCvFileSystemListImp::~XiCvFileSystemListImp() {
    // The watch goes first because it carries this object as a bare pointer.
    XinChangeNotificationRemove(watch_);
    // Neither the view nor the edited row's scope holds the table: both go
    // while the table is there.
    RowScope().Release();
    SetView(XiDbView(), XiError());
    std::vector<XiCvFileSystemListImp*>& lists = LiveLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void XiCvFileSystemListImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only a request for exactly the general control hook gets the file-system hook, which adds
    // the list's refresh, binding and change steps. Other hook types are left to the runtime list.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvFileSystemListHookImp>(this);
    else
        XiCvListImp::CreateHook(out, hookType);
}

XiCvContextImp* XiCvFileSystemListImp::GetContext() const {
    // An interface that has no context counts as no interface. The result is null when there is no
    // application either, so callers that dereference it have to test it.
    if (interface_ && interface_->GetContext().IsSet())
        return interface_->GetContext().Get();
    XiCvApplication* application = XiCvApplication::Get();
    return application ? application->GetRootContext().Get() : nullptr;
}

// Called from the constructors of the derived lists and not from this class's own: BuildTable()
// and ReadOwnProperty() are virtual, and the derived versions are not reachable while the base is
// being constructed.
void XiCvFileSystemListImp::ReadDefinition(XiResourceImp& node) {
    // Handles taken while reading must not end the list.
    IncRef();
    const bool any = node.ExpectComposite() && node.NextInOrder();
    // The name has to be known before BuildTable(), which creates the table under it or, in the
    // file list, looks for an existing table of that name.
    if (any && node.GetKeywordId() == kXiKwListTableName)
        tableName_ = node.GetName();
    // Built even for a definition without properties, so table_ and the view are there for every
    // list once it is constructed.
    BuildTable();
    if (any) {
        // The reader already stands on the first property, so the test comes at the end; testing
        // first would skip that property. A leading table name passes through here a second time
        // and is simply accepted.
        do {
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
        } while (node.NextInOrder());
    }
    // Comes after the properties, when the table, the view and the list's settings are in place.
    CreateSelectionTable(interface_, node.GetErrors());
    // Pairs with the IncRef() at the top. A return added between the two would leave the count one
    // too high and the list would never be freed.
    DecRef();
}

// Offers a property to the shared cases first, then to the derived list, then to the runtime list.
// False from the last one makes ReadDefinition() report it as unknown.
bool XiCvFileSystemListImp::ReadProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kXiKwListTableName:
        return true; // taken before the table was built, or too late to count
    case kXiKwListSelectAction:
    case kXiKwListAcceptAction:
        ReadActionProperty(node, node.GetKeywordId() == kXiKwListSelectAction);
        return true;
    case kXiKwListValueTargets:
        ReadValueTargets(node);
        return true;
    default:
        if (ReadOwnProperty(node))
            return true;
        return XiResListImp::ReadProperty(node, XiHandleBase(), XiHandle<XiResInterfaceImp>(interface_));
    }
}

void XiCvFileSystemListImp::ReadActionProperty(XiResourceImp& node, bool select) {
    XiCvContextImp* context = GetContext();
    // The inner reader is taken while the outer one still stands on the property; only then is the
    // outer reader moved past it. The group is bound to the list's context, which may be null.
    XiResource inner = XiCvSubReader(node);
    XiResAction group(new XiResActionGroupImp(*inner, XiHandle<XiResVariableContextImp>(context)));
    XiCvPassOver(node);
    if (select)
        SetSelectAction(group, interface_);
    else
        Choice().SetAcceptAction(group);
}

void XiCvFileSystemListImp::ReadValueTargets(XiResourceImp& node) {
    // A property that is not a composite is left without any target being added.
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    // Targets are kept in the order they are written. The first one has a special part: the
    // directory list stores the chosen folder in it and the file list sets it to null when its
    // rows change.
    while (inner->NextInOrder()) {
        if (inner->GetKeywordId() == kXiKwListValueTarget)
            KeyValues().AddTarget(*inner);
        else
            inner->ReportUnknownProperty();
    }
    XiCvPassOver(node);
}

void XiCvFileSystemListImp::BuildNameTable(int32_t typeCode, int32_t length) {
    XiString fieldName;
    LookupString(fieldName, kXiMsgFileSystemListField);
    auto domain = XiMake<XiDbDomainImp>(XiString("Name"), typeCode, 0);
    // A length of 0 leaves the domain's own default, as the directory list asks; the drive list
    // passes 5.
    if (length > 0)
        domain->SetLength(length);
    auto table = XiMake<XiDbMemoryTableImp>(tableName_, nullptr, false);
    auto field = XiMake<XiDbFieldImp>(fieldName, XiValueType(domain));
    (void)table->AddField(field, true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    // The key is made on the field as the table holds it, so the field has to be added before this
    // line.
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    table_ = table;
    // The view refers to the table by reference, so table_ has to hold the table first. The
    // destructor goes the other way round and drops the view before the table.
    SetView(XiMake<XiDbViewImp>(*table_), XiError());
}

// Watches the folder in remembered_, so callers set that first. The old watch is removed before
// the new one is made, which keeps a list at one watch at most.
void XiCvFileSystemListImp::Watch(uint32_t kinds) {
    XinChangeNotificationRemove(watch_);
    watch_ = XinChangeNotificationAdd(remembered_, 0, kinds, &OnFolderChanged, this);
}

void XiCvFileSystemListImp::InsertNames(const std::vector<XiString>& names, int32_t column) {
    for (const XiString& name : names) {
        XiDbRow row(new XiDbRowImp(*table_));
        // A table that lacks the column ends the whole insertion, since every further row would
        // have the same columns. Nothing has been inserted by then.
        if (column >= row->GetColumnCount())
            return;
        (void)row->ColumnAt(column)->GetValue()->AssignFrom(XiValue(name));
        (void)table_->InsertRecord(*row, false);
    }
}

bool XiCvFileSystemListImp::DirectoryMoved() const {
    // Compares the two texts exactly. Before the first fill remembered_ is empty, so a readable
    // current directory counts as moved and a reload will fill the table.
    return CurrentDirectory().NotEquals(remembered_);
}

void XiCvFileSystemListImp::OnFolderChanged(XinChangeNotificationImp* notification, void* data) {
    (void)notification;
    auto* list = static_cast<XiCvFileSystemListImp*>(data);
    // The pointer is looked up among the live lists before it is used, so a notice that arrives
    // for a list already gone is dropped.
    if (!list || !IsLive(list))
        return;
    // The callback only marks the list and asks for a pass. The folder is read again later, from
    // PassChanges(), and several notices before that pass lead to one reload.
    list->changed_ = 1;
    if (XiCvContextImp* context = list->GetContext())
        XiCvSetRefreshPending(*context);
    XinPostEvent22();
}

void XiCvFileSystemListImp::PassChanges() {
    // A list's reaction may close windows and so end other lists: each is
    // looked up again before its turn, and held during it.
    const std::vector<XiCvFileSystemListImp*> lists = LiveLists();
    for (XiCvFileSystemListImp* list : lists) {
        // A list that never filled (or never watches, as the drive list)
        // has nothing to read again yet.
        if (!IsLive(list) || !(list->changed_ || (list->watch_.IsSet() && list->DirectoryMoved())))
            continue;
        XiHandle<XiControlImp> keep(list);
        const XiExprContext context(list->GetContext());
        // No single item stands behind this change, so the list's context is given both as the
        // changed item and as the context.
        list->OnDataChanged(context, context);
    }
}

// --- Directory list -----------------------------------------------------------------------

XiCvDirListImp::XiCvDirListImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiCvFileSystemListImp(interface, "Directories") {
    // The table stays empty here. The first Refresh() or Reload() fills it and sets up the watch.
    ReadDefinition(node);
}

void XiCvDirListImp::Refill() {
    const XiString current = CurrentDirectory();
    // Rows are kept only if no change was noticed, the directory is the same and the list has been
    // filled before. With "/a" remembered and current and changed_ at 0 the call ends here; with
    // "/a/b" current it goes on.
    if (!changed_ && current.Equals(remembered_) && !remembered_.IsEmpty())
        return;
    // Marks this fill as the one in charge. If a listener causes a nested Refill() that runs to
    // its end, that one clears the flag and the outer call does not insert the names a second
    // time.
    filling_ = 1;
    // Cleared before the folder is read, so a change noticed during the fill sets it again and
    // leads to another reload.
    changed_ = 0;
    plat::XinFilePattern pattern;
    pattern.attributes = plat::kXinFileAttrDirectory;
    pattern.foldersOnly = true;
    std::vector<plat::XinFolderEntry> listed;
    (void)plat::XinFolderEntriesGet(std::string(), pattern, listed);
    std::vector<XiString> names;
    for (const plat::XinFolderEntry& entry : listed)
        names.emplace_back(entry.name.c_str());
    (void)table_->DeleteAll();
    // Emptying the table tells its listeners, which may have filled it again.
    if (filling_) {
        InsertNames(names, 0);
        filling_ = 0;
    }
    // Has to come before Watch(), which watches the folder named here.
    remembered_ = current;
    Watch(kXiDirectoryListWatchKinds);
}

void XiCvDirListImp::Refresh() {
    // The rows come first, so that the runtime list refreshes over the current folder's content.
    Refill();
    XiCvListImp::Refresh();
}

void XiCvDirListImp::AcceptSelection() {
    // The runtime list accepts first. Refill() then picks up a directory changed in the course of
    // that, and returns at once if nothing changed.
    XiCvListImp::AcceptSelection();
    Refill();
}

void XiCvDirListImp::Reload() {
    // A reload can set off notices that lead back here; busy_ ends such a nested call at once.
    if (busy_)
        return;
    busy_ = 1;
    XiHandle<XiControlImp> keep(this);
    Refill();
    if (GetView().IsSet())
        GetView()->Invalidate();
    // After a move the rows are those of another folder, so the old scroll position means nothing.
    // A list not yet created has nothing to scroll.
    if (IsCreated())
        ScrollTo(0);
    XiCvListImp::Reload();
    busy_ = 0;
}

void XiCvDirListImp::OnDataChanged(const XiExprContext& item, const XiExprContext& context) {
    (void)item;
    (void)context;
    // The directory list has no expressions of its own, so it does not matter which item changed;
    // only the folder does.
    if (changed_ || DirectoryMoved())
        Reload();
}

bool XiCvDirListImp::SelectRow(const XiDbRowGroup& row) {
    XiHandle<XiControlImp> keep(this);
    // Read before the actions run, since they may change or empty the rows that the group stands
    // for.
    const XiString name = FirstColumnText(row);
    XiCvContextImp* context = GetContext();
    // The actions run while the old directory is still current; the chosen name is then resolved
    // against whatever directory they leave.
    RunSelectAction();
    if (XinDirectorySetCurrent(name)) {
        // Needed besides DirectoryMoved(): choosing "." leaves the directory as it was, yet the
        // folder is to be listed again. The reload itself waits for the pass, so the rows are not
        // replaced while the choice is still being handled.
        changed_ = 1;
        // Only a successful move writes the name, and only into the first value target. It is the
        // row's text, such as "..", and not the full path.
        if (KeyValues().GetCount() > 0)
            if (XiValue place = KeyValues().Place(0, XiExprContext(context)); place.IsSet())
                place.AssignValue(XiValue(name));
        if (context)
            XiCvSetRefreshPending(*context);
    }
    return false;
}

// --- Drive list -----------------------------------------------------------------------------

XiCvDriveListImp::XiCvDriveListImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiCvFileSystemListImp(interface, "Drives") {
    ReadDefinition(node);
    plat::XinFilePattern pattern;
    pattern.drives = true;
    std::vector<plat::XinFolderEntry> listed;
    (void)plat::XinFolderEntriesGet(std::string(), pattern, listed);
    std::vector<XiString> names;
    for (const plat::XinFolderEntry& entry : listed)
        names.emplace_back(entry.name.c_str());
    // Filled here and not in a refill. No Watch() follows, so changed_ stays 0 and PassChanges()
    // skips this list.
    InsertNames(names, 0);
}

bool XiCvDriveListImp::SelectRow(const XiDbRowGroup& row) {
    // A drive that cannot be made current ends the choice before the runtime list hears of it.
    // After a successful move, lists that watch another folder notice it in their next pass.
    if (!XinDirectorySetCurrent(FirstColumnText(row)))
        return false;
    return XiCvListImp::SelectRow(row);
}

// --- File list ------------------------------------------------------------------------------

XiCvFileListImp::XiCvFileListImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiCvFileSystemListImp(interface, "file_list") {
    ReadDefinition(node);
}

void XiCvFileListImp::BuildTable() {
    XiCvContextImp* context = GetContext();
    XiDbDatabase work, fallback;
    GetWorkDatabaseOf(work, context);
    GetDefaultDatabaseOf(fallback, context);
    XiHandle<XiDbTableImp> found;
    // The work database is asked first and the default one only if that finds nothing. A table
    // found is used with the columns it has, which is why Refill() checks the column count before
    // it writes.
    if (work.IsSet())
        work->FindTable(found, tableName_);
    if (found.IsEmpty() && fallback.IsSet())
        fallback->FindTable(found, tableName_);
    if (found.IsEmpty()) {
        // The order matters: Refill() writes the name into column 1 and the date into column 2 by
        // position.
        static constexpr struct {
            const char* name;
            int32_t typeCode;
            const char* heading;
        } kFields[] = {
            {"key_field", kXiTypeLongInt, nullptr},
            {"file_name", kXiTypeVarString, "File Name"},
            {"date_time", kXiTypeDateTime, "Date/Time"},
            {"selected", kXiTypeBoolean, "Selected"},
        };
        auto table = XiMake<XiDbMemoryTableImp>(tableName_, work.Get(), false);
        for (const auto& def : kFields) {
            auto domain = XiMake<XiDbDomainImp>(XiString(), def.typeCode, 0);
            if (def.typeCode == kXiTypeVarString)
                domain->SetNumber(256);
            auto field = XiMake<XiDbFieldImp>(XiString(def.name), XiValueType(domain));
            if (def.heading)
                field->SetHeading(XiString(def.heading));
            (void)table->AddField(field, true);
        }
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        // Refill() never writes key_field; its numbering is left to the sequential key.
        key->SetSequential(true);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        (void)table->AddKey(key);
        found = table;
        // Entered under its name, so that actions, and a later list with the same table name, find
        // this table. Without a work database only the list holds it.
        if (work.IsSet())
            (void)work->AddTable(found);
    }
    SetView(XiMake<XiDbViewImp>(*found), XiError());
    table_ = found;
}

bool XiCvFileListImp::ReadOwnProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kXiKwFileListExtension:
        extension_.Read(node);
        return true;
    case kXiKwFileListPattern:
        pattern_.Read(node);
        return true;
    case kXiKwFileListWithDate:
        withDate_ = node.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

void XiCvFileListImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // An expression that cannot be bound is cleared by XiCvBindQuietly(). EvaluateTexts() then
    // falls back on the stored text, which is empty at first and so filters nothing.
    XiCvListImp::BindNames(context);
    (void)XiCvBindQuietly(extension_, XiResScope(context));
    (void)XiCvBindQuietly(pattern_, XiResScope(context));
}

void XiCvFileListImp::EvaluateTexts(XiString& extension, XiString& pattern) {
    const XiExprContext context(GetContext());
    // Refill() passes the two members themselves, which updates the stored texts; Reload() passes
    // locals to compare against them. An expression that yields no value gives an empty text, so
    // that filter is off.
    extension = extensionText_;
    pattern = patternText_;
    XiValue value;
    if (!extension_.IsEmpty()) {
        extension_.Evaluate(value, context, false);
        extension = value.IsSet() ? value.AsString() : XiString();
    }
    if (!pattern_.IsEmpty()) {
        pattern_.Evaluate(value, context, false);
        pattern = value.IsSet() ? value.AsString() : XiString();
    }
}

bool XiCvFileListImp::MatchPattern(const XiString& text, const XiString& pattern) {
    const char* t = text.c_str();
    const char* p = pattern.c_str();
    // For "report." and "rep*" three letters match and '*' accepts the rest. For "txt" and "tx"
    // the loop ends after two characters and the lengths 3 and 2 decide: no match.
    for (; *t && *p; ++t, ++p) {
        if (*p == '*')
            return true;
        if (*p != '?' && Lower(*p) != Lower(*t))
            return false;
    }
    return std::strlen(text.c_str()) == std::strlen(pattern.c_str());
}

bool XiCvFileListImp::MatchFileName(const XiString& name, const XiString& extension, const XiString& namePart,
                                    const XiString& extensionPart) {
    XiString ownName, ownExtension;
    // Name and pattern are split alike, with the point kept in the first part. "report.txt"
    // against "rep*.t?t" compares "report." with "rep*." and "txt" with "t?t", and passes.
    SplitAtPoint(name, ownName, ownExtension);
    if (!namePart.IsEmpty() && !MatchPattern(ownName, namePart))
        return false;
    if (!extensionPart.IsEmpty() && !MatchPattern(ownExtension, extensionPart))
        return false;
    // An empty filter or pattern part accepts everything. The extension filter applies on top of
    // the pattern, so a name has to pass both.
    return extension.IsEmpty() || MatchPattern(ownExtension, extension);
}

void XiCvFileListImp::Refill() {
    XiHandle<XiControlImp> keep(this);
    remembered_ = CurrentDirectory();
    changed_ = 0;
    // Stores the texts this fill is made with; Reload() later compares new values against them to
    // see whether a fill is needed.
    EvaluateTexts(extensionText_, patternText_);
    const char* dot = std::strchr(extensionText_.c_str(), '.');
    // Cuts the filter after its first point, so "txt", ".txt" and "*.txt" all become "txt", the
    // form in which MatchFileName() holds a file's extension.
    const XiString extension(dot ? dot + 1 : extensionText_.c_str());
    (void)table_->DeleteAll();
    plat::XinFilePattern search;
    search.pattern = patternText_.c_str();
    std::vector<plat::XinFolderEntry> listed;
    (void)plat::XinFolderEntriesGet(std::string(), search, listed);
    XiDbDatabaseImp* database = table_->GetDatabase();
    // Puts all the inserts into one transaction. If it cannot be started, the error is reported
    // and the rows are inserted without one.
    const bool inTransaction = database && database->BeginTransaction(false);
    if (database && !inTransaction)
        if (XiCvApplication* application = XiCvApplication::Get())
            application->ReportError(database->GetErrorReceiver()->GetCode(),
                                     database->GetErrorReceiver()->GetMessage());
    XiString namePart, extensionPart;
    SplitAtPoint(patternText_, namePart, extensionPart);
    for (const plat::XinFolderEntry& entry : listed) {
        const XiString name(entry.name.c_str());
        if (!MatchFileName(name, extension, namePart, extensionPart))
            continue;
        XiDbRow row(new XiDbRowImp(*table_));
        // The table may be one found by name with fewer columns, so each write is checked; a
        // missing column is left out and the row is still inserted.
        if (row->GetColumnCount() > 1)
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(name));
        if (withDate_ && row->GetColumnCount() > 2) {
            // No value from a status that could not be read.
            const XiHandle<XiDateTimeImp> when =
                entry.statusRead ? XiCvLocalDateTime(entry.modified) : XiHandle<XiDateTimeImp>();
            if (when.IsSet())
                (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(when));
        }
        (void)table_->InsertRecord(*row, false);
    }
    // Ends only a transaction that was begun above; a table without a database has none.
    if (inTransaction)
        (void)database->EndTransaction(true);
    if (GetView().IsSet())
        GetView()->Invalidate();
    Watch(kXiFileListWatchKinds);
}

void XiCvFileListImp::Refresh() {
    Refill();
    XiCvListImp::Refresh();
}

void XiCvFileListImp::Reload() {
    if (busy_)
        return;
    busy_ = 1;
    XiHandle<XiControlImp> keep(this);
    XiString extension, pattern;
    // Evaluated into locals, because the stored texts must stay as they were at the last fill for
    // the comparison below.
    EvaluateTexts(extension, pattern);
    const bool needed = changed_ || DirectoryMoved() || extension.NotEquals(extensionText_) ||
                        pattern.NotEquals(patternText_);
    if (needed) {
        Refill();
        // The previous choice no longer holds.
        if (KeyValues().GetCount() > 0)
            if (XiValue place = KeyValues().Place(0, XiExprContext(GetContext())); place.IsSet())
                place->SetNull(true);
    }
    // Runs whether or not the table was filled again; only the fill and the reset of the choice
    // depend on a change.
    XiCvListImp::Reload();
    busy_ = 0;
}

void XiCvFileListImp::OnDataChanged(const XiExprContext& item, const XiExprContext& context) {
    bool refers = false;
    // A change concerns the list if either bound expression refers to the changed item. Reload()
    // then still compares the texts, so an equal result does not read the folder again.
    if (context.IsSet() && item.IsSet())
        refers = (!extension_.IsEmpty() && context->ExprRefersTo(item, extension_.Bound, XiHandleBase())) ||
                 (!pattern_.IsEmpty() && context->ExprRefersTo(item, pattern_.Bound, XiHandleBase()));
    if (changed_ || DirectoryMoved() || refers)
        Reload();
}

void RegisterFileSystemLists() {
    RegisterResMakeInfo(kXiTypeDirectoryList, &MakeList<XiCvDirListImp>);
    RegisterResMakeInfo(kXiTypeDriveList, &MakeList<XiCvDriveListImp>);
    RegisterResMakeInfo(kXiTypeFileList, &MakeList<XiCvFileListImp>);
    XiCvStartHooks hooks = GetStartHooks();
    // A second registration stops here. Otherwise WindowsPass would be saved as its own
    // predecessor and call itself without end.
    if (hooks.windowsChangePass == &WindowsPass)
        return;
    // The old pass is saved before its place is overwritten, as WindowsPass has no other way to
    // reach it.
    previousWindowsPass = hooks.windowsChangePass;
    hooks.windowsChangePass = &WindowsPass;
    (void)SetStartHooks(hooks);
}
