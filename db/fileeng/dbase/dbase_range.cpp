// The range of dBase tables: a walk of the best index between the filter's
// bounds.

#include "db/fileeng/dbase/dbase_range.h"

#include "db/core/db_messages.h"
#include "db/fileeng/dbase/dbase_database.h"
#include "db/fileeng/dbase/dbase_messages.h"
#include "script/model/variable_context.h"

namespace {

// An empty array of bound values gives an empty key, which Prepare takes as no bound on that side.
XiDbDBaseKey KeyOf(const XiHandleArray& values) {
    XiDbDBaseKey key;
    for (int32_t i = 0; i < values.GetCount(); ++i)
        key.push_back(XiValue(values.AtAs<XiValueImp>(i)));
    return key;
}

} // namespace

XiDbDBaseTableRangeImp::XiDbDBaseTableRangeImp(XiDbDBaseTableImp& table, const XiDbRangeArguments& arguments)
    : table_(&table) {
    Open(arguments);
}

XiDbDBaseTableRangeImp::~XiDbDBaseTableRangeImp() = default;

// Reopening drops the old choice and stretch, so one range can serve another filter. Without any
// index match_ stays null and the range delivers no record.
void XiDbDBaseTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    match_.reset();
    prepared_ = false;
    start_ = end_ = current_ = -1;
    rowGroup_ = arguments.IsSet() ? arguments->rowGroup : XiDbRowGroup();
    if (rowGroup_.IsEmpty())
        rowGroup_ = XiMake<XiDbRowGroupImp>(*table_);
    const XiExpr filter = arguments.IsSet() ? arguments->filter : XiExpr();
    const XiDbSortOrder noOrder;
    // A later index replaces the chosen one only when it is strictly better, which keeps the
    // earlier of equals.
    for (int32_t i = 0; i < table_->GetIndexCount(); ++i) {
        XiDbIndex index;
        table_->GetIndex(index, i);
        auto candidate = std::make_unique<XiDbIndexMatch>(index, filter, rowGroup_);
        if (!match_ || candidate->IsBetterThan(*match_, noOrder))
            match_ = std::move(candidate);
    }
}

void XiDbDBaseTableRangeImp::GetSortOrder(XiDbSortOrder& out) const {
    out.Reset();
    if (match_)
        out = match_->GetIndex()->MakeSortOrder(0);
}

bool XiDbDBaseTableRangeImp::ReportClosed() {
    XiString text;
    LookupString(text, kXiMsgDatabaseClosed);
    table_->ReportError(kDBaseErrAccess, text);
    if (XiDbDatabaseImp* database = table_->GetDatabase())
        database->ReportError(kDBaseErrAccess, text);
    return false;
}

// Works out the stretch once. The flag is set before the early returns, so an empty outcome is
// also kept until Open clears it.
void XiDbDBaseTableRangeImp::Prepare() {
    if (prepared_)
        return;
    prepared_ = true;
    start_ = end_ = current_ = -1;
    XiDbDBaseFile* file = static_cast<XiDbDBaseTableImp&>(*table_).CurrentFile();
    if (!file || !match_ || file->GetRecordCount() == 0)
        return;
    const XiString& name = match_->GetIndex()->GetName();
    const XiDbDBaseKey startKey = KeyOf(match_->GetStartValues());
    const XiDbDBaseKey endKey = KeyOf(match_->GetEndValues());
    const XiDbIndexImp& index = *match_->GetIndex();
    // With every part of a unique index bound, one exact search replaces two bound searches. If
    // nothing matches, all three positions become -1.
    if (index.IsUnique() && match_->IsFullKey() &&
        static_cast<int32_t>(endKey.size()) == index.GetPartCount()) {
        // One record at most: the one equal to the key.
        start_ = end_ = current_ = file->Search(name, startKey, kDBaseExact, 0);
        return;
    }
    if (startKey.empty())
        start_ = 0;
    else
        start_ = file->Search(name, startKey,
                              match_->IsStartInclusive() ? kDBaseStartInclusive : kDBaseStartExclusive, 0);
    // No key reaches the lower bound; end_ and current_ are still -1, so moves and counts find
    // nothing.
    if (start_ < 0)
        return;
    if (endKey.empty()) {
        XiDbDBaseIndex* found = file->FindIndex(name);
        end_ = found ? found->GetTree().GetNodeCount() - 1 : -1;
    } else {
        // With keys 10, 20, 20, 30 the filter from 20 inclusive to 30 exclusive gives start 1 and
        // end 2. For above 20 and below 30 it gives start 3 and end 2; an end below the start
        // means an empty stretch.
        end_ =
            file->Search(name, endKey, match_->IsEndInclusive() ? kDBaseEndInclusive : kDBaseEndExclusive, 1);
    }
    current_ = start_;
}

bool XiDbDBaseTableRangeImp::Passes() const {
    const XiExpr& filter = match_->GetRemainingFilter();
    if (filter.IsEmpty())
        return true;
    XiValue value;
    filter->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
    // A null result does not pass, just like false, so a comparison with a null field drops the
    // record.
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

bool XiDbDBaseTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (!table_->IsOpen())
        return ReportClosed();
    Prepare();
    current_ = start_;
    return MoveNext(out);
}

bool XiDbDBaseTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    if (current_ < 0)
        return false;
    XiDbDBaseFile* file = static_cast<XiDbDBaseTableImp&>(*table_).CurrentFile();
    if (!file)
        return false;
    // match_ needs no test here: current_ is 0 or higher only after Prepare got past its own test
    // of match_.
    const XiString& name = match_->GetIndex()->GetName();
    XiDbRowImp& row = *rowGroup_->GetFirstRow();
    while (current_ <= end_) {
        // The position advances with the read, so both continue branches go on to the next record
        // instead of reading the same one again.
        const int32_t offset = file->ReadRecordAt(name, current_++, row);
        if (offset < 0)
            continue;
        rowGroup_->AccessRowAt(0)->UpdateDependents();
        if (!Passes())
            continue;
        // GetRecordCount passes the range's own row group, which needs no copy onto itself.
        if (&out != rowGroup_.Get())
            out.CopyFrom(*rowGroup_);
        return true;
    }
    return false;
}

int32_t XiDbDBaseTableRangeImp::GetRecordCount(bool quick) {
    if (!table_->IsOpen()) {
        (void)ReportClosed();
        return -1;
    }
    Prepare();
    XiDbDBaseFile* file = static_cast<XiDbDBaseTableImp&>(*table_).CurrentFile();
    // Positions count deleted records too, so the arithmetic below holds only when the file has
    // none and no filter is left over.
    const bool readsRecords =
        (match_ && match_->GetRemainingFilter().IsSet()) || (file && file->GetDeletedCount() > 0);
    if (!readsRecords)
        return start_ < 0 || end_ < start_ ? 0 : end_ - start_ + 1;
    if (quick)
        return -1;
    // Counting walks with the same cursor; the saved position lets a walk in progress continue
    // where it was.
    const int32_t saved = current_;
    int32_t count = 0;
    for (bool more = MoveFirst(*rowGroup_); more; more = MoveNext(*rowGroup_))
        ++count;
    current_ = saved;
    return count;
}
