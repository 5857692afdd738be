#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "core/date_time.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/range.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "script/model/action_expression.h"
#include "xin/services/change_notification.h"

class XiCvContextImp;

// Keywords of the file-system views.
enum XiCvFileViewKeyword : int32_t {
    kXiKwFileViewFiles = 2226,          // the entries of a folder
    kXiKwFileViewFolder = 2227,         // expression: the folder listed
    kXiKwFileViewIncludeFolders = 2228, // boolean: files views list sub-folders too
    kXiKwFileViewFolders = 2229,        // the sub-folders of a folder
    kXiKwFileViewDrives = 2230,         // the drives
};

// The three kinds of rows a file-system view shows.
enum XiCvFileViewKind : int32_t {
    kXiFileViewFiles = 0,
    kXiFileViewFolders = 1,
    kXiFileViewDrives = 2,
};

// A property that a files, folders or drives view does not read: the
// message with the property's name, or the one with its number.
constexpr XiStringId kXiMsgFileViewUnknownNumber = 2190;
constexpr XiStringId kXiMsgFileViewUnknownName = 2191;
constexpr XiStringId kXiMsgFolderViewUnknownNumber = 2192;
constexpr XiStringId kXiMsgFolderViewUnknownName = 2193;
constexpr XiStringId kXiMsgDriveViewUnknownNumber = 2194;
constexpr XiStringId kXiMsgDriveViewUnknownName = 2195;

// The change kinds a file-list view watches: names of files and folders,
// attributes, sizes and last writes.
constexpr uint32_t kXiFileViewWatchKinds = 31;

// The largest size a file's row shows; larger files show this.
constexpr int64_t kXiFileSizeLimit = 2147483647;

// The local date and time of a C time value (milliseconds 0); empty when
// the C library cannot convert it.
XiHandle<XiDateTimeImp> XiCvLocalDateTime(std::time_t value);

// Marks the context as having work for the next pending-work pass of the
// application: its views and lists are checked again then. Safe to call
// again before the pass runs.
void XiCvSetRefreshPending(XiCvContextImp& context);

// The evaluation of an argument bound without a caller's error receiver:
// what the binding reports goes nowhere, and an argument that does not bind
// is emptied. True when it bound.
bool XiCvBindQuietly(ActionExpression& argument, const XiResScope& context);

// One listed entry of a folder. A time that could not be read or converted
// is empty (the row's value is then null).
struct XiCvFileEntry {
    XiString name;
    XiHandle<XiDateTimeImp> modified;
    uint8_t folder = 0;
    int32_t size = 0; // bytes, held at kXiFileSizeLimit
    XiHandle<XiDateTimeImp> accessed;
    XiHandle<XiDateTimeImp> created; // the file system's birth time; empty where it keeps none
    uint8_t readOnly = 0;            // the owner's write permission is clear
};

// The range of a file table: every Open lists the folder afresh (or the
// drives) and keeps the whole listing; the moves copy one entry at a time
// into the row group of the arguments and skip the entries that the
// arguments' filter rejects. GetRecordCount counts every entry, filtered
// or not. Folders are read through their own descriptor: the process's
// current directory is neither needed nor changed.
class XiCvFileTableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiCvFileTableRangeImp, XiDbRangeImp)

public:
    // Opens at once.
    XiCvFileTableRangeImp(const XiDbRangeArguments& arguments, int32_t kind, const XiString& folder,
                          bool includeFolders);
    ~XiCvFileTableRangeImp() override = default;

    // Takes the arguments' filter and row group and lists again; a folder
    // that cannot be read gives no entries.
    void Open(const XiDbRangeArguments& arguments) override;
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;
    int32_t GetPosition() const override { return position_; }

    // The folder read at the next Open.
    void SetFolder(const XiString& folder) { folder_ = folder; }
    const XiString& GetFolder() const noexcept { return folder_; }
    int32_t GetEntryCount() const noexcept { return static_cast<int32_t>(entries_.size()); }
    // REQUIRES: 0 <= index < GetEntryCount().
    const XiCvFileEntry& EntryAt(int32_t index) const {
        assert(index >= 0 && index < GetEntryCount());
        return entries_[static_cast<size_t>(index)];
    }
    // The entry's values into the first access row of the group, by column
    // position (a drives range fills the name only).
    void CopyEntryToRow(XiDbRowGroupImp& group, const XiCvFileEntry& entry) const;

private:
    void List();
    // From the current position on, the first entry the filter accepts
    // becomes current and is copied out; false past the last entry.
    bool SeekAccepted(XiDbRowGroupImp& out);

    int32_t kind_;
    XiString folder_;
    uint8_t includeFolders_;
    std::vector<XiCvFileEntry> entries_; // the last listing, in name order
    int32_t position_ = -1;              // index of the current entry; -1: none
    XiExpr filter_;                      // may be empty: every entry
    XiDbRowGroup rowGroup_;              // receives each entry before the filter test
};

// The table "Files" of a file-list view: Name, ModificationTime, Directory,
// Size, AccessTime, CreateTime, ReadOnly (a drives table only Name), key
// "Primary" on Name. Its rows are the listing of its folder each time a
// range opens; writes change no file: they succeed and tell the table's
// listeners that the whole table changed.
class XiCvFileTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiCvFileTableImp, XiDbTableImp)

public:
    XiCvFileTableImp(const XiString& name, XiDbDatabaseImp* database, int32_t kind);
    ~XiCvFileTableImp() override = default;

    // The folder of the next listings; the current range reads it at its
    // next Open too.
    void SetDirectory(const XiString& path);
    const XiString& GetDirectory() const noexcept { return folder_; }
    void SetIncludeFolders(bool flag) noexcept { includeFolders_ = flag ? 1 : 0; }
    int32_t GetKind() const noexcept { return kind_; }

    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    [[nodiscard]] bool Open() override { return true; }
    [[nodiscard]] bool Close() override { return true; }
    bool IsCaseSensitive() const override { return false; }
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

private:
    int32_t kind_;
    XiString folder_;
    XiHandle<XiCvFileTableRangeImp> range_; // the range made last
    uint8_t includeFolders_ = 0;
};

// A view whose rows are the files, the sub-folders or the drives of the
// machine. It owns a private database holding its table "Files"; the
// folder is an expression evaluated in the running context ("." without
// one). A folder watch marks the view and its context when the folder's
// contents change; the next pending-work pass reaches NotifyChange, which
// re-reads and tells the view's clients that the table was refreshed.
//
// States: made by a creator from the view built so far -> read (database,
// table and row group made at its kind property) -> bound (folder set,
// watch registered; drives views watch nothing) -> re-pointed by
// NotifyChange when the folder expression's value moves. The watch is
// removed with the view.
class XiCvFileListViewImp : public XiDbViewImp {
    XI_TYPE_KIND(XiCvFileListViewImp, XiDbViewImp)
    XI_POOLED(XiCvFileListViewImp, 25)

public:
    // A view of no kind yet (kind 0), for CreateSubView.
    XiCvFileListViewImp() = default;
    // The copy of the view built so far, with the creator's kind.
    XiCvFileListViewImp(const XiDbViewImp& source, int32_t kind);
    ~XiCvFileListViewImp() override;

    bool ReadDefinition(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database) override;
    void Bind(const XiResScope& context) override;
    bool NotifyChange(const XiExprContext& item, const XiExprContext& context) override;
    void CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const override;
    XiHandle<XiDbViewImp> CreateSubView(const XiString& prefix, const XiString& suffix) const override;
    void EnsureOpen() override;

    int32_t GetKind() const noexcept { return kind_; }
    bool IncludesFolders() const noexcept { return includeFolders_ != 0; }
    const XiString& GetCurrentFolder() const noexcept { return currentFolder_; }
    bool IsWatching() const noexcept { return watch_.IsSet(); }
    // The change kinds of the watch; 0 without one.
    uint32_t GetWatchKinds() const { return watch_.IsSet() ? watch_->GetFilter() : 0; }
    bool IsFolderChanged() const noexcept { return folderChanged_ != 0; }
    XiCvFileTableImp* GetFileTable() const noexcept { return table_.Get(); }

    // The watch's callback (data: the view).
    static void OnFolderChanged(XinChangeNotificationImp* notification, void* data);

private:
    // Reads 2227 and 2228 of the kind's composite when asked to; the walk of
    // the definition passes over the composite in any case.
    void ReadKindProperties(XiResourceImp& reader, bool readInner);
    void MakeTable(const XiResScope& context);
    void ReportUnread(XiResourceImp& reader) const;
    // The folder expression's text in the context; false without expression.
    bool EvaluateFolder(XiString& out, const XiExprContext& context);
    // Replaces the watch by one on the current folder.
    void Watch();
    // The context the view is bound under, found through its row group.
    XiCvContextImp* BoundContext() const;

    int32_t kind_ = kXiFileViewFiles;
    XiDbDatabase database_;                    // private: holds the table only
    XiHandle<XiCvFileTableImp> table_;         // "Files"
    ActionExpression folder_;                  // 2227; empty: the current directory
    uint8_t includeFolders_ = 0;               // 2228
    XiString currentFolder_;                   // what the table and the watch were last set to
    XiHandle<XinChangeNotificationImp> watch_; // empty when none
    uint8_t folderChanged_ = 0;                // set by the watch, cleared by NotifyChange
};

// Registers the creators of the three kinds with the view factory.
void RegisterFileListViews();
