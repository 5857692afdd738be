#pragma once

#include <cstdint>
#include <vector>

#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/field.h"
#include "db/core/row_group.h"
#include "db/core/table.h"

// What the upgrade of a file database reads of a planned schema conversion:
// per stored table its name after the conversion, and the conversion item of
// the tables that need storage work. The plan of the database layer hands
// itself over in this form (a class deriving from XiDbKFS2ConversionImp, or
// one filled from it).

// Kinds of a table's conversion item.
enum XiDbKFS2ChangeKind : int32_t {
    kKfs2ChangeRestructure = 0, // records move into a record type of the new definition
    kKfs2ChangeDrop = 1,        // the table goes with its records
    kKfs2ChangeRename = 3,      // the records stay under the new name
};

// Kinds of a field item.
enum XiDbKFS2FieldChangeKind : int32_t {
    kKfs2FieldTakeOver = 0, // from the source field, or the expression
    kKfs2FieldNew = 2,      // the expression, or a new value of the type
    kKfs2FieldFrom = 3,     // from another (the source) field
};

struct XiDbKFS2FieldChange {
    int32_t kind = kKfs2FieldTakeOver;
    XiDbField source;  // a field of the old table; may be empty for kind 2
    XiDbField target;  // a field of the target table
    XiExpr expression; // over the old row's columns; may be empty
};

// The conversion item of one stored table.
class XiDbKFS2TableChangeImp : public XiImp {
    XI_TYPE_OWN(XiDbKFS2TableChangeImp)

public:
    int32_t kind = kKfs2ChangeRestructure;
    XiString tableName;   // the stored table's name
    XiDbTable target;     // the table of the new definition (rename, restructure)
    XiDbRowGroup oldRows; // first row: the old record while it is converted
    XiDbRowGroup newRows; // first row: the new record
    std::vector<XiDbKFS2FieldChange> fields;
};
using XiDbKFS2TableChange = XiHandle<XiDbKFS2TableChangeImp>;

// The plan: table names across the conversion and the items.
class XiDbKFS2ConversionImp : public XiImp {
    XI_TYPE_OWN(XiDbKFS2ConversionImp)

public:
    // A stored table's name after the conversion; its own name when no
    // rename is planned; empty when it is dropped.
    virtual void NewTableName(XiString& out, const XiString& oldName) const;
    // The stored name of a table of the new definition (the inverse).
    virtual void OldTableName(XiString& out, const XiString& newName) const;
    // The first item of the stored table (name, case ignored); null when none.
    virtual const XiDbKFS2TableChangeImp* FindTableChange(const XiString& oldName) const;

    // For plans filled by hand.
    void AddRename(const XiString& oldName, const XiString& newName);
    void AddChange(const XiDbKFS2TableChange& change) { changes_.push_back(change); }

private:
    std::vector<std::pair<XiString, XiString>> renames_; // old name, new name (empty: dropped)
    std::vector<XiDbKFS2TableChange> changes_;
};

// The progress display of an upgrade.
class XiDbKFS2ProgressImp : public XiImp {
    XI_TYPE_OWN(XiDbKFS2ProgressImp)

public:
    virtual void SetPosition(int32_t position) { (void)position; }
    virtual void Show(bool visible) { (void)visible; }
    virtual void SetRange(int32_t range) { (void)range; }
    virtual void ShowText(const XiString& text) { (void)text; }
    virtual bool IsCancelled() const { return false; }
};
