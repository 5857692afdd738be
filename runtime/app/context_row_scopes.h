#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "db/core/client.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "script/model/action.h"

// One row scope of a context: the current rows of a form, a record
// iteration, an argument block and the like, with the view they come from.
// Owned by its context's list.
struct XiCvScopeEntry {
    XiDbRowGroup rowGroup;   // the scope's current rows; never empty in the row-scope list
    XiDbView view;           // the view the rows come from; may be empty
    uint8_t calculated = 0;  // 1 for a calculated-view scope
    XiDbClient viewClient;   // the client this scope registered on its view; may be empty
    XiResAction listener;    // runs when the modified state of the rows changes; may be empty
    uint8_t wasModified = 0; // the modified state last reported to the listener
};

// The scopes of a context: its row scopes, oldest first, each with rows,
// and the scopes that hold only a view. Owned by the context, reached
// through XiCvContextImp::RowScopes(); only the context pushes and pops
// them, and it destroys them when it goes. GUI thread only.
class XiCvRowScopes {
public:
    XiCvRowScopes() = default;
    XiCvRowScopes(const XiCvRowScopes&) = delete;
    XiCvRowScopes& operator=(const XiCvRowScopes&) = delete;
    ~XiCvRowScopes() { DestroyAll(); }

    int32_t GetCount() const noexcept { return rows_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiCvScopeEntry* At(int32_t index) const noexcept {
        assert(index >= 0 && index < rows_.GetCount());
        auto* entry = static_cast<XiCvScopeEntry*>(rows_.At(index));
        assert(entry->rowGroup.IsSet()); // a row scope always has rows
        return entry;
    }
    int32_t GetViewCount() const noexcept { return views_.GetCount(); }
    // REQUIRES: 0 <= index < GetViewCount().
    const XiCvScopeEntry* ViewAt(int32_t index) const noexcept {
        assert(index >= 0 && index < views_.GetCount());
        return static_cast<const XiCvScopeEntry*>(views_.At(index));
    }

private:
    friend class XiCvContextImp; // pushes, pops and destroys them

    // Each takes the entry, which the list owns from then on.
    void Append(XiCvScopeEntry* entry) {
        assert(entry->rowGroup.IsSet());
        rows_.Append(entry);
    }
    void AppendView(XiCvScopeEntry* entry) { views_.Append(entry); }
    // Takes the entry at the index out of the list; the caller deletes it.
    void RemoveAt(int32_t index) { rows_.RemoveAt(index); }
    void DestroyAll() {
        Destroy(rows_);
        Destroy(views_);
    }
    static void Destroy(XiPtrArray& list) {
        for (int32_t i = 0; i < list.GetCount(); ++i)
            delete static_cast<XiCvScopeEntry*>(list.At(i));
        list.RemoveAll();
    }

    XiPtrArray rows_{10};  // owned XiCvScopeEntry, oldest first
    XiPtrArray views_{10}; // owned XiCvScopeEntry holding only a view
};
