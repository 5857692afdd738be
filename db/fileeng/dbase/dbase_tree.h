#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/string.h"
#include "core/values/value.h"
#include "db/core/key.h"

class XiDbDBaseFile;
class XiDbDBaseIndex;

// The key values of a record under an index, one per index part (or fewer:
// a search may give only the leading parts).
using XiDbDBaseKey = std::vector<XiValue>;

// Search modes of XiDbDBaseTree::Search.
enum XiDbDBaseSearchMode : int32_t {
    kDBaseEndExclusive = 0,   // the highest position whose key is below the values
    kDBaseEndInclusive = 1,   // the highest position whose key is not above them
    kDBaseExact = 2,          // side 0 the lowest, side 1 the highest equal position
    kDBaseStartInclusive = 3, // the lowest position whose key is not below them
    kDBaseStartExclusive = 4, // the lowest position whose key is above them
};

// Last errors of a tree.
enum XiDbDBaseTreeError : int32_t {
    kDBaseTreeOk = 0,
    kDBaseTreePresent = 1,  // the record is in the tree already
    kDBaseTreeNotFound = 2, // no node holds the record
};

// One node as the index file stores it: pre-order, 10 bytes each.
struct XiDbDBaseStoredNode {
    int16_t height;
    int32_t position;
    int32_t offset;
};

// The in-memory index of one table index over the table file: a
// height-balanced binary search tree with one node per record, ordered by
// the record's key values and, among equal keys, by record offset, so every
// record is held and the order is total. Each node knows the size of its
// subtree, so a position (rank in key order) is found and kept without
// renumbering.
//
// Nodes live in one array and refer to each other by index; the tree owns
// them. Comparisons read the records through the owning index (and so
// through the file's record cache); a node made by insertion into an index
// of one field keeps that field's value, so comparing with it reads nothing.
class XiDbDBaseTree {
public:
    explicit XiDbDBaseTree(XiDbDBaseIndex& index) : index_(&index) {}

    XiDbDBaseTree(const XiDbDBaseTree&) = delete;
    XiDbDBaseTree& operator=(const XiDbDBaseTree&) = delete;

    int32_t GetNodeCount() const noexcept { return count_; }
    int32_t GetLastError() const noexcept { return error_; }

    // Adds the record at the offset, its key taken from the bytes when given,
    // else read from the file; false when it is held already (error 1) or
    // cannot be read (error 2).
    [[nodiscard]] bool Insert(int32_t offset, const uint8_t* bytes = nullptr);
    // Takes the record's node out; its key is read from the record as it now
    // stands. False (error 2) when no node holds the record.
    [[nodiscard]] bool Remove(int32_t offset);
    // True when a node holds the record.
    bool Find(int32_t offset);
    // The record offset at the position, or -1.
    int32_t RecordAt(int32_t position) const;
    // The position the mode asks for (XiDbDBaseSearchMode), or -1. The values
    // may be fewer than the index parts; only those parts compare.
    int32_t Search(const XiDbDBaseKey& values, int32_t mode, int32_t side);

    // The nodes in pre-order (a node, its lower subtree, its higher subtree)
    // with their positions and heights.
    void Export(std::vector<XiDbDBaseStoredNode>& out) const;
    // Replaces the tree by stored nodes. False, leaving the tree empty, when
    // they do not form a search tree over positions 0 .. n - 1 in pre-order.
    [[nodiscard]] bool Import(const std::vector<XiDbDBaseStoredNode>& nodes);

private:
    struct Node {
        int32_t lower = -1;
        int32_t higher = -1;
        int32_t parent = -1;
        int32_t size = 1;   // nodes in the subtree rooted here
        int32_t offset = 0; // byte offset of the record in the table file
        int16_t height = 0; // 0 for a node without children
        XiValue key;        // one-field indexes: the record's value; else empty
    };

    int32_t Height(int32_t n) const noexcept { return n < 0 ? -1 : nodes_[n].height; }
    int32_t Size(int32_t n) const noexcept { return n < 0 ? 0 : nodes_[n].size; }
    void Update(int32_t n);
    // Puts to in from's place below parent (parent < 0: as the root).
    // REQUIRES: from is a child of parent.
    void Replace(int32_t parent, int32_t from, int32_t to);
    // REQUIRES: child is not the root.
    int32_t RotateUp(int32_t child);
    int32_t Rebalance(int32_t n);
    void Retrace(int32_t n);
    int32_t NewNode(int32_t offset, const XiDbDBaseKey& key);
    // The node last in order, or -1 for an empty tree.
    int32_t Highest() const noexcept;
    // The record of that key and offset against the node, in tree order
    // (key, then offset): -1 below, 0 the node's own record, 1 above.
    int32_t CompareRecord(const XiDbDBaseKey& key, int32_t offset, int32_t n);
    // Some node's key equals the values over their parts.
    bool HoldsKey(const XiDbDBaseKey& values);
    // Compares the values with the node's key: -1 below, 0 equal, 1 above.
    int32_t CompareWithNode(const XiDbDBaseKey& values, int32_t n);
    // The node of the record with that key, or -1.
    int32_t Locate(const XiDbDBaseKey& key, int32_t offset);
    int32_t CountBelow(const XiDbDBaseKey& values, bool orEqual);

    XiDbDBaseIndex* index_;     // the owner; not counted
    std::vector<Node> nodes_;   // slots in use and free ones
    std::vector<int32_t> free_; // slots to reuse
    int32_t root_ = -1;
    int32_t count_ = 0;
    int32_t error_ = kDBaseTreeOk;
};

// One index of the table, built from the table file or loaded from the
// index file: the index definition, the file it belongs to (not owned) and
// the tree. Owned by the file's list of loaded indexes.
class XiDbDBaseIndex {
public:
    XiDbDBaseIndex(const XiDbIndex& definition, XiDbDBaseFile& file)
        : definition_(definition), file_(&file), name_(definition->GetName()), tree_(*this) {}

    XiDbDBaseIndex(const XiDbDBaseIndex&) = delete;
    XiDbDBaseIndex& operator=(const XiDbDBaseIndex&) = delete;

    const XiString& GetName() const noexcept { return name_; }
    const XiDbIndexImp& GetDefinition() const noexcept { return *definition_; }
    XiDbDBaseTree& GetTree() noexcept { return tree_; }
    // The record's key values, one per part, each of its field's type; false
    // when the record cannot be read.
    bool ReadKey(int32_t offset, XiDbDBaseKey& out) const;
    // The key values of the record bytes; false without bytes.
    bool KeyOf(const uint8_t* bytes, XiDbDBaseKey& out) const;
    // The values against a key (the values may be fewer): -1 below, 0 equal
    // over the compared parts, 1 above, each part in its own direction;
    // nulls equal each other and sort before any value.
    int32_t Compare(const XiDbDBaseKey& values, const XiDbDBaseKey& key) const {
        return Compare(values, key.data(), key.size());
    }
    // The same against a key of count parts held elsewhere (a tree node
    // keeps a single-field key's one value), without a list made for it.
    int32_t Compare(const XiDbDBaseKey& values, const XiValue* key, size_t count) const;
    bool IsSingleField() const noexcept { return definition_->GetPartCount() == 1; }

private:
    XiDbIndex definition_;
    XiDbDBaseFile* file_; // not counted; outlives the index
    XiString name_;
    XiDbDBaseTree tree_;
};
