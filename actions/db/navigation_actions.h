#pragma once

#include "actions/db/row_references.h"
#include "core/string.h"
#include "db/views/view.h"
#include "script/model/action.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// First (3215), Last (3504), Next (3185) and Prev (3186): move a named row
// of the running context to a record of its view. The node's value names
// the row (required). The view is the one the context registers under the
// row's name, else a new view over the row's table; a run in another
// context takes that context's view of the name when it has one.
//
// Found: the row takes the record, its dependent rows follow, the rows are
// written back into their source rows and the row's lists refresh; the
// answer is true. Not found: First and Last blank the row (and refresh the
// lists), Next and Prev leave it where it is; the answer is false. A window
// that keeps its pending edit stops the move (false). Status 0 always.
class XiCvActionFirstImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFirstImp, XiResActionImp)

public:
    explicit XiCvActionFirstImp(XiResourceImp& reader);
    // Shares the view; the row is unresolved until the copy is bound.
    XiCvActionFirstImp(const XiCvActionFirstImp& other) = default;
    ~XiCvActionFirstImp() override = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFirstImp>(*this); }
    // Resolves the row afresh in the run context, taking its view of the
    // row's name when it has one.
    void Rebind(const XiResVariableContext& context);

    RowGroupReference row;
    XiDbView view; // may be empty

protected:
    // Moves the work group (a copy of the view's) to the record; false
    // when there is none.
    virtual bool Move(XiDbViewImp& from, XiDbRowGroup& work) { return from.First(work); }
    // Whether a move that finds nothing blanks the row.
    virtual bool BlanksWhenNone() const { return true; }
};

class XiCvActionLastImp : public XiCvActionFirstImp {
    XI_TYPE_KIND(XiCvActionLastImp, XiResActionImp)

public:
    using XiCvActionFirstImp::XiCvActionFirstImp;
    XiCvActionLastImp(const XiCvActionLastImp& other) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionLastImp>(*this); }

protected:
    bool Move(XiDbViewImp& from, XiDbRowGroup& work) override { return from.Last(work); }
};

class XiCvActionNextImp : public XiCvActionFirstImp {
    XI_TYPE_KIND(XiCvActionNextImp, XiResActionImp)

public:
    using XiCvActionFirstImp::XiCvActionFirstImp;
    XiCvActionNextImp(const XiCvActionNextImp& other) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionNextImp>(*this); }

protected:
    // From the row's current record.
    bool Move(XiDbViewImp& from, XiDbRowGroup& work) override;
    bool BlanksWhenNone() const override { return false; }
    // The neighbour of the record in the work group.
    virtual bool Step(XiDbViewImp& from, XiDbRowGroup& work) { return from.Next(work, work); }
};

class XiCvActionPrevImp : public XiCvActionNextImp {
    XI_TYPE_KIND(XiCvActionPrevImp, XiResActionImp)

public:
    using XiCvActionNextImp::XiCvActionNextImp;
    XiCvActionPrevImp(const XiCvActionPrevImp& other) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrevImp>(*this); }

protected:
    bool Step(XiDbViewImp& from, XiDbRowGroup& work) override { return from.Prev(work, work); }
};

// ClearTable (3145): deletes every record of the table the node's value
// names (602 at load when none has the name). A table whose database was
// still unresolved at load is looked up by name when the action runs. No
// result, no transaction, no question.
class XiCvActionClearTableImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionClearTableImp, XiResActionImp)

public:
    XiCvActionClearTableImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionClearTableImp(const XiCvActionClearTableImp& other) = default;
    ~XiCvActionClearTableImp() override = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionClearTableImp>(*this); }

    XiHandle<XiDbTableImp> table; // may be empty
    XiString tableName;
};

// Registers the five; false when a code was taken.
[[nodiscard]] bool RegisterNavigationActions();
