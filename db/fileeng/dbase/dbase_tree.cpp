// The index trees: a height-balanced search tree with subtree sizes, keyed by
// the record's key values and then its offset.

#include <algorithm>
#include <cassert>

#include "db/fileeng/dbase/dbase_file.h"

// --- keys ------------------------------------------------------------------------

bool XiDbDBaseIndex::KeyOf(const uint8_t* bytes, XiDbDBaseKey& out) const {
    out.clear();
    if (!bytes)
        return false;
    XiValue raw;
    for (int32_t i = 0; i < definition_->GetPartCount(); ++i) {
        const XiDbIndexFieldImp& part = *definition_->PartAt(i);
        file_->ReadFieldAt(raw, file_->DescriptorOfField(part.GetFieldPosition()), bytes);
        XiValue typed(part.GetField()->GetValueType());
        (void)typed->AssignFrom(raw);
        out.push_back(typed);
    }
    return true;
}

bool XiDbDBaseIndex::ReadKey(int32_t offset, XiDbDBaseKey& out) const {
    // A record that cannot be read arrives as null bytes, which KeyOf turns into false.
    return KeyOf(file_->ReadRecord(offset), out);
}

// Only the leading parts present on both sides count, so a search value for the first part alone
// equals every key that begins with it.
int32_t XiDbDBaseIndex::Compare(const XiDbDBaseKey& values, const XiValue* key, size_t count) const {
    const size_t n = std::min(values.size(), count);
    for (size_t i = 0; i < n; ++i) {
        int32_t c = values[i]->Compare(key[i], kXiNullsFirst);
        // A part that is equal or not comparable decides nothing and leaves the decision to the
        // next one. This test must come before the sign is used, or the not comparable code would
        // be read as an order.
        if (c == kXiNotComparable || c == 0)
            continue;
        // On a descending part 5 against 3 gives 1, turned into -1, so 5 sorts before 3.
        if (definition_->PartAt(static_cast<int32_t>(i))->IsDescending())
            c = -c;
        return c < 0 ? -1 : 1;
    }
    return 0;
}

// --- shape -------------------------------------------------------------------------

void XiDbDBaseTree::Update(int32_t n) {
    // Both children must be up to date already, since height and size come from them alone. A
    // missing child has height -1 and size 0, which gives a leaf height 0 and size 1.
    assert(n >= 0 && n < static_cast<int32_t>(nodes_.size()));
    Node& node = nodes_[n];
    node.height = static_cast<int16_t>(1 + std::max(Height(node.lower), Height(node.higher)));
    node.size = 1 + Size(node.lower) + Size(node.higher);
}

// Changes only the link downwards; the caller sets the parent link of the node put in.
void XiDbDBaseTree::Replace(int32_t parent, int32_t from, int32_t to) {
    assert(parent < 0 || nodes_[parent].lower == from || nodes_[parent].higher == from);
    if (parent < 0)
        root_ = to;
    else if (nodes_[parent].lower == from)
        nodes_[parent].lower = to;
    else
        nodes_[parent].higher = to;
}

// Lifts a child over its parent without changing the order of the nodes. The child's inner subtree
// lies between the two and changes sides: with 30 above 20 and 25 as the higher child of 20, 20
// comes out on top, 30 becomes its higher child and 25 the lower child of 30.
int32_t XiDbDBaseTree::RotateUp(int32_t child) {
    const int32_t parent = nodes_[child].parent;
    assert(parent >= 0); // a root has no node above it to change places with
    const int32_t grand = nodes_[parent].parent;
    if (nodes_[parent].lower == child) {
        nodes_[parent].lower = nodes_[child].higher;
        if (nodes_[child].higher >= 0)
            nodes_[nodes_[child].higher].parent = parent;
        nodes_[child].higher = parent;
    } else {
        nodes_[parent].higher = nodes_[child].lower;
        if (nodes_[child].lower >= 0)
            nodes_[nodes_[child].lower].parent = parent;
        nodes_[child].lower = parent;
    }
    nodes_[parent].parent = child;
    nodes_[child].parent = grand;
    Replace(grand, parent, child);
    // The former parent now hangs below the child, so it has to be updated first.
    Update(parent);
    Update(child);
    return child;
}

// Expects children whose own subtrees are balanced and returns the node now on top of the subtree,
// from which Retrace climbs on.
int32_t XiDbDBaseTree::Rebalance(int32_t n) {
    const int32_t balance = Height(nodes_[n].lower) - Height(nodes_[n].higher);
    if (balance > 1) {
        const int32_t lower = nodes_[n].lower;
        // An inner grandchild that is the taller one needs two rotations. For 30 with lower child
        // 10 and its higher child 20, lifting 10 alone would leave 10 above 30 above 20, just as
        // deep. Lifting 20 over 10 first, then over 30, puts 20 on top of both.
        if (Height(nodes_[lower].lower) < Height(nodes_[lower].higher))
            (void)RotateUp(nodes_[lower].higher);
        return RotateUp(nodes_[n].lower);
    }
    if (balance < -1) {
        const int32_t higher = nodes_[n].higher;
        if (Height(nodes_[higher].higher) < Height(nodes_[higher].lower))
            (void)RotateUp(nodes_[higher].lower);
        return RotateUp(nodes_[n].higher);
    }
    return n;
}

// Climbs to the root without stopping early: even where the heights no longer change, the size of
// every ancestor does, and positions are computed from the sizes. A start of -1 does nothing.
void XiDbDBaseTree::Retrace(int32_t n) {
    while (n >= 0) {
        Update(n);
        n = nodes_[Rebalance(n)].parent;
    }
}

// May grow nodes_ and so move the nodes; references into the array must not be held across this
// call, only indexes.
int32_t XiDbDBaseTree::NewNode(int32_t offset, const XiDbDBaseKey& key) {
    int32_t n;
    if (!free_.empty()) {
        n = free_.back();
        free_.pop_back();
        nodes_[n] = Node();
    } else {
        n = static_cast<int32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    nodes_[n].offset = offset;
    // A multi-part index leaves the key empty, which makes CompareWithNode read the record
    // instead.
    if (index_->IsSingleField() && !key.empty())
        nodes_[n].key = key[0];
    return n;
}

// --- lookups ------------------------------------------------------------------------

int32_t XiDbDBaseTree::CompareWithNode(const XiDbDBaseKey& values, int32_t n) {
    if (values.empty())
        return 0;
    Node& node = nodes_[n];
    // Nodes from Import carry no key; in a one-field index the first comparison reads it and keeps
    // it for later ones.
    if (node.key.IsEmpty()) {
        XiDbDBaseKey key;
        if (!index_->ReadKey(node.offset, key))
            return 0;
        if (!index_->IsSingleField())
            return index_->Compare(values, key);
        node.key = key[0];
    }
    // The tree compares on every step of every lookup: no list for the one
    // value.
    return index_->Compare(values, &node.key, 1);
}

// The key must be the one the record was filed under. The offset settles the way among equal keys,
// so a single walk down is enough.
int32_t XiDbDBaseTree::Locate(const XiDbDBaseKey& key, int32_t offset) {
    int32_t n = root_;
    while (n >= 0) {
        const int32_t c = CompareRecord(key, offset, n);
        if (c == 0)
            return n;
        n = c < 0 ? nodes_[n].lower : nodes_[n].higher;
    }
    return -1;
}

bool XiDbDBaseTree::Find(int32_t offset) {
    XiDbDBaseKey key;
    return index_->ReadKey(offset, key) && Locate(key, offset) >= 0;
}

// With 3 nodes in the root's lower subtree, position 3 is the root itself and position 5 becomes
// position 1 of the higher subtree (5 - 4). A position out of range runs off the tree and gives
// -1.
int32_t XiDbDBaseTree::RecordAt(int32_t position) const {
    int32_t n = root_;
    while (n >= 0) {
        const int32_t lower = Size(nodes_[n].lower);
        if (position == lower)
            return nodes_[n].offset;
        if (position < lower) {
            n = nodes_[n].lower;
        } else {
            position -= lower + 1;
            n = nodes_[n].higher;
        }
    }
    return -1;
}

// Counts the keys below the values, or not above them with orEqual, in one walk down. Whenever a
// node counts, its whole lower subtree counts with it. For keys 10, 20, 20, 30 and the value 20
// the results are 1 and 3, and those are also the bounds of the equal run.
int32_t XiDbDBaseTree::CountBelow(const XiDbDBaseKey& values, bool orEqual) {
    int32_t count = 0;
    int32_t n = root_;
    while (n >= 0) {
        const int32_t c = CompareWithNode(values, n);
        if (c > 0 || (orEqual && c == 0)) {
            count += Size(nodes_[n].lower) + 1;
            n = nodes_[n].higher;
        } else {
            n = nodes_[n].lower;
        }
    }
    return count;
}

int32_t XiDbDBaseTree::Highest() const noexcept {
    int32_t n = root_;
    while (n >= 0 && nodes_[n].higher >= 0)
        n = nodes_[n].higher;
    return n;
}

int32_t XiDbDBaseTree::CompareRecord(const XiDbDBaseKey& key, int32_t offset, int32_t n) {
    const int32_t c = CompareWithNode(key, n);
    if (c != 0)
        return c;
    // The offset makes the order total: two records with the same key never compare as 0.
    return offset < nodes_[n].offset ? -1 : offset > nodes_[n].offset ? 1 : 0;
}

bool XiDbDBaseTree::HoldsKey(const XiDbDBaseKey& values) {
    // Appends mostly bring keys above every other: one comparison with the
    // highest node answers for them.
    const int32_t highest = Highest();
    if (highest >= 0 && CompareWithNode(values, highest) > 0)
        return false;
    for (int32_t n = root_; n >= 0;) {
        const int32_t c = CompareWithNode(values, n);
        if (c == 0)
            return true;
        n = c < 0 ? nodes_[n].lower : nodes_[n].higher;
    }
    return false;
}

int32_t XiDbDBaseTree::Search(const XiDbDBaseKey& values, int32_t mode, int32_t side) {
    if (count_ == 0)
        return -1;
    switch (mode) {
    case kDBaseExact: {
        // Most exact searches look for a key that is not there (an insertion
        // checking its key): one walk down answers that.
        if (!HoldsKey(values))
            return -1;
        const int32_t below = CountBelow(values, false);
        const int32_t notAbove = CountBelow(values, true);
        if (below == notAbove)
            return -1;
        // With keys 10, 20, 20, 30 and the value 20, below is 1 and notAbove is 3: side 0 gives
        // position 1, side 1 position 2.
        return side == 0 ? below : notAbove - 1;
    }
    case kDBaseStartInclusive: {
        const int32_t below = CountBelow(values, false);
        // A count equal to count_ means every key is below the values, so there is no position to
        // start from.
        return below < count_ ? below : -1;
    }
    case kDBaseStartExclusive: {
        const int32_t notAbove = CountBelow(values, true);
        return notAbove < count_ ? notAbove : -1;
    }
    case kDBaseEndInclusive:
        // A count turns into the last counted position by taking one off; when nothing counts this
        // gives -1 by itself.
        return CountBelow(values, true) - 1;
    case kDBaseEndExclusive:
        return CountBelow(values, false) - 1;
    default:
        return -1;
    }
}

// --- changes -------------------------------------------------------------------------

bool XiDbDBaseTree::Insert(int32_t offset, const uint8_t* bytes) {
    XiDbDBaseKey key;
    const bool read = bytes ? index_->KeyOf(bytes, key) : index_->ReadKey(offset, key);
    if (!read) {
        error_ = kDBaseTreeNotFound;
        return false;
    }
    int32_t parent = -1;
    int32_t c = 0;
    // A record above every other (an append with an ascending key, or an
    // equal key at a higher offset) takes the place a walk down the higher
    // side would find: below the highest node, found with one comparison.
    const int32_t highest = Highest();
    // The offset takes part here, so an equal key at a lower offset than the highest node goes
    // through the full walk.
    if (highest >= 0 && CompareRecord(key, offset, highest) > 0) {
        parent = highest;
        c = 1;
    } else {
        for (int32_t n = root_; n >= 0; n = c < 0 ? nodes_[n].lower : nodes_[n].higher) {
            c = CompareRecord(key, offset, n);
            if (c == 0) {
                error_ = kDBaseTreePresent;
                return false;
            }
            // When the walk ends, parent is the last node met and c tells on which side of it the
            // new node belongs. In an empty tree parent stays -1 and the node becomes the root.
            parent = n;
        }
    }
    const int32_t n = NewNode(offset, key);
    nodes_[n].parent = parent;
    if (parent < 0)
        root_ = n;
    else if (c < 0)
        nodes_[parent].lower = n;
    else
        nodes_[parent].higher = n;
    // The new node already has a leaf's height and size, so the climb begins at its parent.
    Retrace(parent);
    ++count_;
    error_ = kDBaseTreeOk;
    return true;
}

// The walk follows the key as the record reads now, so a record has to be taken out before its key
// fields change; with another key the walk would lead elsewhere.
bool XiDbDBaseTree::Remove(int32_t offset) {
    XiDbDBaseKey key;
    int32_t z = index_->ReadKey(offset, key) ? Locate(key, offset) : -1;
    if (z < 0) {
        error_ = kDBaseTreeNotFound;
        return false;
    }
    if (nodes_[z].lower >= 0 && nodes_[z].higher >= 0) {
        // The next node in order takes the record; its own place, which has
        // no lower child, is the one taken out.
        int32_t y = nodes_[z].higher;
        while (nodes_[y].lower >= 0)
            y = nodes_[y].lower;
        // Offset and key move together, since a kept key must belong to the record of its node.
        // The links and the size of the slot describe its place in the tree and stay.
        std::swap(nodes_[z].offset, nodes_[y].offset);
        std::swap(nodes_[z].key, nodes_[y].key);
        z = y;
    }
    // At most one child is left at this point, so it can simply move up into the place of z.
    const int32_t child = nodes_[z].lower >= 0 ? nodes_[z].lower : nodes_[z].higher;
    // Read after z may have become y: the climb must begin where a node really went missing, and
    // from there it also passes the node that took over the record.
    const int32_t parent = nodes_[z].parent;
    Replace(parent, z, child);
    if (child >= 0)
        nodes_[child].parent = parent;
    // Resetting the slot also lets go of its key value while it waits in free_.
    nodes_[z] = Node();
    free_.push_back(z);
    Retrace(parent);
    assert(count_ > 0);
    --count_;
    error_ = kDBaseTreeOk;
    return true;
}

// --- stored form ----------------------------------------------------------------------

void XiDbDBaseTree::Export(std::vector<XiDbDBaseStoredNode>& out) const {
    out.clear();
    out.reserve(static_cast<size_t>(count_));
    // (node, number of nodes in order before its subtree)
    std::vector<std::pair<int32_t, int32_t>> stack;
    if (root_ >= 0)
        stack.emplace_back(root_, 0);
    while (!stack.empty()) {
        const auto [n, base] = stack.back();
        stack.pop_back();
        const Node& node = nodes_[n];
        // A node's position is the number of nodes before its subtree plus the size of its lower
        // subtree. With base 4 and 2 lower nodes it is 6, and the higher subtree starts at base 7.
        const int32_t position = base + Size(node.lower);
        out.push_back({node.height, position, node.offset});
        // The higher child is pushed first so that the lower one comes off the stack first, as
        // pre-order requires.
        if (node.higher >= 0)
            stack.emplace_back(node.higher, position + 1);
        if (node.lower >= 0)
            stack.emplace_back(node.lower, base);
    }
    // Every node in use hangs below the root: Import relies on it when it
    // compares the export with what it read.
    assert(static_cast<int32_t>(out.size()) == count_);
}

bool XiDbDBaseTree::Import(const std::vector<XiDbDBaseStoredNode>& stored) {
    const int32_t n = static_cast<int32_t>(stored.size());
    nodes_.assign(stored.size(), Node());
    // Old free slots must go along with the old nodes, or NewNode would hand out indexes that are
    // in use or past the end.
    free_.clear();
    root_ = n > 0 ? 0 : -1;
    count_ = n;
    std::vector<uint8_t> seen(stored.size(), 0);
    std::vector<int32_t> stack;
    bool fits = true;
    for (int32_t i = 0; i < n && fits; ++i) {
        const int32_t position = stored[i].position;
        // n positions, each within 0 to n - 1 and none twice, cover the whole range exactly once.
        fits = position >= 0 && position < n && !seen[position];
        if (!fits)
            break;
        seen[position] = 1;
        nodes_[i].offset = stored[i].offset;
        // The stack holds the nodes that may still get a higher child, with positions falling
        // towards its top. For 3, 1, 0, 2, 4: 1 goes below 3 and 0 below 1; 2 pops 0 and 1 and
        // becomes the higher child of 1; 4 pops 2 and 3 and becomes the higher child of 3.
        if (i > 0 && position < stored[stack.back()].position) {
            nodes_[stack.back()].lower = i;
            nodes_[i].parent = stack.back();
        } else if (i > 0) {
            int32_t last = -1;
            // At least one node is popped here, because the position is neither lower than the
            // top's nor equal to it; last is therefore a valid node.
            while (!stack.empty() && position > stored[stack.back()].position) {
                last = stack.back();
                stack.pop_back();
            }
            nodes_[last].higher = i;
            nodes_[i].parent = last;
        }
        stack.push_back(i);
    }
    // Children follow their parents in pre-order: sizes and heights bottom up.
    for (int32_t i = n - 1; i >= 0 && fits; --i)
        Update(i);
    std::vector<XiDbDBaseStoredNode> check;
    if (fits)
        Export(check);
    // Unique positions alone do not prove a pre-order. The input 1, 2, 0 links 0 below 2, which
    // leaves the root without a lower child; its exported position is 0 instead of 1 and the input
    // is refused.
    for (int32_t i = 0; i < n && fits; ++i)
        fits = check[i].position == stored[i].position;
    if (fits)
        return true;
    nodes_.clear();
    root_ = -1;
    count_ = 0;
    return false;
}
