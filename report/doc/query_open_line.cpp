/*
 * Keeps the settings of a query-opening report line in one property record and moves them between
 * that record and the line's two stored forms, a keyword text form and a versioned binary form.
 * The record is a copy of a schema row that is built once and shared, so MakeRecord has to run
 * before a property is read or set. Both readers fill the record through SetText, SetFlag and
 * SetStyle, and both writers take the values back through the matching getters. A text-form line
 * also looks up its table while it is being constructed, to report a missing table or index and to
 * fill in default names.
 */
#include "report/doc/query_open_line.h"

#include <cassert>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "report/doc/expression_parser.h"
#include "report/doc/line_group.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_queries.h"
#include "report/expr/report_utilities.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/selection_view.h"

namespace {

// The keywords of the Query Open node of the text form.
enum : int32_t {
    kKwQueryOpen = 5012,
    kKwTableName = 5014,
    kKwIndexName = 5015,
    kKwQueryName = 5016,
    kKwFilter = 5017,
    kKwSetName = 5018,
    kKwForceOutput = 5019,
    kKwRequiredChildren = 5020,
    kKwGroupBy = 5021,
    kKwSortBy = 5022,
    kKwAggregates = 5023,
    kKwViewString = 5046,
    kKwStyle = 5047,
    kKwStyleStandard = 5048,
    kKwStyleAggregate = 5049,
    kKwStyleScript = 5050,
    // The style keywords are not consecutive: Template is style 3, yet 5052 - 5048 is 4. Style and
    // keyword are therefore matched through kStyleKeywords, not by arithmetic.
    kKwStyleTemplate = 5052,
    kKwTemplateName = 5053,
    kKwSuffix = 5054,
    kKwPrefix = 5058,
};

// Reported both for a table that cannot be resolved and for a named index that its table lacks;
// the message text tells the two apart.
constexpr int32_t kCodeNotFound = 109;

// The style keyword of each style, in style order.
constexpr int32_t kStyleKeywords[] = {kKwStyleStandard, kKwStyleAggregate, kKwStyleScript, kKwStyleTemplate};

// A function-local static, created at the first call. The handle is empty until MakeRecord fills
// it, and empty again after ReleaseSchema.
XiHandle<XiDbRowImp>& Schema() {
    static XiHandle<XiDbRowImp> schema;
    return schema;
}

std::string Std(const XiString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

// Goes through c_str(), so the result ends at the first NUL inside the text. Std, in contrast,
// copies by length.
XiString Xi(const std::string& text) {
    return XiString(text.c_str());
}

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The second loop stops at first, so a text of nothing but blanks gives first == last and an empty
// result instead of running below the start.
std::string TrimStd(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Returns false at the end of the stream and then leaves out untouched. The cast keeps bytes from
// 0x80 up as 128 to 255, even where char is signed.
bool ReadByte(std::istream& in, uint8_t& out) {
    char c;
    if (!in.get(c))
        return false;
    out = static_cast<uint8_t>(c);
    return true;
}

// The first '#' becomes '.'.
std::string FirstHashToPoint(std::string text) {
    // With "a#b#c" the result is "a.b#c"; a text without '#' comes back unchanged.
    const size_t at = text.find('#');
    if (at != std::string::npos)
        text[at] = '.';
    return text;
}

// Every '#' outside double-quoted parts becomes '.'; a backslash-escaped
// quote inside a quoted part does not end it.
std::string HashesToPoints(std::string text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Skips the character after the backslash, so \" does not toggle quoted. Outside quotes a
        // backslash is an ordinary character. Example: a#b = "x#y" becomes a.b = "x#y". After a
        // quote that is never closed, the rest of the text stays as it is.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '#') {
            text[i] = '.';
        }
    }
    return text;
}

// Removes the points and joins what is left: "a.b.c" becomes "abc".
std::string WithoutPoints(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '.')
            out += c;
    return out;
}

} // namespace

// Reads up to the NUL that XiRwWriteString puts after a text. The end of the stream also ends the
// text and is not a failure: out then holds what was read, possibly nothing, and the result is
// still true. False comes from a stream in the bad state.
bool XiRwReadString(std::istream& in, XiString& out) {
    std::string text;
    char c;
    while (in.get(c) && c != '\0')
        text += c;
    out = Xi(text);
    return !in.bad();
}

// The text must hold no NUL of its own: the reader would stop there and take the remainder as the
// next field, shifting everything that follows.
void XiRwWriteString(std::ostream& out, const XiString& text) {
    out.write(text.c_str(), text.GetLength());
    out.put('\0');
}

XiString XiRwTrimBlanks(const XiString& text) {
    return Xi(TrimStd(Std(text)));
}

// Splits at commas, trims the pieces and drops empty ones, so "a, ,b," gives "a" and "b".
// Duplicates are kept, in order. Earlier contents of out are removed first.
void XiRwSplitNames(const XiString& text, XiStringArray& out) {
    out.RemoveAll();
    std::string rest = Std(text);
    while (true) {
        const size_t comma = rest.find(',');
        // Without a further comma, substr(0, npos) takes the whole rest, so the last name is
        // appended before the loop ends.
        const std::string piece = TrimStd(rest.substr(0, comma));
        if (!piece.empty())
            out.Append(Xi(piece));
        if (comma == std::string::npos)
            break;
        rest = rest.substr(comma + 1, 9999);
    }
}

// Builds the grammar of a view definition from the inside out: AList holds one View, which holds
// names, a filter, repeatable RelatedRow and SearchRow groups and one SortBy. A property that
// occurs in several groups has the same id in each, such as 2011 for Name and 2033 for Table; keep
// the ids equal when adding a group.
void XiRwGetViewDefinitionSchema(XiHandle<XiResCompositePropertyImp>& out) {
    auto simple = [](const char* name, int32_t id, XiResPropertyKind kind, bool repeatable = false) {
        auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
        property->SetRepeatable(repeatable);
        return XiResProperty(property);
    };
    auto group = [](const char* name, int32_t id, bool repeatable) {
        auto composite = XiMake<XiResCompositePropertyImp>(XiString(name), id);
        composite->SetRepeatable(repeatable);
        return composite;
    };
    auto view = group("View", 2145, false);
    view->AddProperty(simple("Name", 2011, kXiKindName), 0);
    view->AddProperty(simple("Table", 2033, kXiKindName), 0);
    auto related = group("RelatedRow", 2130, true);
    related->AddProperty(simple("Name", 2011, kXiKindName), 0);
    related->AddProperty(simple("ForeignKey", 2042, kXiKindName), 0);
    related->AddProperty(simple("Table", 2033, kXiKindName), 0);
    related->AddProperty(simple("Expression", 2102, kXiKindExpression), 0);
    view->AddProperty(XiResProperty(related), 0);
    auto search = group("SearchRow", 2200, true);
    search->AddProperty(simple("Name", 2011, kXiKindName), 0);
    search->AddProperty(simple("ForeignKey", 2042, kXiKindName), 0);
    search->AddProperty(simple("Table", 2033, kXiKindName), 0);
    auto match = group("Match", 2203, true);
    match->AddProperty(simple("SearchRowField", 2201, kXiKindName), 0);
    match->AddProperty(simple("ParentRowField", 2202, kXiKindName), 0);
    search->AddProperty(XiResProperty(match), 0);
    view->AddProperty(XiResProperty(search), 0);
    auto sortBy = group("SortBy", 2077, false);
    // Field and DescendingField are themselves repeatable inside the single SortBy group, so
    // several sort fields need no second group.
    sortBy->AddProperty(simple("Field", 2026, kXiKindName, true), 0);
    sortBy->AddProperty(simple("DescendingField", 2031, kXiKindName, true), 0);
    view->AddProperty(XiResProperty(sortBy), 0);
    view->AddProperty(simple("Filter", 2076, kXiKindExpression), 0);
    out = group("AList", 2226, false);
    out->AddProperty(XiResProperty(view), 0);
}

// ---------------------------------------------------------------------------
// Construction and properties

XiRwReportQueryOpenImp::XiRwReportQueryOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportLineImp(owner, kRwLineQueryOpen, 1) {
    MakeRecord();
}

// Reads the properties first and checks them afterwards, because the table, index and query name
// can be judged only once the whole node is known. Problems are reported through the reader's
// error object, if it has one; construction completes either way.
XiRwReportQueryOpenImp::XiRwReportQueryOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner,
                                               XiResourceImp& reader)
    : XiRwReportLineImp(owner, kRwLineQueryOpen, 1) {
    // Paired with the DecRef at the end of the body. An early return added in between would leave
    // the count one too high.
    IncRef(); // the reader's calls may take handles to the line
    MakeRecord();
    XiError errors;
    reader.MakeErrorReference(errors);
    // A keyword that ReadProperty does not know is reported and reading goes on with the next one.
    // Without a composite no property is read, and the checks below run on an empty table name.
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
    const XiString tableName = GetText(kRwQueryTableName);
    bool noDatabase = false;
    XiDbTableImp* table = ResolveTable(noDatabase);
    XiString message;
    // A database named before the point that the context does not know
    // leaves the report to say so when it is prepared.
    const size_t point = Std(tableName).find('.');
    // With an unknown database, "Sales.Orders" stays silent here, while "Orders" and ".Orders"
    // (point at 0) are reported as not found when no database is available.
    const bool namedDatabaseMissing = noDatabase && point != std::string::npos && point > 0;
    if (!table) {
        if (!namedDatabaseMissing && errors.IsSet()) {
            message.Format("Table %s not found.", tableName.c_str());
            errors->Report(kCodeNotFound, message);
        }
    } else {
        const XiString indexName = GetText(kRwQueryIndexName);
        bool indexFound = true;
        // A named index must exist in the table. Without a name the table's first index is used,
        // and a table without indexes leaves the name empty.
        if (!indexName.IsEmpty()) {
            XiDbIndex index;
            table->FindIndex(index, indexName);
            if (index.IsEmpty()) {
                indexFound = false;
                message.Format("Index %s not found in table %s.", indexName.c_str(), tableName.c_str());
                if (errors.IsSet())
                    errors->Report(kCodeNotFound, message);
            }
        } else if (table->GetIndexCount() > 0) {
            XiDbIndex first;
            table->GetIndex(first, 0);
            SetText(kRwQueryIndexName, first->GetName());
        }
        // The table name stands in for a missing query name, but not when the table was not
        // resolved or the named index was not found.
        if (indexFound && GetText(kRwQueryQueryName).IsEmpty())
            SetText(kRwQueryQueryName, tableName);
    }
    // Comes after the reading loop because a later property can still change the style that the
    // warning depends on.
    WarnOfUnusedSortBy();
    DecRef();
}

// Copies the base part alone. The row group, view and query of the other line are not taken over,
// so a clone does not share what the original has opened.
XiRwReportQueryOpenImp::XiRwReportQueryOpenImp(const XiRwReportQueryOpenImp& other)
    : XiRwReportLineImp(other) {}

XiRwReportQueryOpenImp::~XiRwReportQueryOpenImp() = default;

// Builds the shared schema at first use and gives this line its own copy of that row, so setting a
// property on one line does not touch another line or the schema.
void XiRwReportQueryOpenImp::MakeRecord() {
    XiHandle<XiDbRowImp>& schema = Schema();
    if (schema.IsEmpty()) {
        const auto text = XiMake<XiDbDomainImp>(XiString("QueryOpenString"), kXiTypeVarString, 0);
        const auto flag = XiMake<XiDbDomainImp>(XiString("QueryOpenBoolean"), kXiTypeBoolean, 0);
        const auto shortInt = XiMake<XiDbDomainImp>(XiString("QueryOpenShort"), kXiTypeShortInt, 0);
        // The position in this list is the property's index in the record, so the names must stand
        // in the order of the kRwQuery constants. A new property needs its name at the matching
        // place and, unless it is a text, a case in the domain choice below.
        static const char* const names[kRwQueryPropertyCount] = {
            "TableName",  "IndexName",        "QueryName", "FilterFlag", "SetName",     "FilterString",
            "ForceOutputFlag", "RequiredChildren", "StyleFlag", "GroupBy", "SortBy", "Aggregates",
            "ViewString", "StyleString", "TemplateName", "Suffix", "Prefix"};
        auto row = XiMake<XiDbRowImp>();
        for (int32_t i = 0; i < kRwQueryPropertyCount; ++i) {
            const XiHandle<XiDbDomainImp>& domain =
                i == kRwQueryFilterFlag || i == kRwQueryForceOutputFlag ? flag
                : i == kRwQueryStyleFlag                                 ? shortInt
                                                                         : text;
            const bool added = row->AddColumn(XiString(names[i]), domain, false, XiHandle<XiDbColumnInfoImp>());
            assert(added && "the schema's names are distinct");
            (void)added;
        }
        schema = row;
    }
    SetPropertyRecord(XiMake<XiDbRowImp>(*schema));
    // A line starts out filtering by its filter string; a set name has to switch this off.
    SetFlag(kRwQueryFilterFlag, true);
}

// The next MakeRecord builds the schema again. Lines that already have a record keep it.
void XiRwReportQueryOpenImp::ReleaseSchema() {
    Schema().Reset();
}

// An unset or null property reads as an empty text, so callers cannot tell "never set" from "set
// to empty".
XiString XiRwReportQueryOpenImp::GetText(int32_t property) const {
    XiValue value;
    GetProperty(value, property);
    if (value.IsEmpty() || value->IsNull())
        return XiString();
    return value.AsString();
}

void XiRwReportQueryOpenImp::SetText(int32_t property, const XiString& text) {
    SetProperty(property, XiValue(text));
}

bool XiRwReportQueryOpenImp::GetFlag(int32_t property) const {
    XiValue value;
    GetProperty(value, property);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

void XiRwReportQueryOpenImp::SetFlag(int32_t property, bool flag) {
    SetProperty(property, XiValue(flag));
}

// A style that was never set reads as 0, the first entry of kStyleKeywords, which is the Standard
// style.
int16_t XiRwReportQueryOpenImp::GetStyle() const {
    XiValue value;
    GetProperty(value, kRwQueryStyleFlag);
    return value.IsSet() && !value->IsNull() ? value.AsShortInt() : int16_t{0};
}

void XiRwReportQueryOpenImp::SetStyle(int16_t style) {
    SetProperty(kRwQueryStyleFlag, XiValue(style));
}

// Stores the property the reader stands on; false means that the keyword is unknown, which the
// constructor reports. Some properties also imply a style, so among those that set it the last one
// read wins.
bool XiRwReportQueryOpenImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwTableName:
        SetText(kRwQueryTableName, reader.GetString());
        return true;
    case kKwIndexName:
        SetText(kRwQueryIndexName, reader.GetString());
        return true;
    case kKwQueryName:
        // Points are dropped from the name, so "Sales.Orders" is stored as "SalesOrders".
        SetText(kRwQueryQueryName, Xi(WithoutPoints(Std(reader.GetString()))));
        return true;
    case kKwFilter:
        SetText(kRwQueryFilterString, reader.GetString());
        return true;
    case kKwSetName:
        SetText(kRwQuerySetName, reader.GetString());
        // Filter does not set the flag back to true, so when a node holds both, the set name wins
        // whatever their order.
        SetFlag(kRwQueryFilterFlag, false);
        return true;
    case kKwForceOutput:
        SetFlag(kRwQueryForceOutputFlag, reader.GetBoolean());
        return true;
    case kKwRequiredChildren:
        SetText(kRwQueryRequiredChildren, reader.GetString());
        return true;
    case kKwGroupBy:
    case kKwSortBy:
    case kKwAggregates: {
        const int32_t id = reader.GetKeywordId();
        SetText(id == kKwGroupBy ? kRwQueryGroupBy : id == kKwSortBy ? kRwQuerySortBy : kRwQueryAggregates,
                reader.GetString());
        SetStyle(kRwStyleAggregate);
        return true;
    }
    case kKwViewString:
        SetText(kRwQueryViewString, reader.GetString());
        SetStyle(kRwStyleScript);
        return true;
    case kKwStyle: {
        const int32_t keyword = reader.GetKeyword();
        // The bound 4 is the length of kStyleKeywords and has to grow with it. A keyword that is
        // not in the table leaves the style as it was, and the property still counts as read.
        for (int16_t style = 0; style < 4; ++style)
            if (kStyleKeywords[style] == keyword)
                SetStyle(style);
        return true;
    }
    case kKwTemplateName:
        SetText(kRwQueryTemplateName, reader.GetString());
        SetStyle(kRwStyleTemplate);
        return true;
    case kKwSuffix:
        SetText(kRwQuerySuffix, reader.GetString());
        return true;
    case kKwPrefix:
        SetText(kRwQueryPrefix, reader.GetString());
        return true;
    default:
        return false;
    }
}

// Only warns and changes nothing. A SortBy of blanks counts as absent. Both readers call it last,
// when the final style is known.
void XiRwReportQueryOpenImp::WarnOfUnusedSortBy() const {
    const XiString sortBy = XiRwTrimBlanks(GetText(kRwQuerySortBy));
    if (sortBy.IsEmpty() || GetStyle() == kRwStyleAggregate)
        return;
    XiString text;
    text.Format("Query %s: SortBy( %s ) is used only by an Aggregate query. A Standard query reads in the order "
                "of its IndexName, a Script or Template query in that of its view.",
                GetText(kRwQueryQueryName).c_str(), sortBy.c_str());
    XiRwWarning(text);
}

// Takes three forms of reference: "Orders" is sought in the current database, ".Orders" in the
// report's database 0, and "Sales.Orders" in the database that the parent context knows as Sales.
// Only the first point splits, so "Sales.a.b" means table "a.b". The result is null with
// noDatabase true when there is no database (or no report), and null with noDatabase false when
// the database lacks the table. The caller gets a plain pointer and no ownership.
XiDbTableImp* XiRwReportQueryOpenImp::ResolveTable(bool& noDatabase) const {
    noDatabase = false;
    const XiRwReportImp* report = GetReport();
    const std::string reference = Std(GetText(kRwQueryTableName));
    const size_t point = reference.find('.');
    const std::string tableName = point == std::string::npos ? reference : reference.substr(point + 1);
    XiHandle<XiDbDatabaseImp> database;
    if (report) {
        if (point == std::string::npos) {
            report->GetCurrentDatabase(database);
        } else if (point == 0) {
            report->GetDatabaseAt(database, 0);
        } else {
            XiHandle<XiCvContextImp> parent;
            report->GetParentContext(parent);
            database.FromPointer(parent.IsSet() ? FindDatabaseOf(parent.Get(), Xi(reference.substr(0, point)))
                                                : nullptr);
        }
    }
    if (database.IsEmpty()) {
        noDatabase = true;
        return nullptr;
    }
    XiHandle<XiDbTableImp> table;
    database->FindTable(table, Xi(tableName));
    if (table.IsSet())
        return table.Get();
    // Second attempt, by global name, after the lookup by name found nothing; the first match in
    // table order is returned.
    for (int32_t i = 0; i < database->Tables().GetCount(); ++i)
        if (XiDbTableImp* candidate = database->Tables().At(i);
            candidate->GlobalName().Get() == tableName.c_str())
            return candidate;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Plain slots

void XiRwReportQueryOpenImp::GetQueryName(XiString& out) const {
    out = GetText(kRwQueryQueryName);
}

// Answers from the row group, not from query_. Without a row group or access rows the handle is
// reset, so the caller does not go on with an earlier row.
void XiRwReportQueryOpenImp::GetQuery(XiHandleBase& out) const {
    if (rowGroup_.IsSet() && rowGroup_->GetAccessRowCount() > 0)
        out = rowGroup_->GetFirstRow();
    else
        out.Reset();
}

void XiRwReportQueryOpenImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportQueryOpenImp>(*this);
}

void XiRwReportQueryOpenImp::GetView(XiHandle<XiDbViewImp>& out) const {
    out = view_;
}

void XiRwReportQueryOpenImp::GetOwnContext(XiHandle<XiDbRowGroupContextImp>& out) const {
    if (rowGroup_.IsSet())
        out = rowGroup_->GetContext();
    else
        out.Reset();
}

// Drops query_ alone; the row group and view stay, so GetQuery, GetView and GetOwnContext answer
// as before.
void XiRwReportQueryOpenImp::ReleaseQuery() {
    query_.Reset();
}

// ---------------------------------------------------------------------------
// File forms

bool XiRwReportQueryOpenImp::ReadBinary(std::istream& in) {
    // The report's version decides which fields the stream holds; without a report the current
    // layout is assumed. The two kind bytes that WriteBinary puts first must already have been
    // consumed. When a read fails, the properties set up to then stay set.
    const XiRwReportImp* report = GetReport();
    const int32_t version = report ? report->GetVersion() : XiRwReportImp::kCurrentVersion;
    // Older writers stored a '#' where a table reference now has its point,
    // and query names without points. The current writer stores the names
    // as they are, so its files are read as they stand: converting them again
    // would change a name at every save.
    const bool olderNames = version < XiRwReportImp::kCurrentVersion;
    XiString text;
    if (!XiRwReadString(in, text))
        return false;
    const std::string tableName = olderNames ? FirstHashToPoint(Std(text)) : Std(text);
    SetText(kRwQueryTableName, Xi(tableName));
    if (!XiRwReadString(in, text))
        return false;
    SetText(kRwQueryIndexName, text);
    // Below version 101 the stream has no query name, and the table name serves instead.
    if (version >= 101) {
        if (!XiRwReadString(in, text))
            return false;
        SetText(kRwQueryQueryName, olderNames ? Xi(WithoutPoints(FirstHashToPoint(Std(text)))) : text);
    } else {
        SetText(kRwQueryQueryName, Xi(tableName));
    }
    XiString filterOrSet;
    if (!XiRwReadString(in, filterOrSet))
        return false;
    // One stored string is either the filter or the set name, and the flag byte after it tells
    // which. Below version 102 there is no such byte, setFlag stays 0 and the string is a filter.
    // Unlike the names above, the string is converted at every version.
    filterOrSet = Xi(HashesToPoints(Std(filterOrSet)));
    uint8_t byte = 0;
    uint8_t setFlag = 0;
    if (version >= 102 && !ReadByte(in, setFlag))
        return false;
    if (setFlag) {
        SetText(kRwQuerySetName, filterOrSet);
        SetFlag(kRwQueryFilterFlag, false);
    } else {
        SetText(kRwQueryFilterString, filterOrSet);
        SetFlag(kRwQueryFilterFlag, true);
    }
    if (version >= 104) {
        if (!ReadByte(in, byte))
            return false;
        if (byte)
            SetFlag(kRwQueryForceOutputFlag, true);
    }
    if (version >= 105) {
        if (!XiRwReadString(in, text))
            return false;
        SetText(kRwQueryRequiredChildren, text);
    }
    // The style comes from its byte alone: reading GroupBy, SortBy or Aggregates here does not
    // imply Aggregate as it does in the text form. A zero byte leaves the style unset, which
    // GetStyle also reads as 0.
    if (version >= 106) {
        if (!ReadByte(in, byte))
            return false;
        if (byte)
            SetStyle(static_cast<int16_t>(byte));
        for (int32_t property : {kRwQueryGroupBy, kRwQuerySortBy, kRwQueryAggregates}) {
            if (!XiRwReadString(in, text))
                return false;
            SetText(property, text);
        }
    }
    // The string is consumed even when it is empty, since the next field starts right behind it;
    // only the storing is skipped.
    auto readIfSet = [&](int32_t property) {
        if (!XiRwReadString(in, text))
            return false;
        if (!text.IsEmpty())
            SetText(property, text);
        return true;
    };
    if (version >= 112 && !readIfSet(kRwQueryViewString))
        return false;
    if (version >= 114)
        for (int32_t property : {kRwQueryTemplateName, kRwQuerySuffix, kRwQueryPrefix})
            if (!readIfSet(property))
                return false;
    if (in.bad())
        return false;
    WarnOfUnusedSortBy();
    return true;
}

// Writes every field without looking at a version, so the result reads back in full only as
// version 114 or later. The order must match ReadBinary exactly, because the fields carry no
// names.
bool XiRwReportQueryOpenImp::WriteBinary(std::ostream& out) const {
    const char kind[2] = {static_cast<char>(kRwLineQueryOpen), 0};
    out.write(kind, 2);
    XiRwWriteString(out, GetText(kRwQueryTableName));
    XiRwWriteString(out, GetText(kRwQueryIndexName));
    XiRwWriteString(out, GetText(kRwQueryQueryName));
    const bool filter = GetFlag(kRwQueryFilterFlag);
    // Only the active one of filter string and set name is stored; the other is lost on saving.
    // The byte that follows is the flag inverted: 1 marks a set name.
    XiRwWriteString(out, GetText(filter ? kRwQueryFilterString : kRwQuerySetName));
    out.put(filter ? '\0' : '\1');
    out.put(GetFlag(kRwQueryForceOutputFlag) ? '\1' : '\0');
    XiRwWriteString(out, GetText(kRwQueryRequiredChildren));
    // Keeps the low byte of the style, which the reader takes back as 0 to 255.
    out.put(static_cast<char>(GetStyle() & 0xFF));
    for (int32_t property : {kRwQueryGroupBy, kRwQuerySortBy, kRwQueryAggregates, kRwQueryViewString,
                             kRwQueryTemplateName, kRwQuerySuffix, kRwQueryPrefix})
        XiRwWriteString(out, GetText(property));
    // One check at the end is enough, because a stream that failed stays failed through the later
    // writes.
    return out.good();
}

// Writes the table name even when empty, and other texts only when they hold something. After the
// first failure nothing more is added.
bool XiRwReportQueryOpenImp::WriteText(XiResNodeBuilder& builder) const {
    if (!builder.BeginNode(kKwQueryOpen) && !builder.AddProperty(kKwQueryOpen, kXiKindComposite))
        return false;
    auto add = [&](int32_t keyword, XiResPropertyKind kind, const XiValue& value) {
        return (builder.BeginNode(keyword) || builder.AddProperty(keyword, kind)) && builder.SetValue(value);
    };
    bool good = add(kKwTableName, kXiKindString, XiValue(GetText(kRwQueryTableName)));
    const bool filter = GetFlag(kRwQueryFilterFlag);
    const struct {
        int32_t keyword;
        int32_t property;
        bool written;
    } texts[] = {
        {kKwIndexName, kRwQueryIndexName, true},
        {kKwQueryName, kRwQueryQueryName, true},
        {kKwFilter, kRwQueryFilterString, filter},
        {kKwSetName, kRwQuerySetName, !filter},
    };
    for (const auto& entry : texts)
        if (good && entry.written && !GetText(entry.property).IsEmpty())
            good = add(entry.keyword, kXiKindString, XiValue(GetText(entry.property)));
    // Written only when true; a missing ForceOutput leaves the flag unset, which reads as false.
    if (good && GetFlag(kRwQueryForceOutputFlag))
        good = add(kKwForceOutput, kXiKindBoolean, XiValue(true));
    const struct {
        int32_t keyword;
        int32_t property;
    } rest[] = {
        {kKwRequiredChildren, kRwQueryRequiredChildren},
        {kKwGroupBy, kRwQueryGroupBy},
        {kKwSortBy, kRwQuerySortBy},
        {kKwAggregates, kRwQueryAggregates},
        {kKwViewString, kRwQueryViewString},
        {kKwTemplateName, kRwQueryTemplateName},
        {kKwSuffix, kRwQuerySuffix},
        {kKwPrefix, kRwQueryPrefix},
    };
    for (const auto& entry : rest)
        if (good && !GetText(entry.property).IsEmpty())
            good = add(entry.keyword, kXiKindString, XiValue(GetText(entry.property)));
    if (good) {
        // The style follows the texts because reading GroupBy, SortBy, Aggregates, ViewString or
        // TemplateName sets a style of its own. For a Standard query with a SortBy, reading SortBy
        // gives Aggregate and a Style read after it restores Standard. A style outside 0 to 3,
        // which a binary style byte can bring in, has no keyword, so its node is begun without a
        // value.
        const int16_t style = GetStyle();
        if (style >= 0 && style <= 3)
            good = add(kKwStyle, kXiKindKeyword, XiValue(kStyleKeywords[style]));
        else
            good = builder.BeginNode(kKwStyle) || builder.AddProperty(kKwStyle, kXiKindKeyword);
    }
    // EndComposite stands first so that it runs even when good is false; the other way round, &&
    // would skip it and leave the composite open.
    return builder.EndComposite(kKwQueryOpen) && good;
}
