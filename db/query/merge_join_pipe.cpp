// The merge join: two ordered inputs walked side by side.

#include "db/query/merge_join_pipe.h"

#include "core/xin_services.h"
#include "db/query/join_keys.h"

XiDbMergeJoinPipeImp::XiDbMergeJoinPipeImp(const XiDbPipe& left, const XiDbPipe& right,
                                           const XiDbSortOrder& leftKeys, const XiDbSortOrder& rightKeys,
                                           bool outer)
    : left_(left), right_(right), leftKeys_(leftKeys), rightKeys_(rightKeys), outer_(outer ? 1 : 0) {
    assert(left.IsSet() && right.IsSet() && leftKeys.IsSet() && rightKeys.IsSet());
    XiDbRequestKeys(*left_, *leftKeys_);
    XiDbRequestKeys(*right_, *rightKeys_);
}

// A result of 1 lets FindRun skip the right record as lying before the left key; 0 makes the two a
// pair.
int32_t XiDbMergeJoinPipeImp::Compare(const XiDbRecord& right) {
    return XiDbCompareJoinKeys(*leftCurrent_, *leftKeys_, right, *rightKeys_);
}

void XiDbMergeJoinPipeImp::GetSortOrder(XiDbSortOrder& out) {
    XiDbSortOrder leftOrder, rightOrder;
    left_->GetSortOrder(leftOrder);
    right_->GetSortOrder(rightOrder);
    out = XiDbConcatenateOrders(leftOrder, rightOrder);
}

void XiDbMergeJoinPipeImp::AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) {
    left_->AddAttribute(position);
    right_->AddAttribute(position);
}

// With the flag set, later Next calls come straight back here and no longer touch the inputs.
void XiDbMergeJoinPipeImp::End(XiDbRecord& out) {
    ended_ = 1;
    out.Reset();
}

void XiDbMergeJoinPipeImp::First(XiDbRecord& out) {
    run_.clear();
    pending_ = 0;
    left_->First(leftCurrent_);
    // Without left records there is nothing to put out, even in an outer join, so the right input
    // is not started.
    if (leftCurrent_.IsEmpty())
        return End(out);
    right_->First(rightCurrent_);
    ended_ = 0;
    // Next must try the record just read before it moves the left side on.
    advanceLeft_ = 0;
    Next(out);
}

// Left key 2 against right keys 1, 2, 2, 3 skips the 1, collects both 2s and leaves rightCurrent_
// on 3, where the search for the next left key begins. The loops have no end test of their own:
// they rely on the comparison giving neither 1 nor 0 for an empty right record.
bool XiDbMergeJoinPipeImp::FindRun() {
    run_.clear();
    pending_ = 0;
    int32_t c = Compare(rightCurrent_);
    while (c == 1) {
        right_->Next(rightCurrent_);
        c = Compare(rightCurrent_);
    }
    while (c == 0) {
        run_.push_back(rightCurrent_);
        right_->Next(rightCurrent_);
        c = Compare(rightCurrent_);
    }
    return !run_.empty();
}

void XiDbMergeJoinPipeImp::Next(XiDbRecord& out) {
    if (ended_)
        return End(out);
    for (;;) {
        if (pending_ < run_.size()) {
            out = XiDbRecord(new XiDbMergeRecordImp(leftCurrent_, run_[pending_++]));
            return;
        }
        if (advanceLeft_) {
            left_->Next(leftCurrent_);
            if (leftCurrent_.IsEmpty())
                return End(out);
        }
        // From here on this left record counts as used: once its run is paired off, the next pass
        // moves to its successor.
        advanceLeft_ = 1;
        // A left record of the run's key pairs with the whole run again.
        if (!run_.empty() && Compare(run_.front()) == 0) {
            pending_ = 0;
            continue;
        }
        if (FindRun())
            continue;
        if (outer_) {
            XiDbRecord missing;
            right_->MakeNullRecord(missing);
            out = XiDbRecord(new XiDbMergeRecordImp(leftCurrent_, missing));
            return;
        }
        // The kept run has been tried by now: left 5, 5 against a single right 5 gives both pairs,
        // although the right input ended after the first. An outer join has returned above, since
        // it still owes later left records a null partner.
        if (rightCurrent_.IsEmpty())
            return End(out); // nothing on the right can match a later left record
    }
}

void XiDbMergeJoinPipeImp::MakeNullRecord(XiDbRecord& out) {
    XiDbRecord leftNull, rightNull;
    left_->MakeNullRecord(leftNull);
    right_->MakeNullRecord(rightNull);
    out = XiDbRecord(new XiDbMergeRecordImp(leftNull, rightNull));
}

void XiDbMergeJoinPipeImp::Dump(int32_t depth) {
    XinDebugLog("%sMergeJoin[%s %s]", XiDbPipeIndent(depth).c_str(), outer_ ? "OUTER" : "",
                XiDbJoinPairsText(*leftKeys_, *rightKeys_).c_str());
    left_->Dump(depth + 1);
    right_->Dump(depth + 1);
}
