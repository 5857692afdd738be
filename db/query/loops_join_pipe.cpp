// The nested-loops joins: over an inner pipe, and by look-up in an index.

#include "db/query/loops_join_pipe.h"

#include <algorithm>
#include <vector>

#include "core/xin_services.h"
#include "db/core/index_match.h"
#include "db/fileeng/kfs2_table.h"
#include "db/query/join_keys.h"

// --- nested loops over an inner pipe -------------------------------------------------

XiDbLoopsJoinPipeImp::XiDbLoopsJoinPipeImp(const XiDbPipe& outerInput, const XiDbPipe& innerInput,
                                           const XiDbSortOrder& leftKeys, const XiDbSortOrder& rightKeys,
                                           bool outer)
    : outerInput_(outerInput), innerInput_(innerInput), leftKeys_(leftKeys), rightKeys_(rightKeys),
      outer_(outer ? 1 : 0) {
    assert(outerInput.IsSet() && innerInput.IsSet() && leftKeys.IsSet() && rightKeys.IsSet());
    // Matches reads the key values out of the records of both inputs, so the requests go out here,
    // before a First can produce any record.
    XiDbRequestKeys(*outerInput_, *leftKeys_);
    XiDbRequestKeys(*innerInput_, *rightKeys_);
}

// The position goes to both inputs without a look at its row index; the index join below does sort
// positions by row index.
void XiDbLoopsJoinPipeImp::AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) {
    outerInput_->AddAttribute(position);
    innerInput_->AddAttribute(position);
}

bool XiDbLoopsJoinPipeImp::Matches(const XiDbRecord& inner) {
    return XiDbCompareJoinKeys(*outerCurrent_, *leftKeys_, inner, *rightKeys_) == 0;
}

// On entry r is the inner record to try next and may be empty, in which case the current outer
// record is finished at once. Example for an outer join with outer records A and B, where only B
// has a partner b: the inner loop runs out for A, A comes out with the null record, and the next
// call moves to B and yields B with b.
void XiDbLoopsJoinPipeImp::Scan(XiDbRecord& r, XiDbRecord& out) {
    for (;;) {
        for (; r.IsSet(); innerInput_->Next(r)) {
            if (Matches(r)) {
                // Stays 0 until the next outer record is taken, so running out of inner records
                // after at least one pair does not add a null record.
                unmatched_ = 0;
                out = XiDbRecord(new XiDbMergeRecordImp(outerCurrent_, r));
                return;
            }
        }
        if (outer_ && unmatched_) {
            XiDbRecord missing;
            innerInput_->MakeNullRecord(missing);
            out = XiDbRecord(new XiDbMergeRecordImp(outerCurrent_, missing));
            // The empty handle tells Next to fetch a new outer record. If it stayed set, Next
            // would ask the exhausted inner input for more and, with unmatched_ still 1, yield the
            // same null pair again.
            outerCurrent_.Reset(); // the next call starts with the next outer record
            return;
        }
        outerInput_->Next(outerCurrent_);
        if (outerCurrent_.IsEmpty())
            return out.Reset();
        // Each outer record restarts the inner input, so the inner input is read once in full per
        // outer record, and it must be able to run from First any number of times.
        innerInput_->First(r);
        unmatched_ = 1;
    }
}

void XiDbLoopsJoinPipeImp::First(XiDbRecord& out) {
    outerInput_->First(outerCurrent_);
    if (outerCurrent_.IsEmpty())
        return out.Reset();
    XiDbRecord r;
    innerInput_->First(r);
    // Without this exit an inner join would read the whole outer input only to find nothing. An
    // outer join must go on, since each of its outer records still comes out with a null record.
    if (r.IsEmpty() && !outer_) {
        outerCurrent_.Reset(); // no inner records: nothing can join
        return out.Reset();
    }
    unmatched_ = 1;
    Scan(r, out);
}

void XiDbLoopsJoinPipeImp::Next(XiDbRecord& out) {
    XiDbRecord r;
    // Two states are told apart here: an empty outer record means the last one was closed with a
    // null record, so a new one is fetched and the inner input restarted. Otherwise the inner
    // input still stands on the record paired last and simply moves on, which lets one outer
    // record pair with several inner ones.
    if (outerCurrent_.IsEmpty()) {
        outerInput_->Next(outerCurrent_);
        if (outerCurrent_.IsEmpty())
            return out.Reset();
        innerInput_->First(r);
        unmatched_ = 1;
    } else {
        innerInput_->Next(r);
    }
    Scan(r, out);
}

// Both halves are null records, so this join can itself be the inner input of an outer join, where
// Scan asks for exactly this record.
void XiDbLoopsJoinPipeImp::MakeNullRecord(XiDbRecord& out) {
    XiDbRecord outerNull, innerNull;
    outerInput_->MakeNullRecord(outerNull);
    innerInput_->MakeNullRecord(innerNull);
    out = XiDbRecord(new XiDbMergeRecordImp(outerNull, innerNull));
}

void XiDbLoopsJoinPipeImp::Dump(int32_t depth) {
    XinDebugLog("%sLoopsJoin[%s %s]", XiDbPipeIndent(depth).c_str(), outer_ ? "OUTER" : "",
                XiDbJoinPairsText(*leftKeys_, *rightKeys_).c_str());
    outerInput_->Dump(depth + 1);
    innerInput_->Dump(depth + 1);
}

// --- nested loops by index look-up ------------------------------------------------

XiDbKFSLoopsIndexJoinPipeImp::XiDbKFSLoopsIndexJoinPipeImp(const XiDbPipe& outerInput,
                                                           XiDbKFS2TableImp& table, int32_t rowIndex,
                                                           const XiDbIndex& index,
                                                           const XiDbSortOrder& leftKeys,
                                                           const XiDbSortOrder& rightKeys, bool outer)
    : outerInput_(outerInput), table_(&table), index_(index), rowIndex_(rowIndex), leftKeys_(leftKeys),
      rightKeys_(rightKeys), outer_(outer ? 1 : 0) {
    assert(outerInput.IsSet() && index.IsSet() && leftKeys.IsSet() && rightKeys.IsSet());
    // WriteKey and TakeMatch read these values from the outer record, so the outer input has to
    // deliver them.
    XiDbRequestKeys(*outerInput_, *leftKeys_);
    // The inner records answer their join attributes, so that every pair
    // can be checked.
    XiDbRequestKeys(*this, *rightKeys_);
}

void XiDbKFSLoopsIndexJoinPipeImp::GetSortOrder(XiDbSortOrder& out) {
    XiDbSortOrder outerOrder;
    outerInput_->GetSortOrder(outerOrder);
    out = XiDbConcatenateOrders(outerOrder, XiDbStoredIndexOrder(*index_, rowIndex_));
}

void XiDbKFSLoopsIndexJoinPipeImp::AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) {
    if (position.IsEmpty())
        return;
    // Only positions of the inner table stop here. In a chain of such joins each one keeps the
    // positions of its own row index and hands the rest on to its outer input.
    if (position->GetRowIndex() != rowIndex_)
        return outerInput_->AddAttribute(position);
    if (!XiDbHasPosition(requested_, *position))
        requested_.Append(position);
}

// Works in two passes: it gathers one value per index part from the outer record, then encodes the
// values into the table's field buffers. On false the buffers may be partly written, and LookUp
// then starts no walk.
bool XiDbKFSLoopsIndexJoinPipeImp::WriteKey() {
    // Every outer value is taken before any is written: an outer record of
    // the same table would otherwise read itself into the buffers meanwhile.
    const int32_t parts = index_->GetPartCount();
    std::vector<XiValue> key(static_cast<size_t>(parts));
    const int32_t pairs = std::min(leftKeys_->GetColumnCount(), rightKeys_->GetColumnCount());
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t field = index_->PartAt(p)->GetFieldPosition();
        for (int32_t i = 0; i < pairs; ++i) {
            const XiDbArrayPositionImp& right = *rightKeys_->ColumnAt(i)->GetPosition();
            // The first pair on this field supplies the key value. Further pairs on the same field
            // do not enter the key; the comparison in TakeMatch tests them. Example: for index
            // parts (4, 7) and pairs on inner columns 7 and 2, part 0 stays empty, part 1 gets the
            // first pair's value, and the pair on column 2 is left to the comparison.
            if (right.GetRowIndex() == rowIndex_ && right.GetColumnIndex() == field) {
                key[static_cast<size_t>(p)] =
                    XiDbRecordValue(*outerCurrent_, *leftKeys_->ColumnAt(i)->GetPosition());
                break;
            }
        }
    }
    KfsArray** buffers = table_->GetFieldBuffers();
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t field = index_->PartAt(p)->GetFieldPosition();
        if (field < 0 || field >= table_->GetFieldBufferCount())
            return false;
        // The buffers still hold what was written for an earlier key, so the length is cleared
        // before each part is encoded.
        buffers[field]->count = 0; // no join pair: an empty key part
        const XiValue& value = key[static_cast<size_t>(p)];
        if (value.IsSet() &&
            !table_->EncodeValue(*value, *table_->FieldAt(field)->ValueType(), buffers[field]))
            return false;
    }
    return true;
}

bool XiDbKFSLoopsIndexJoinPipeImp::LookUp() {
    // Cleared before anything can fail, so that after a false return TakeMatch finds no leftover
    // matches of the previous outer record.
    position_ = 0;
    const int32_t number = table_->FindIndexNumber(*index_);
    // WriteKey comes last because it needs the field buffers tested before it. A failure in any of
    // these steps counts as no match, so an outer join then yields the null record.
    if (number < 0 || !table_->GetFieldBuffers() || !matches_.Renew() || !WriteKey())
        return false;
    // The engine call names the table by its type number alone, so the right database has to be
    // current; reading the outer input may have left another one current.
    table_->MakeDatabaseCurrent();
    (void)kfs_scan_key(table_->GetTypeNumber(), kKfsScanEqual,
                       static_cast<uint8_t>(kKfsCompoundBase + number), table_->GetFieldBuffers(),
                       matches_.Get(), 0);
    matches_.NoteListed();
    // position_ counts the matches still to take and runs downward: with 3 matches, entries 2, 1
    // and 0 are taken, and 0 means none are left.
    position_ = matches_.GetCount();
    return position_ > 0;
}

bool XiDbKFSLoopsIndexJoinPipeImp::TakeMatch(XiDbRecord& out) {
    while (position_ > 0) {
        // The test keeps the prefetched index from going below 0. If the distance were 4, position
        // 5 would prefetch entry 0 while entry 4 is taken, and from position 4 on nothing would be
        // prefetched.
        if (position_ > kKfsPrefetchDistance)
            kfs_prefetch(matches_.At(position_ - 1 - kKfsPrefetchDistance)); // index order, not the records'
        const uint32_t address = matches_.At(--position_);
        XiDbRecord inner(new XiDbKFSRecordImp(
            address, columns_.For(*table_, requested_, rowIndex_, matches_.GetListedStamp())));
        // The key covers at most the pairs on index fields, so a listed record can still fail
        // another pair. A rejected record leaves matched_ alone, and an outer record whose
        // candidates all fail still gets its null record.
        if (XiDbCompareJoinKeys(*outerCurrent_, *leftKeys_, inner, *rightKeys_) != 0)
            continue;
        matched_ = 1;
        out = XiDbRecord(new XiDbMergeRecordImp(outerCurrent_, inner));
        return true;
    }
    return false;
}

// With fresh false it first uses up the matches left from the last call. Each further turn of the
// loop stands on a new outer record, which is why the loop step sets fresh to true.
void XiDbKFSLoopsIndexJoinPipeImp::Advance(bool fresh, XiDbRecord& out) {
    for (;; fresh = true) {
        if (fresh) {
            matched_ = 0;
            (void)LookUp();
        }
        if (TakeMatch(out))
            return;
        if (outer_ && !matched_) {
            // Marks the null record as given. The outer record stays current, unlike in the loops
            // join above, so the next call finds position_ 0 and matched_ 1 and goes on to the
            // next outer record.
            matched_ = 1;
            out = XiDbRecord(
                new XiDbMergeRecordImp(outerCurrent_, XiDbRecord(new XiDbNullRecordImp(rowIndex_))));
            return;
        }
        outerInput_->Next(outerCurrent_);
        if (outerCurrent_.IsEmpty())
            return out.Reset();
    }
}

void XiDbKFSLoopsIndexJoinPipeImp::First(XiDbRecord& out) {
    position_ = 0;
    // Dropped before the table is opened, so that Next answers end of data after a failed open
    // instead of going on with a record of an earlier walk.
    outerCurrent_.Reset();
    if (!table_->Open())
        return out.Reset();
    outerInput_->First(outerCurrent_);
    if (outerCurrent_.IsEmpty())
        return out.Reset();
    Advance(true, out);
}

void XiDbKFSLoopsIndexJoinPipeImp::Next(XiDbRecord& out) {
    if (outerCurrent_.IsEmpty())
        return out.Reset();
    Advance(false, out);
}

// The inner half needs only the row index, so no table access takes place.
void XiDbKFSLoopsIndexJoinPipeImp::MakeNullRecord(XiDbRecord& out) {
    XiDbRecord outerNull;
    outerInput_->MakeNullRecord(outerNull);
    out = XiDbRecord(new XiDbMergeRecordImp(outerNull, XiDbRecord(new XiDbNullRecordImp(rowIndex_))));
}

void XiDbKFSLoopsIndexJoinPipeImp::Dump(int32_t depth) {
    XinDebugLog("%sLoopsIndexJoin[%s %s RIGHT:%s,%d,%s]", XiDbPipeIndent(depth).c_str(),
                outer_ ? "OUTER" : "", XiDbJoinPairsText(*leftKeys_, *rightKeys_).c_str(),
                table_->GetName().c_str(), rowIndex_, index_->GetName().c_str());
    outerInput_->Dump(depth + 1);
}
