// Reading a view record by record: directly from a scrollable range, read
// through while suspended, or through the loaded-record list, fetching only
// as many records as a request needs.

#include "db/core/table.h"
#include "db/views/view.h"

namespace {

// First and Next hand out a record just when its state is kLoaded; the two states named here are
// the ones Seek turns down when the key's own entry is in one of them.
bool IsPending(int32_t state) {
    return state == XiDbLoadedRecordList::kPendingInsert || state == XiDbLoadedRecordList::kPendingDelete;
}

// A step into a group the caller already holds (every step after the
// first) does not ask the view for the group to copy.
void EnsureTarget(XiDbRowGroup& out, const XiDbViewImp& view) {
    if (out.IsSet())
        return;
    // The new target copies the view's group, or for an aggregate view the group over its result
    // row, so the records read next find rows of the right shape.
    const XiDbRowGroup like = view.GetRowGroup();
    if (like.IsSet())
        out = XiMake<XiDbRowGroupImp>(*like);
}

} // namespace

bool XiDbViewImp::First(XiDbRowGroup& out) {
    // While updates are suspended every First drops the range and the list, so a walk starts on a
    // range made anew. Next must not do this, as it reads on from the range's position.
    if (settings_.updatesSuspended_)
        Invalidate();
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_ || fetch_.readThrough_) {
        EnsureTarget(out, *this);
        if (fetch_.readThrough_ && !fetch_.scrollable_)
            fetch_.rangeStarted_ = true;
        if (range_->MoveFirst(*out))
            return true;
        // A range that finds no first record may have gone out of date rather than be empty. The
        // clients are then told to refresh, but this call still answers false.
        if (fetch_.scrollable_ && range_->NeedsRequery())
            RefreshClients(GetTable(), true);
        return false;
    }
    return FirstFromList(out);
}

bool XiDbViewImp::FirstFromList(XiDbRowGroup& out) {
    if (!records_)
        return false;
    XiDbRowGroup entry;
    if (records_->First(entry) == XiDbLoadedRecordList::kLoaded)
        return CopyEntryOut(entry, out);
    if (fetch_.fetchComplete_)
        return false;
    // Without a range that delivers the view's order, the first record read need not be the view's
    // first, so the list has to be filled before it can answer.
    if (NeedsFullRead()) {
        FetchAll();
        return records_->First(entry) == XiDbLoadedRecordList::kLoaded && CopyEntryOut(entry, out);
    }
    EnsureTarget(out, *this);
    fetch_.rangeStarted_ = true;
    bool got = range_->MoveFirst(*out);
    // One read is usually enough. The loop goes on while the list's leading entry is not a loaded
    // one, for instance while a pending entry stands at the front.
    while (got) {
        records_->Insert(MakeEntry(*out), XiDbLoadedRecordList::kLoaded);
        if (records_->First(entry) == XiDbLoadedRecordList::kLoaded)
            return CopyEntryOut(entry, out);
        got = range_->MoveNext(*out);
    }
    // The end of the range is noted before the tail is settled, and the list is then asked one
    // last time. With the flag set, later calls answer from the list and leave the range alone.
    fetch_.fetchComplete_ = true;
    records_->SettleTail();
    return records_->First(entry) == XiDbLoadedRecordList::kLoaded && CopyEntryOut(entry, out);
}

bool XiDbViewImp::MoveOn(XiDbRowGroup& out) {
    if (range_->MoveNext(*out))
        return true;
    if (range_->NeedsRequery())
        RefreshClients(GetTable(), true);
    return false;
}

XiDbRowGroup XiDbViewImp::StepKey(const XiDbRowGroup& key, const XiDbRowGroup& out) {
    if (key.IsEmpty())
        return key;
    // This has to be worked out before the caller runs EnsureOpen, since opening makes the range
    // again and the sign that it was out of date is lost.
    const bool remade = range_.IsEmpty() || range_->NeedsRequery();
    // In a scrollable range the searches write into out. With Next(g, g) a Seek would overwrite g,
    // and CompareKeys would then compare the found record with itself.
    if ((remade && key.SameObject(rowGroup_)) ||
        (fetch_.scrollable_ && !fetch_.readThrough_ && key.SameObject(out)))
        return KeptKeyCopy(*key);
    return key;
}

bool XiDbViewImp::StandsOnKey(const XiDbRowGroup& key) {
    // The order of the tests matters: key and range must be known to be set before either is
    // dereferenced, and the position is compared last.
    return key.IsSet() && range_.IsSet() && !range_->NeedsRequery() && fetch_.scrollable_ &&
           !fetch_.readThrough_ && range_->StandsOn(*key->GetFirstRow());
}

bool XiDbViewImp::Next(const XiDbRowGroup& key, XiDbRowGroup& out) {
    // The walk from record to record: the range moves on from the key's
    // record, which nothing reads again, so the key is not copied first.
    if (StandsOnKey(key)) {
        EnsureTarget(out, *this);
        return MoveOn(out);
    }
    // A body that changed the table made the range go: the key is copied
    // before the range made again empties the view's group.
    const XiDbRowGroup own = StepKey(key, out);
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        // A range standing on the key's record moves on from it without
        // finding it again.
        if (!fetch_.readThrough_ && own.IsSet() && !range_->StandsOn(*own->GetFirstRow()) &&
            !range_->FindRecord(*own->GetFirstRow(), *out)) {
            // The key's record is no longer in the range, for example because it was deleted, so
            // the nearest place is sought instead.
            if (!range_->Seek(*own->GetFirstRow(), *out))
                return false;
            // The result 1 means that the key sorts after the record found. With records 10 and 30
            // and key 20, landing on 30 gives -1 and 30 is the answer; landing on 10 gives 1 and
            // one more move is needed to reach 30.
            if (range_->CompareKeys(*own, *out) != 1)
                return true;
        }
        return MoveOn(out);
    }
    if (fetch_.readThrough_) {
        // No record is kept here and the key is not looked at: the range's own position is the
        // walk, so steps go forward only, from the last First or Next.
        EnsureTarget(out, *this);
        return range_->MoveNext(*out);
    }
    return NextFromList(own, out);
}

namespace {

// Groups of one make: the same tables in the same access rows, each row's
// columns of the same types, so that copying the values of one into the
// other leaves it as a copy of the whole group would be.
bool SameMake(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) {
    if (a.GetAccessRowCount() != b.GetAccessRowCount())
        return false;
    for (int32_t i = 0; i < a.GetAccessRowCount(); ++i) {
        const XiDbAccessRowImp& ra = *a.AccessRowAt(i);
        const XiDbAccessRowImp& rb = *b.AccessRowAt(i);
        // Tables are compared by identity, and a row must be present in both groups or in neither.
        // The next test can therefore look at one side and still dereference both.
        if (ra.GetTable() != rb.GetTable() || ra.GetRow().IsSet() != rb.GetRow().IsSet())
            return false;
        if (ra.GetRow().IsEmpty())
            continue;
        const XiDbRowImp& ca = *ra.GetRow();
        const XiDbRowImp& cb = *rb.GetRow();
        if (ca.GetColumnCount() != cb.GetColumnCount())
            return false;
        for (int32_t c = 0; c < ca.GetColumnCount(); ++c) {
            const XiValue& va = ca.ColumnAt(c)->GetValue();
            const XiValue& vb = cb.ColumnAt(c)->GetValue();
            // An empty value has no type code to compare, so it counts as a difference. The cost
            // is a whole new copy instead of a copy of values.
            if (va.IsEmpty() || vb.IsEmpty() || va->GetTypeCode() != vb->GetTypeCode())
                return false;
        }
    }
    return true;
}

} // namespace

XiDbRowGroup XiDbViewImp::KeptCopy(XiDbRowGroup& kept, const XiDbRowGroupImp& from) {
    // A copy still held (by a step that led to this one) is left to it.
    if (kept.IsSet() && kept->GetRefCount() == 1 && SameMake(*kept, from)) {
        // A count of 1 means that the member is the sole holder. The handle returned raises it, so
        // a nested step that runs while the caller still holds its copy builds another group
        // instead of overwriting this one.
        kept->CopyFrom(from);
        return kept;
    }
    // Replacing the member releases its own reference only; a step that still holds the former
    // group keeps it alive.
    kept = XiMake<XiDbRowGroupImp>(from);
    return kept;
}

bool XiDbViewImp::NextFromList(const XiDbRowGroup& key, XiDbRowGroup& out) {
    // LocateEntry leaves the list standing on the key's entry, and the Next below counts on that
    // position. An empty key or a key that is not found ends the walk.
    if (!records_ || key.IsEmpty() || !LocateEntry(*key, kLocateExact, XiDbRowGroup()))
        return false;
    XiDbRowGroup entry;
    int32_t state = records_->Next(entry);
    if (state == XiDbLoadedRecordList::kLoaded)
        return CopyEntryOut(entry, out);
    // The entry that follows is pending and is not handed out. Going back one undoes the step, so
    // the list stands on the key's entry again.
    if (state != 0)
        records_->Prev(entry);
    if (fetch_.fetchComplete_)
        return false;
    // The range reads into the view's own group, which may be the key:
    // the key's entry is kept apart to stand on it again after each read.
    const XiDbRowGroup keyEntry = KeptCopy(keptEntryKey_, *MakeEntry(*key));
    const XiDbRowGroup scratch = KeptCopy(keptScratch_, *GetRowGroup());
    for (;;) {
        // At the end of the range the list is closed and asked once more, since settling the tail
        // may change what follows the key.
        if (!ReadOne(*scratch)) {
            fetch_.fetchComplete_ = true;
            records_->SettleTail();
            state = records_->Next(entry);
            return state == XiDbLoadedRecordList::kLoaded && CopyEntryOut(entry, out);
        }
        const int32_t before = records_->GetCount();
        records_->Insert(MakeEntry(*scratch), XiDbLoadedRecordList::kLoaded);
        // An unchanged count means that the insertion added no entry, so there is nothing new to
        // look at after the key and the next record is read.
        if (records_->GetCount() == before)
            continue;
        // The limit is applied before the key is searched again, because trimming moves the list's
        // position too and may remove the key's entry. It also sets the complete flag, which ends
        // the loop further down.
        ApplyRecordLimit();
        // The insertion moved the cursor; stand on the key again.
        if (records_->Find(keyEntry, XiDbRowGroup()) == 0)
            return false;
        // With entries 10 and 20, key 20 and a newly read 30, the search returns to 20 and this
        // step gives 30. If nothing loaded follows yet, the loop reads on.
        state = records_->Next(entry);
        if (state == XiDbLoadedRecordList::kLoaded)
            return CopyEntryOut(entry, out);
        if (state != 0)
            records_->Prev(entry);
        if (fetch_.fetchComplete_)
            return false;
    }
}

bool XiDbViewImp::Prev(const XiDbRowGroup& key, XiDbRowGroup& out) {
    // A suspended view may read through its range without keeping records, so it offers no way
    // back.
    if (settings_.updatesSuspended_)
        return false;
    const XiDbRowGroup own = StepKey(key, out);
    EnsureOpen();
    if (range_.IsEmpty() || key.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        if (range_->StandsOn(*own->GetFirstRow()) || range_->FindRecord(*own->GetFirstRow(), *out))
            return range_->MovePrevious(*out);
        if (!range_->Seek(*own->GetFirstRow(), *out))
            return false;
        // This mirrors Next: -1 means that the record found lies after the key. With records 10
        // and 30 and key 20, landing on 30 requires one move back to 10, while landing on 10 is
        // already the answer.
        if (range_->CompareKeys(*own, *out) != -1)
            return true;
        return range_->MovePrevious(*out);
    }
    if (!records_ || !LocateEntry(*own, kLocateExact, XiDbRowGroup()))
        return false;
    XiDbRowGroup entry;
    return records_->Prev(entry) == XiDbLoadedRecordList::kLoaded && CopyEntryOut(entry, out);
}

bool XiDbViewImp::Last(XiDbRowGroup& out) {
    if (settings_.updatesSuspended_)
        return false;
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        return range_->MoveLast(*out);
    }
    if (!records_)
        return false;
    // Which entry is last is known only once the whole range, or as much as the record limit
    // allows, is in the list.
    if (!fetch_.fetchComplete_)
        FetchAll();
    XiDbRowGroup entry;
    return records_->Last(entry) == XiDbLoadedRecordList::kLoaded && CopyEntryOut(entry, out);
}

bool XiDbViewImp::GetRecordAt(int32_t index, XiDbRowGroup& out) {
    if (settings_.updatesSuspended_ || index < 0)
        return false;
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        return range_->MoveTo(index, *out);
    }
    if (!records_)
        return false;
    // Records read out of the view's order would sit at other positions
    // than the ones asked for: such a view reads everything first.
    if (!fetch_.fetchComplete_ && NeedsFullRead())
        FetchAll();
    // For a plain view this is the view's own group and not a copy, so the reads below change its
    // current-record buffers.
    XiDbRowGroup own = GetRowGroup();
    // Positions count from 0, so index 5 needs six loaded entries: with three present, at least
    // three more records are read.
    while (index >= records_->LoadedCount() && range_.IsSet() && !fetch_.fetchComplete_) {
        if (!ReadOne(*own))
            break;
        records_->Insert(MakeEntry(*own), XiDbLoadedRecordList::kLoaded);
        // True means that the list went over the limit and was cut back; further records would
        // only be cut off again.
        if (ApplyRecordLimit())
            break;
    }
    XiDbRowGroup entry;
    if (records_->GetAt(index, entry) == 0)
        return false;
    return CopyEntryOut(entry, out);
}

int32_t XiDbViewImp::IndexOf(const XiDbRowGroup& key) {
    if (settings_.updatesSuspended_ || key.IsEmpty())
        return -1;
    EnsureOpen();
    if (range_.IsEmpty())
        return -1;
    if (fetch_.scrollable_) {
        // The search fills the group it is given, so a separate copy keeps the view's current
        // record from being its target.
        XiDbRowGroup scratch = XiMake<XiDbRowGroupImp>(*GetRowGroup());
        return range_->FindRecord(*key->GetFirstRow(), *scratch) ? range_->GetPosition() : -1;
    }
    if (!records_ || !LocateEntry(*key, kLocateExact, XiDbRowGroup()))
        return -1;
    return records_->CurrentIndex();
}

int32_t XiDbViewImp::GetRecordCount() {
    EnsureOpen();
    if (fetch_.readThrough_) {
        // A count of -1 means that the range cannot tell. With no list to count instead, the
        // answer is 0.
        const int32_t count = range_.IsSet() ? range_->GetRecordCount(true) : -1;
        return count == -1 ? 0 : count;
    }
    if (fetch_.scrollable_ && range_.IsSet()) {
        const int32_t count = range_->GetRecordCount(false);
        return count + (records_ ? records_->PendingCount() : 0);
    }
    if (!records_)
        return 0;
    if (!fetch_.fetchComplete_) {
        int32_t count = -1;
        if (range_.IsSet()) {
            if (!StartFetch())
                return 0;
            count = range_->GetRecordCount(true);
        }
        // The range's own count saves reading the records. With a limit of 100, a range count of
        // 250 and 2 pending, the sum 252 is capped to 100; a limit of 0 leaves it uncapped.
        if (count != -1) {
            count += records_->PendingCount();
            return settings_.recordLimit_ > 0 && count > settings_.recordLimit_ ? settings_.recordLimit_
                                                                                : count;
        }
        // The range could not give a count, so the records are read and the loaded ones counted.
        FetchAll();
    }
    return records_->LoadedCount();
}

bool XiDbViewImp::FindRecord(const XiDbRowGroup& key, XiDbRowGroup& out) {
    if (settings_.updatesSuspended_ || key.IsEmpty())
        return false;
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        return range_->FindRecord(*key->GetFirstRow(), *out);
    }
    // A view that reads through has no entries to search, so it finds nothing.
    if (fetch_.readThrough_ || !records_ || !LocateEntry(*key, kLocateExact, XiDbRowGroup()))
        return false;
    XiDbRowGroup entry;
    return records_->Current(entry) != 0 && CopyEntryOut(entry, out);
}

bool XiDbViewImp::Seek(const XiDbRowGroup& key, XiDbRowGroup& out) {
    if (settings_.updatesSuspended_ || key.IsEmpty())
        return false;
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (fetch_.scrollable_) {
        EnsureTarget(out, *this);
        return range_->Seek(*key->GetFirstRow(), *out);
    }
    if (!records_)
        return false;
    if (!LocateEntry(*key, kLocateNearest, XiDbRowGroup()))
        return false;
    // Stand on the entry equal to the key, else on the one after its place.
    const XiDbRowGroup probe = XiMake<XiDbRowGroupImp>(*MakeEntry(*key));
    XiDbRowGroup entry;
    int32_t state = records_->Find(probe, XiDbRowGroup());
    if (state != 0) {
        // The key's entry exists but is pending: the seek fails rather than move on to a
        // neighbour.
        if (IsPending(state))
            return false;
        records_->Current(entry);
    } else {
        // After a failed search the list stands before the key's place.
        XiDbRowGroup before;
        // If Prev reports the entry at index 1, the entry after the key's place is at index 2. If
        // nothing comes before, the key sorts ahead of all entries and index 0 is taken.
        const int32_t following = records_->Prev(before) != 0 ? records_->CurrentIndex() + 1 : 0;
        state = records_->GetAt(following, entry);
    }
    // No entry lies at or after the key. The answer is still true, with every column of the target
    // reset, so a caller cannot take true alone to mean that a record was found.
    if (state == 0) {
        EnsureTarget(out, *this);
        for (int32_t i = 0; i < out->GetAccessRowCount(); ++i)
            if (out->AccessRowAt(i)->GetRow().IsSet())
                out->AccessRowAt(i)->GetRow()->ResetColumns();
        return true;
    }
    return CopyEntryOut(entry, out);
}

int32_t XiDbViewImp::CompareRecords(const XiDbRowGroup& a, const XiDbRowGroup& b) {
    if (settings_.updatesSuspended_ || a.IsEmpty() || b.IsEmpty())
        return 2;
    EnsureOpen();
    if (fetch_.scrollable_)
        return range_.IsSet() ? range_->CompareKeys(*a, *b) : 2;
    if (!records_)
        return 2;
    if (settings_.storageMode_ == 2 && resultRow_.IsEmpty())
        return records_->Compare(*a, *b);
    // MakeEntry fills one shared template. The first entry must be copied out before the second
    // call, or both sides of the comparison would hold the values of b.
    XiDbRowGroup first = XiMake<XiDbRowGroupImp>(*MakeEntry(*a));
    return records_->Compare(*first, *MakeEntry(*b));
}

bool XiDbViewImp::SetRecordLimit(int32_t limit) {
    // The limit itself may have marked the list complete. Lifting it clears the mark, so that
    // later calls read on from the range.
    if (limit == 0 && settings_.recordLimit_ != 0)
        fetch_.fetchComplete_ = false;
    settings_.recordLimit_ = limit;
    return ApplyRecordLimit();
}

bool XiDbViewImp::ApplyRecordLimit() {
    if (settings_.recordLimit_ == 0 || !records_ || records_->LoadedCount() <= settings_.recordLimit_)
        return false;
    const int32_t remembered = records_->CurrentIndex();
    // Marking the list complete makes the reading loops stop, although the range may still have
    // records.
    fetch_.fetchComplete_ = true;
    XiDbRowGroup entry;
    // With a limit of 3, index 3 is the first entry too many. Removal closes the gap, so the same
    // index is asked for again until the count fits.
    if (records_->GetAt(settings_.recordLimit_, entry) == XiDbLoadedRecordList::kLoaded)
        while (records_->GetCount() > settings_.recordLimit_ &&
               records_->GetAt(settings_.recordLimit_, entry) != 0)
            records_->RemoveCurrent();
    // The trimming moved the list's position, so it is put back by index. Nothing is restored when
    // the list stood on no entry.
    if (remembered >= 0)
        records_->GetAt(remembered, entry);
    return true;
}

void XiDbViewImp::SetUpdatesSuspended(bool flag) {
    settings_.updatesSuspended_ = flag;
    // Reading through kept no records, so the list could not answer once updates resume. Dropping
    // the range makes the next read open it again in the mode that then applies.
    if (fetch_.readThrough_ && !flag && !fetch_.scrollable_) {
        fetch_.readThrough_ = false;
        Invalidate();
    }
}
