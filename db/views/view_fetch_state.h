#pragma once

class XiDbViewImp;

// How far a view has read its range and how it reads: whether the range
// has started and delivered its last record, whether it is navigated
// directly (scrollable) and whether a suspended view reads through it
// without keeping records. Set when the range opens and as it is read,
// reset when the view invalidates. Owned by the view, reached through
// XiDbViewImp::FetchState().
class XiDbViewFetchState {
public:
    XiDbViewFetchState() = default;
    XiDbViewFetchState(const XiDbViewFetchState&) = delete;
    XiDbViewFetchState& operator=(const XiDbViewFetchState&) = delete;

    bool IsFetchComplete() const noexcept { return fetchComplete_; }
    bool IsReadThrough() const noexcept { return readThrough_; }
    bool IsRangeStarted() const noexcept { return rangeStarted_; }
    bool IsScrollable() const noexcept { return scrollable_; }

private:
    friend class XiDbViewImp;
    friend class XiDbForeignKeyViewImp; // the related views read like their base
    friend class XiDbSetViewImp;

    bool fetchComplete_ = false;
    bool readThrough_ = false;
    bool rangeStarted_ = false;
    bool scrollable_ = false;
};
