#pragma once

// Whether the self-drawn tree's rows must be rebuilt before their next use,
// and how: every database node counting its instances in full, or only the
// nodes whose counts did not follow the changes since. Both start set; the
// tree clears them when it rebuilds. Held by value by the tree; the nodes
// read it, and ask for a full count, while they count.
class XiCvTreeV2RowState {
public:
    bool IsDirty() const noexcept { return dirty_; }
    // During a rebuild: whether every node counts in full.
    bool RecountsAll() const noexcept { return recountAll_; }
    // The next rebuild counts in full, whatever the nodes followed; the
    // dirty state stays as it is.
    void RequireFullCount() noexcept { recountAll_ = true; }

private:
    friend class XiCvTreeV2Imp; // marks the rows dirty and rebuilds them

    bool dirty_ = true;
    bool recountAll_ = true;
};
