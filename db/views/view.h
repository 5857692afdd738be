#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/scope.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/views/aggregate.h"
#include "db/views/loaded_record_list.h"
#include "db/views/view_fetch_state.h"
#include "db/views/view_grouping.h"
#include "db/views/view_names.h"
#include "db/views/view_settings.h"
#include "script/model/action_expression.h"

class XiDbDatabaseImp;
class XiDbViewImp;
class XiResNodeBuilder;
class XiResourceImp;

// Keywords of a view definition.
enum XiDbViewKeyword : int32_t {
    kXiKwViewName = 2011,
    kXiKwViewField = 2026,
    kXiKwViewDescending = 2031,
    kXiKwViewTable = 2033,
    kXiKwViewForeignKey = 2042,
    kXiKwViewSet = 2064,
    kXiKwViewBase = 2067,
    kXiKwViewFilter = 2076,
    kXiKwViewSortOrder = 2077,
    kXiKwViewStorage = 2108,
    kXiKwViewStoreKeys = 2109,
    kXiKwViewStoreFirstRow = 2110,
    kXiKwViewStoreGroup = 2111,
    kXiKwViewOrderByKey = 2117,
    kXiKwViewDependent = 2130,
    kXiKwViewAggregation = 2139,
    kXiKwViewGroupColumn = 2144,
    kXiKwViewNode = 2145,
    kXiKwViewLimit = 2146,
    kXiKwViewNoRecords = 2184,
    kXiKwViewAlias = 2196,
    kXiKwViewUserFilter = 2197,
    kXiKwViewSearchRow = 2200,
    kXiKwViewPrefix = 2220,
    kXiKwViewSuffix = 2221,
    kXiKwViewNamedGroupColumn = 2225,
};

// Message ids of view definitions; the texts come from the project's string
// table.
enum XiDbViewMessageId : int32_t {
    kXiMsgViewNoReference = 2113,      // second no-records reference without a point (the text)
    kXiMsgViewNoFirstReference = 2114, // first no-records reference without a point (the text)
    kXiMsgViewNoDatabase = 2125,       // an inline table while no database is given
    kXiMsgViewNoAggregate = 2133,      // an aggregation without aggregates
    kXiMsgViewNoAggregates = 2134,     // the database does not aggregate
    kXiMsgViewUnknownBase = 2175,      // base view name
    kXiMsgViewLocked = 2176,           // a property a derived view does not take
};

// The column's name without its row qualifier.
XiString XiDbShortColumnName(const XiDbColumnImp& column);
// True for a literal node whose value is a Boolean true.
bool XiDbIsLiteralTrue(const XiExpr& expression);

// The observer through which a view hears of changes on its tables; every
// notice goes to the view. The view owns the client; the client's pointer
// back holds no reference.
class XiDbViewClientImp : public XiDbClientImp {
    XI_TYPE_OWN(XiDbViewClientImp)
    XI_POOLED(XiDbViewClientImp, 25)

public:
    explicit XiDbViewClientImp(XiDbViewImp* view) noexcept : view_(view) {}

    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;
    void OnClose() override;
    // The view's row group re-reads the dependents of its first row.
    void RefreshCurrent() override;

private:
    XiDbViewImp* view_; // not counted: the view owns this client
};

// The arguments of an aggregate view that program code builds; all empty
// after construction.
class XiDbAggregateViewArgsImp : public XiImp {
    XI_TYPE_OWN(XiDbAggregateViewArgsImp)

public:
    XiDbSortOrder groupBy;
    XiHandle<XiDbAggregateListImp> aggregates;
    XiString name;
    XiString tableName;
    XiDbRowGroup rowGroup;
};

// Makes a view of a registered kind from the current one.
using XiDbViewCreator = void (*)(XiHandle<XiDbViewImp>& out, const XiHandle<XiDbViewImp>& current);

// A named query over a row group: the records of the group's first table,
// read through a range of that table in the view's sort order, restricted by
// a fixed and a changeable filter, optionally grouped and aggregated, at most
// recordLimit of them. Callers navigate it by position, key and direction
// and register as its clients to hear of changes.
//
// Reading modes, chosen when the range opens: a scrollable range is
// navigated directly; a suspended view whose range delivers its order reads
// through without caching; otherwise records are kept in the loaded-record
// list, fetched only as far as a request needs.
//
// States: made (unbound) -> bound (filters installed, table client
// registered) -> open (range made; list prepared) -> invalidated (list
// cleared, range dropped) -> open again on the next read. Navigation never
// reports errors: it answers false, -1, 0 or 2.
class XiDbViewImp : public XiImp {
    XI_TYPE_OWN(XiDbViewImp)
    XI_POOLED(XiDbViewImp, 25)

public:
    XiDbViewImp();
    // One access row over the table, named after it; the table client is
    // registered.
    explicit XiDbViewImp(XiDbTableImp& table);
    // Shares the group; named after its first access row.
    explicit XiDbViewImp(const XiDbRowGroup& group);
    // Name, group, clones of the bound filters, the sort order, limit and
    // switches of the source; unbound.
    XiDbViewImp(const XiDbViewImp& source);
    // An aggregate view of the table that the arguments name, looked up
    // through the context.
    XiDbViewImp(const XiDbAggregateViewArgsImp& arguments, XiDbDatabaseImp* database,
                const XiExprContextImp* context);
    ~XiDbViewImp() override;

    XiDbViewImp& operator=(const XiDbViewImp&) = delete;

    // --- Filters, order and query ------------------------------------------

    // The bound changeable filter, which callers read and replace.
    XiExpr& UserFilterRef() noexcept { return userFilter_; }
    // The table the view follows records of; empty here.
    virtual void GetSource(XiHandle<XiDbTableImp>& out) const { out.Reset(); }
    // The fixed filter AND the changeable one; either alone; empty.
    virtual XiExpr GetFilter() const;
    virtual XiDbAccessRow GetParentRow() const { return XiDbAccessRow(); }
    // Range arguments of the view's query (a literal TRUE without filters).
    virtual XiDbRangeArguments MakeRangeArguments() const;
    // Before binding the expression only waits; once bound a literal true
    // clears the changeable filter, anything else becomes it; then the view
    // invalidates and its clients refresh.
    virtual void SetFilter(const XiExpr& expression);
    // Takes the order unless it is a prefix of the current one.
    virtual void SetSortOrder(const XiDbSortOrder& order);

    // --- Navigation ---------------------------------------------------------

    virtual int32_t IndexOf(const XiDbRowGroup& key);
    virtual int32_t GetRecordCount();
    virtual bool First(XiDbRowGroup& out);
    virtual bool Last(XiDbRowGroup& out);
    virtual bool Next(const XiDbRowGroup& key, XiDbRowGroup& out);
    virtual bool Prev(const XiDbRowGroup& key, XiDbRowGroup& out);
    virtual bool GetRecordAt(int32_t index, XiDbRowGroup& out);
    virtual bool FindRecord(const XiDbRowGroup& key, XiDbRowGroup& out);
    virtual bool Seek(const XiDbRowGroup& key, XiDbRowGroup& out);

    // Invalidates; the clients refresh.
    virtual void Requery();
    // Clears the list and drops the range; the next read reopens.
    virtual void Invalidate();

    // --- Definitions ---------------------------------------------------------

    // One property of a view definition; false when the view does not take it.
    virtual bool ReadDefinition(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database);
    virtual void WriteDefinition(XiResNodeBuilder& builder) const;
    // Binds the filters and the group once and registers the table client.
    virtual void Bind(const XiResScope& context);
    // Invalidates when the filters or the group's rows depend on the item.
    virtual bool NotifyChange(const XiExprContext& item, const XiExprContext& context);
    // Fills a freshly made view from this one under derived names.
    virtual void CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const;
    virtual XiHandle<XiDbViewImp> CreateSubView(const XiString& prefix, const XiString& suffix) const;
    // The filter the table tests changed rows against.
    virtual XiExpr GetClientFilter() const { return GetFilter(); }
    // Opens the range when there is none.
    virtual void EnsureOpen();

    // The factory: a view of the kind the definition asks for.
    static XiHandle<XiDbViewImp> Create(XiResourceImp& reader, const XiResScope& context,
                                        XiDbDatabaseImp* database);
    // Registered kinds, looked up in ascending code order.
    static void RegisterViewType(int32_t code, XiDbViewCreator creator);
    static void ClearViewTypes();
    // Installs the factory for the database contexts' view definitions.
    static void RegisterWithContexts();

    // --- Plain operations ----------------------------------------------------

    // A new group over the result row for an aggregate view; else the group.
    XiDbRowGroup GetRowGroup() const;
    XiDbRow GetFirstRow() const;
    XiDbTableImp* GetTable() const noexcept {
        return rowGroup_.IsSet() ? rowGroup_->GetFirstTable() : nullptr;
    }
    void AddClient(const XiDbClient& client) { clients_.Append(client); }
    void RemoveClient(const XiDbClientImp* client);
    int32_t GetClientCount() const noexcept { return clients_.GetCount(); }
    void SetName(const XiString& name);
    void SetNameOnly(const XiString& name) { name_ = name; }
    const XiString& GetName() const noexcept { return name_; }
    // The row alias, the record name, the sub-view name prefix and suffix.
    XiDbViewNames& Names() noexcept { return names_; }
    const XiDbViewNames& Names() const noexcept { return names_; }
    XiDbRange GetRange();
    // The access row of that name keeps the expression as its extra
    // condition; the view invalidates. Nothing when no row has the name.
    void SetRowValue(const XiString& rowName, const XiExpr& expression);
    // Clears every access row's extra condition; the number of access rows.
    int32_t ClearRowValues();
    // A memory table "Columns" that lists every column of the row group for
    // the sort dialog: row index, column index, display text and a running
    // number from 200 as its key.
    XiHandle<XiDbTableImp> MakeColumnsTable() const;
    void SetStorageMode(int32_t mode);
    void SetRegisterClient(bool flag);
    // Takes the table client off the group's tables (before the group is
    // replaced); it registers again when the view is bound.
    void DetachTableClient();
    void SetIgnoreSuspension(bool flag) noexcept { settings_.ignoreSuspension_ = flag; }
    // The record limit, suspension, key order, storage mode, locked definition.
    XiDbViewSettings& Settings() noexcept { return settings_; }
    const XiDbViewSettings& Settings() const noexcept { return settings_; }
    XiDbSortOrder& SortOrderRef() noexcept { return sortOrder_; }
    const XiDbSortOrder& GetSortOrder() const noexcept { return sortOrder_; }
    // The grouping columns, the aggregates, the group key fields.
    const XiDbViewGrouping& Grouping() const noexcept { return grouping_; }
    const XiDbRow& GetResultRow() const noexcept { return resultRow_; }
    bool HasAggregates() const noexcept {
        return grouping_.aggregates_.IsSet() && grouping_.aggregates_->GetCount() > 0;
    }
    bool IsBound() const noexcept { return bound_; }
    const XiExpr& GetFixedFilter() const noexcept { return filter_; }
    const ActionExpression& GetFilterArgument() const noexcept { return filterArgument_; }
    const ActionExpression& GetUserFilterArgument() const noexcept { return userFilterArgument_; }
    int32_t GetNoRecordsCount() const noexcept { return noRecordsHandlers_.GetCount(); }
    // The fields that identify a record: the group keys of an aggregate view,
    // else the first table's primary-key parts (empty without one).
    const XiHandleArray* GetKeyFields() const;
    // The number of values that identify a record: the count of GetKeyFields.
    int32_t GetKeyLength() const {
        const XiHandleArray* fields = GetKeyFields();
        return fields ? fields->GetCount() : 0;
    }
    // Completes the group's first record for a seek in the view: unless the
    // view reads in key order, the record is read again from its table by
    // the table's first index; then its dependent rows follow.
    void PrepareSeek(XiDbRowGroupImp& group);
    // The defined changeable filter AND the defined fixed one.
    XiExpr GetDefinedFilter() const;
    // The expression becomes the only filter definition; the view is to be
    // bound again.
    void ReplaceFilterDefinition(const XiExpr& expression);
    void SetBindContext(const XiResScope& context) { bindContext_ = context; }

    // Record limit and suspension.
    bool SetRecordLimit(int32_t limit);
    bool ApplyRecordLimit();
    void SetUpdatesSuspended(bool flag);
    // Consulted when the view opens while its updates are suspended: when
    // set, the range is not asked to read as for a suspended view (the
    // flag SetIgnoreSuspension sets).
    void SetSuspendOption(bool flag) noexcept { settings_.ignoreSuspension_ = flag; }
    // -1, 0, 1 in the view's order; 2 when not comparable.
    int32_t CompareRecords(const XiDbRowGroup& a, const XiDbRowGroup& b);

    // State that callers and tests look at.
    // How far the range was read and how it is read.
    const XiDbViewFetchState& FetchState() const noexcept { return fetch_; }
    // Whether every step (Next) reads on from the range without looking at
    // the key it is given, with this range and with any range made again
    // meanwhile: a suspended view of plain records in the range's own order,
    // which reads through.
    bool StepsIgnoreKey() const noexcept {
        return fetch_.readThrough_ && settings_.updatesSuspended_ && !sortOrderGiven_ && resultRow_.IsEmpty();
    }
    bool IsScrollable() const noexcept { return fetch_.scrollable_; }
    bool HasRange() const noexcept { return range_.IsSet(); }
    const XiDbLoadedRecordList* GetRecords() const noexcept { return records_.get(); }

    // --- Record store ----------------------------------------------------------

    // Completes the order, makes a new empty list and the entry template.
    void Prepare();
    // Appends to extra the order columns that make the order unique.
    void CompleteSortOrder(const XiDbSortOrderImp* order, XiDbSortOrderImp& extra) const;
    // The entry template filled from the group (callers copy it).
    XiDbRowGroup MakeEntry(const XiDbRowGroupImp& group);
    // Fills the target (a copy of GetRowGroup when empty) from an entry.
    bool CopyEntryOut(const XiDbRowGroup& entry, XiDbRowGroup& target);
    bool StartFetch();
    void FetchAll();
    // Makes the list stand on the group's entry, fetching only as far as
    // needed; mode 1 also accepts the entry after the key's place.
    bool LocateEntry(const XiDbRowGroupImp& group, int32_t mode, const XiDbRowGroup& out);

    // --- Change handling ---------------------------------------------------------

    void RegisterTableClient();
    void OnRowInserted(XiDbTableImp& table, const XiDbRowImp& row);
    void OnRowUpdated(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    void OnRowDeleted(XiDbTableImp& table, const XiDbRowImp& row);
    void OnTableRefreshed(XiDbTableImp& table, bool flag);
    void OnTablesReset();
    void RefreshClients(XiDbTableImp* table, bool flag);
    void NotifyClientsInsert(XiDbTableImp& table, const XiDbRowImp& row);
    void NotifyClientsUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    void NotifyClientsDelete(XiDbTableImp& table, const XiDbRowImp& row);
    bool MatchesFilter(const XiDbRowGroupImp& group);
    void RereadCurrentRow(XiDbRowGroupImp& group);

    static constexpr int32_t kLocateExact = 0;
    static constexpr int32_t kLocateNearest = 1;

protected:
    // Shared by the constructors: the defaults and the table client.
    void InitDefaults();
    // When the factory replaces a view by one of another kind: what the
    // definition gave so far beyond the copy constructor's members.
    void TakeDefinitionOf(const XiDbViewImp& source);
    // The sub-view readers share the locked-definition rule.
    static bool IsLockedKeyword(int32_t keyword) noexcept;
    // Range arguments with the filter given, the group, order, grouping,
    // aggregates and links.
    XiDbRangeArguments BuildArguments(const XiExpr& filter, bool withOrder) const;
    // Whether a full read is needed before the list can answer by order.
    bool NeedsFullRead() const;
    // Read one more record into the group; false at the end of the range.
    bool ReadOne(XiDbRowGroupImp& group);

    XiString name_;
    XiDbViewNames names_;   // row alias, record name, sub-view prefix and suffix
    XiDbRowGroup rowGroup_; // the view's current-record buffers
    bool clientRegistered_ = false;
    bool registerClient_ = true;
    ActionExpression filterArgument_;     // the fixed filter as defined
    ActionExpression userFilterArgument_; // the changeable one as defined or set before binding
    XiExpr userFilter_;                   // bound changeable filter
    XiExpr filter_;                       // bound fixed filter
    XiError filterSource_;                // error reference of the fixed filter's property
    XiError userFilterSource_;
    XiHandle<XiDbViewClientImp> tableClient_; // observer on the group's tables
    XiHandleArray clients_{10};               // XiDbClientImp, the view's own
    XiDbViewSettings settings_;               // limit, suspension, key order, storage mode, locked definition
    bool sortOrderGiven_ = false;
    XiDbSortOrder sortOrder_;
    bool refreshingClients_ = false;
    XiDbViewGrouping grouping_; // grouping columns, aggregates, group key fields
    XiDbRow resultRow_;         // set: an aggregate view
    XiDbRange range_;
    std::unique_ptr<XiDbLoadedRecordList> records_;
    XiDbViewFetchState fetch_;    // started, complete, scrollable, read through
    XiDbRowGroup recordTemplate_; // what one list entry copies
    bool bound_ = false;
    XiDbRowGroup keptKey_;       // the last step's copy of its key (KeptKeyCopy)
    XiDbRowGroup keptEntryKey_;  // the last step's copy of its key's entry
    XiDbRowGroup keptScratch_;   // the last step's group the range read into
    XiDbRowGroup keptLocateKey_; // the last search's copy of its entry
    XiHandleArray sourceKeyPositions_{10}; // XiDbArrayPositionImp in the group
    XiHandleArray entryKeyPositions_{10};  // and where they go in an entry
    XiHandleArray ownTables_{10};          // tables defined inside the definition
    XiHandleArray noRecordsHandlers_{10};  // XiDbNoRecordsImp, links of the range
    XiResScope bindContext_;

private:
    bool ReadSortOrder(XiResourceImp& reader);
    bool ReadAggregation(XiResourceImp& reader);
    void ReadAggregationParts(XiResourceImp& reader);
    void ReadGroupColumn(XiResourceImp& reader, const XiString& column, const XiString& resultName);
    void BuildResultRow();
    bool ReadTable(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database);
    bool ReadInlineTable(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database);
    void ReadSearchRow(XiResourceImp& reader, const XiResScope& context);
    void TakeNewGroup(XiDbTableImp& table, const XiResScope& context);
    void BindFilters();
    void ApplyChangeToList(const XiDbRowImp* oldRow, const XiDbRowImp* newRow);
    // Position-checked handlers shared by the three row handlers; false
    // when the change was dealt with (or is to be dropped).
    bool PrepareForChange(XiDbTableImp& table, bool update);
    bool FirstFromList(XiDbRowGroup& out);
    bool NextFromList(const XiDbRowGroup& key, XiDbRowGroup& out);
    // A copy of the key apart from it, for a step whose key is the group it
    // reads into: the copy of the last step takes the key's values when the
    // two groups are of one make (every step of RecordsIterate), else the
    // key is copied whole.
    XiDbRowGroup KeptKeyCopy(const XiDbRowGroupImp& key) { return KeptCopy(keptKey_, key); }
    // The key a step searches with: a kept copy when the key is the group
    // the step reads into, or the view's own group while the range is to be
    // made again (which empties that group), else the key itself.
    XiDbRowGroup StepKey(const XiDbRowGroup& key, const XiDbRowGroup& out);
    // True when the range is open, is not to be made again and stands on
    // the key's record (a scrollable range, not read through): a step then
    // moves on from where the range stands and needs no copy of the key,
    // even when the key is the group it reads into.
    bool StandsOnKey(const XiDbRowGroup& key);
    // The scrollable range's move to its next record into out (set); at
    // the end, a range that is to be made again refreshes the clients.
    bool MoveOn(XiDbRowGroup& out);
    // A copy of the group in the kept one when no one else holds it and the
    // two are of one make, else a new whole copy that becomes the kept one:
    // a step per record then copies values instead of building groups.
    static XiDbRowGroup KeptCopy(XiDbRowGroup& kept, const XiDbRowGroupImp& from);
    XiString OrderColumnText(const XiDbOrderColumnImp& column) const;
    void BuildTemplate();
    void MapSortOrderOntoTemplate();
};

using XiDbView = XiHandle<XiDbViewImp>;

// An ordered list of views, held by reports, exports and view-list references.
class XiDbViewListImp : public XiImp {
    XI_TYPE_OWN(XiDbViewListImp)

public:
    XiDbViewListImp() = default;

    void Add(const XiDbView& view) { views_.Append(view); }
    int32_t GetCount() const noexcept { return views_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiDbView GetAt(int32_t index) const;
    // The first view of that name, case ignored; empty when none.
    XiDbView FindByName(const XiString& name) const;
    // REQUIRES: 0 <= index < GetCount().
    void SetAt(int32_t index, const XiDbView& view);

private:
    XiHandleArray views_{10}; // XiDbViewImp
};

// A pairing of two row.column references that a view definition declares;
// the view hands it to its range as a link.
class XiDbNoRecordsImp : public XiImp {
    XI_TYPE_OWN(XiDbNoRecordsImp)

public:
    XiDbNoRecordsImp() = default;
    XiDbNoRecordsImp(const XiDbNoRecordsImp& other) = default;
    // Reads the reader's current composite (2185 first, 2129 second
    // reference); a reference without a point reports 2114 / 2113 and keeps
    // an empty row with the whole text as column.
    XiDbNoRecordsImp(XiResourceImp& reader, const XiDbViewImp& view);

    void Write(XiResNodeBuilder& builder) const;

    XiString firstColumn;
    XiString firstRow;
    XiString secondColumn;
    XiString secondRow;
};
