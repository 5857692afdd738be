#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "runtime/windows/references.h"
#include "runtime/windows/sync_set.h"

class XiCvListImp;
class XiResourceImp;

// Keywords of a list synchronisation set's definition.
constexpr XiResKeywordId kXiKwSyncColumns = 3483;
constexpr XiResKeywordId kXiKwSyncRows = 3484;
// Its messages.
constexpr XiStringId kXiMsgSyncTooFewLists = 3219;
constexpr XiStringId kXiMsgSyncColumnCount = 3220;
constexpr XiStringId kXiMsgSyncMatrixKind = 3221;
constexpr XiStringId kXiMsgSyncOtherTable = 3271;
constexpr XiStringId kXiMsgSyncOtherOrder = 3272;
constexpr int32_t kXiErrSyncDefinition = 109;

// Two or more lists of a window kept alike: with column synchronisation
// they show the same columns in the same order, widths, visibility and
// horizontal scroll, and a user's change to one is repeated on the others;
// with row synchronisation their native definitions are linked in a ring
// before creation, so that the XI list layer keeps their rows in step.
//
// The set keeps a table of corresponding column ids, one row per list:
// entry [i][j] is the id of the j-th column of list i. A list left out of
// the table (its column count differs) has no row there and is passed over
// by the column events.
//
// States: read -> attached (lists resolved, ring linked) -> bound (table
// built, lists aligned) -> serving events; Resync rebuilds the table.
class XiCvSyncListSetImp : public XiCvSyncSetBase {
    XI_TYPE_KIND(XiCvSyncListSetImp, XiCvSyncSetBase)

public:
    // Reads the set's composite (3166 lists, 3483, 3484); fewer than two
    // lists report 3219 through the reader.
    explicit XiCvSyncListSetImp(XiResourceImp& reader);
    ~XiCvSyncListSetImp() override = default;

    void Attach(XiCvInterfaceImp& interface) override;
    void Bind(XiCvInterfaceImp& interface) override;
    int32_t GetListCount() const override { return static_cast<int32_t>(lists_.size()); }
    bool Contains(const XiControlImp& list) const override;
    void Resync(XiCvInterfaceImp& interface) override;

    bool OnColumnWidth(int32_t listId, int32_t columnId, int32_t width) override;
    bool OnColumnMoved(XiControlImp& list, const XiCvColumnMove& move) override;
    bool OnColumnRemoved(XiControlImp& list, int32_t position) override;
    bool OnColumnShown(XiControlImp& list, XiControlImp& column) override;
    bool OnHorizontalScroll(XiControlImp& list, int32_t position) override;

    bool SyncsColumns() const noexcept { return syncColumns_; }
    bool SyncsRows() const noexcept { return syncRows_; }
    // The id at [list][column]; 0 outside the table or for a list left out.
    int32_t IdAt(int32_t list, int32_t column) const;
    int32_t GetColumnCount() const noexcept { return columns_; }

private:
    XiCvListImp* ListAt(size_t index) const;
    // The position of the list among the set's lists; -1 when not there.
    int32_t IndexOfList(const XiControlImp& list) const;
    int32_t IndexOfListId(int32_t id) const;
    // The position of the id in the list's row; -1 when absent.
    int32_t ColumnOfId(int32_t list, int32_t id) const;
    void AllocateTable();
    void Report(int32_t code, const XiString& text) const;
    // The id of the child column at the position; 0 when none.
    static int32_t ChildIdAt(const XiControlImp& list, int32_t position);
    // Column synchronisation's part of Bind; false after a fault.
    bool BindColumns();
    void BindRows();
    void AlignColumn(XiCvListImp& list, int32_t j);
    // fn(list, its shown column for table column j) for every list of the
    // table but the one at except (-1: none is passed over); lists without
    // such a shown column are passed over.
    template <class Fn> void ForShownColumns(int32_t except, int32_t j, Fn&& fn) const;

    std::vector<std::unique_ptr<ObjectReference>> lists_; // in definition order
    std::vector<int32_t> idTable_;                        // lists x columns ids, zero-filled
    std::vector<uint8_t> inTable_;                        // per list: its row was built
    int32_t columns_ = 0;
    bool syncColumns_ = false;
    bool syncRows_ = false;
    XiError errorReference_;
};

// Installs the set's maker for the interfaces.
void RegisterListSyncSets();
