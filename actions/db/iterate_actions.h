#pragma once

#include <cstdint>

#include "actions/db/row_references.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiCvListImp;
class XiResourceImp;
class XiDbDatabaseImp;

// The step of an iteration to the record just read: leaves rows as
// rows.CopyFrom(read) and then rows.WriteBack() leave them (each row takes
// the read row's values, then its saved row takes them from it), in one
// walk over the rows and their columns.
void XiCvTakeIterationRows(XiDbRowGroupImp& rows, const XiDbRowGroupImp& read);

// Base of the statements that run a body once per item of a sequence. The
// loop: First, then the body and Next until the end; a body that answers
// break (1), abort (3) or return (4) ends the loop, End closes the
// sequence (aborted for an abort or a cancel in the progress window), and
// Execute returns 0 for break, else the body's status, without storing a
// result. Otherwise the Boolean result is true for a sequence walked to its
// end or empty, false without a body, when the window keeps its pending
// edit, or when the user cancelled. A progress window (when asked for)
// shows the two captions and the item count; a progress text that is not a
// literal is evaluated again for every item as its caption. A walk whose
// level's commit the database refuses answers false: its writes are undone.
class XiCvActionBaseIterateImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionBaseIterateImp, XiResActionImp)

public:
    // The body, progress text and options of the reader's current property;
    // false for a property the base does not take.
    bool ReadBaseProperty(XiResourceImp& reader, const XiResVariableContext& context);

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;

    // The number of items, for the progress range.
    virtual int32_t GetCount() = 0;
    // Stands on the first item; false when there is none.
    virtual bool First() = 0;
    virtual bool Next() = 0;
    virtual void End(bool aborted) { (void)aborted; }

    XiResAction body;              // empty: nothing runs
    ActionExpression progressText; // the progress window's caption
    uint8_t showProgress = 1;      // make a progress window
    XiResVariableContext local;    // where the body is bound and run
    XiString caption1, caption2;   // the window's two lines; set by Bind
    uint8_t transactionOption = 0; // the level is begun with the inverse as its flag
    uint8_t suspendChecks = 0;     // the table's reference checks are off meanwhile

protected:
    XiCvActionBaseIterateImp();
    // The body cloned, the options copied; context and captions empty.
    XiCvActionBaseIterateImp(const XiCvActionBaseIterateImp& other);
    // Begins the sequence's transaction level on the database; false (the
    // database's error forwarded to the action error receiver) when refused.
    [[nodiscard]] bool BeginLevel(XiDbDatabaseImp* database, uint8_t& open);
    // Ends it (aborts when aborted) and lets the application update its
    // database-changed state. A commit the database refuses is noted for
    // the run's result, and the database's error forwarded to the action
    // error receiver.
    void EndLevel(XiDbDatabaseImp* database, uint8_t& open, bool aborted);

private:
    uint8_t commitRefused_ = 0; // the run's level ended with a refused commit
};

// RecordsIterate (3144): the records of a view made over a table (3008), of
// a view defined in place (3152) or of a view of the running context named
// by 3350; the body reads the current record under the view's row names.
// One transaction level over the whole run.
class XiCvActionRecordsIterateImp : public XiCvActionBaseIterateImp {
    XI_TYPE_KIND(XiCvActionRecordsIterateImp, XiCvActionBaseIterateImp)

public:
    XiCvActionRecordsIterateImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionRecordsIterateImp(const XiCvActionRecordsIterateImp& other);

    void Bind(const XiResVariableContext& context) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRecordsIterateImp>(*this); }
    int32_t GetCount() override;
    bool First() override;
    bool Next() override;
    void End(bool aborted) override;

    XiDbView view;              // may be empty
    XiDbRowGroup iterationRows; // what the body reads
    XiDbRowGroup readRows;      // what the view fills
    uint8_t named = 0;          // the view comes by name
    ViewReference viewReference;
    uint8_t transactionOpen = 0;

private:
    XiDbDatabaseImp* Database() const;
    // The iteration rows take the read record and write it back.
    void TakeRecord();
    // Whether the steps after the first may read each record straight into
    // the iteration rows, leaving them as reading into the view's group and
    // taking the record from there would.
    bool ReadsStraightIn() const;
    // Next when First found that it may.
    bool NextStraightIn();

    uint8_t straightIn_ = 0; // set by First: Next reads into the iteration rows
};

// DropRecordsIterate (3695): the records of the drag-and-drop operation
// under way, each in turn in the target row (3148), whose table must be the
// dragged records' table (106/3099 otherwise; 106/3098 when no drop is
// under way, both to the note receiver). No progress window unless asked.
class XiCvActionDropRecordsIterateImp : public XiCvActionBaseIterateImp {
    XI_TYPE_KIND(XiCvActionDropRecordsIterateImp, XiCvActionBaseIterateImp)

public:
    XiCvActionDropRecordsIterateImp(XiResourceImp& reader, const XiResVariableContext& context);
    // The target row is unresolved until the copy is bound.
    XiCvActionDropRecordsIterateImp(const XiCvActionDropRecordsIterateImp& other)
        : XiCvActionBaseIterateImp(other), target(other.target) {}

    void Bind(const XiResVariableContext& context) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDropRecordsIterateImp>(*this); }
    int32_t GetCount() override;
    bool First() override;
    bool Next() override;
    void End(bool aborted) override;

    RowGroupReference target;
    uint8_t transactionOpen = 0;
    XiDbRowGroup readRows;

private:
    // The target row takes the read record and writes it back.
    void TakeRecord();

    XiHandle<XiDbTableImp> dropTable_; // the dragged records' table while a run is on
};

// ListSelectionIterate (3669): the records selected in a list of the window
// (3040/3166; the first list without an ordinal), each in turn in the
// target row (3148), which must be a row of the list's table or, for a list
// row without table, compatible with it. A list that keeps no selection
// (101/3095 at bind) iterates nothing. No progress window unless asked;
// one transaction level of the list's database over the run.
class XiCvActionListSelectionIterateImp : public XiCvActionBaseIterateImp {
    XI_TYPE_KIND(XiCvActionListSelectionIterateImp, XiCvActionBaseIterateImp)

public:
    XiCvActionListSelectionIterateImp(XiResourceImp& reader, const XiResVariableContext& context);
    // The references are unresolved until the copy is bound.
    XiCvActionListSelectionIterateImp(const XiCvActionListSelectionIterateImp& other)
        : XiCvActionBaseIterateImp(other), list(other.list), target(other.target) {}

    void Bind(const XiResVariableContext& context) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListSelectionIterateImp>(*this); }
    int32_t GetCount() override;
    bool First() override;
    bool Next() override;
    void End(bool aborted) override;

    ObjectReference list;
    RowGroupReference target;
    uint8_t transactionOpen = 0;
    XiDbRowGroup readRows;  // what the selection view fills
    XiDbView selectionView; // over the list's selection table while a run is on

private:
    XiCvListImp* List() const;
    XiDbDatabaseImp* Database() const;
    // The target row takes the read record and writes it back.
    void TakeRecord();
    // The bind-time checks of the target row against the list's rows.
    void CheckTarget(XiCvListImp& list);
};

// Registers the iterations; false when a code was taken.
[[nodiscard]] bool RegisterIterateActions();
