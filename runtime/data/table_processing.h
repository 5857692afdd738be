#pragma once

// The script processing that runs when rows of a table are written: complex
// processing before the change (an integrity rule of the table, which may
// change the row about to be written) and post-change processing after it.
// Both run their actions in a private context under the application's
// context, seeing the changed row and the old row under names of the
// definition's choosing and the kind of change in a ShortInt variable
// (0 insert, 1 update, 2 delete). Neither ever refuses a change.

#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/string.h"
#include "db/core/processing.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "script/model/action.h"

// The kinds of change the processing's kind variable receives.
enum XiCvChangeKind : int32_t { kXiCvChangeInsert = 0, kXiCvChangeUpdate = 1, kXiCvChangeDelete = 2 };

// What both kinds of processing hold: their switches, names, actions and
// what preparation makes of the names (context, variables, rows).
//
// States: read (names and actions only) and prepared; Prepare (the table's
// Bind) makes the context, variables and rows anew each time.
class XiCvProcessingParts {
public:
    // One property of both kinds; false for one that is not theirs.
    bool ReadProperty(XiResourceImp& reader, const XiResVariableContext& actionContext);
    // The context under the application's context, the variables, the rows
    // and the actions bound in it.
    void Prepare(XiDbTableImp& table, bool withFlag);
    // Sets the variables, copies the rows in and runs the actions; with
    // copyBack the given row takes what the actions assigned to its copy.
    void Run(int32_t kind, const XiDbRowImp* row, const XiDbRowImp* otherRow, bool copyBack);

    uint8_t onInsert = 0;
    uint8_t onUpdate = 0;
    uint8_t onDelete = 0;
    XiString rowName;
    XiString oldRowName;
    XiString kindName;
    XiString flagName;
    XiResAction actions; // may be empty
    XiDbRowGroup row;    // made by Prepare
    XiDbRowGroup oldRow; // made by Prepare
    XiHandle<XiVariableImp> kindVariable;
    XiHandle<XiVariableImp> flagVariable;
    XiCvContext context; // made by Prepare
};

// Complex processing: integrity rule 3931 of a table.
class XiCvComplexProcessingImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiCvComplexProcessingImp, XiDbIntegrityCheckImp)

public:
    // Reads the node (a composite); properties it does not know are reported.
    XiCvComplexProcessingImp(XiResourceImp& reader, XiDbTableImp& table);
    ~XiCvComplexProcessingImp() override;

    void Bind() override { parts_.Prepare(*table_, true); }
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    // Runs only when some update field list has all its fields changed
    // (always without lists).
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    bool BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) override;

    // Whether the change of old to new lets the processing run.
    bool UpdateAllowed(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) const;
    const XiCvProcessingParts& GetParts() const noexcept { return parts_; }
    int32_t GetFieldListCount() const noexcept { return fieldLists_.GetCount(); }

    // The creator of the integrity registry.
    static XiDbIntegrityCheckImp* Create(XiResourceImp& reader, const XiDbTable& table,
                                         const XiHandle<XiExprContextImp>& context);

private:
    void ReadFieldList(XiResourceImp& reader);

    XiDbTableImp* table_; // the table that holds the rule; not counted
    XiCvProcessingParts parts_;
    XiPtrArray fieldLists_{10}; // owned XiStringArray, in definition order
};

// Post-change processing of a table, from its definition's node 2222 or
// from one of the Application definition.
class XiCvPostChangeProcessingImp : public XiDbPostChangeProcessingImp {
    XI_TYPE_KIND(XiCvPostChangeProcessingImp, XiDbPostChangeProcessingImp)

public:
    // Reads the node; the actions are made with the context.
    XiCvPostChangeProcessingImp(XiResourceImp& reader, XiDbTableImp& table,
                                const XiResVariableContext& context);

    void Bind() override { parts_.Prepare(*table_, false); }
    bool AfterInsert(const XiDbRowImp& row) override;
    bool AfterUpdate(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    bool AfterDelete(const XiDbRowImp& row) override;

    const XiCvProcessingParts& GetParts() const noexcept { return parts_; }

    // The table layer's post-change creator.
    static void Create(XiHandle<XiDbPostChangeProcessingImp>& out, XiResourceImp& reader,
                       const XiHandle<XiDbTableImp>& table, const XiHandle<XiExprContextImp>& context);

private:
    XiDbTableImp* table_; // the table that holds the processing; not counted
    XiCvProcessingParts parts_;
};

// The Application definition's nodes 2222: each names its table first; a
// table of the context's default database gets the processing, a name not
// found is reported and the node skipped.
void ApplyApplicationPostChanges(const XiCvContext& context);

// Registers complex processing (3931) with the integrity rules, installs the
// post-change creator of the tables and the start's application reader.
void RegisterTableProcessing();
