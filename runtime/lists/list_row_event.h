#pragma once

#include <memory>

#include "core/object.h"
#include "runtime/windows/row_references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiCvListImp;
class XiResourceImp;
class XiResVariableContextImp;
struct XiEvent41Record;

// The row event of a data-bound list (3408): what the XI list's row event
// (XI event 41) does. With the reset flag the first row goes back to its
// defaults; else the row's record goes into the first row, unless that row
// cannot take it (another table of another layout: message 3057, and
// nothing more). The column's id and the event's four flags go into their
// variables; the second row takes the second record when neither of the
// first two flags is set, else goes back to its defaults; then the actions
// run in the window's context. A member of its list, holding the
// definition; nothing happens without one. GUI thread only.
class XiCvListRowEvent {
public:
    explicit XiCvListRowEvent(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListRowEvent(const XiCvListRowEvent&) = delete;
    XiCvListRowEvent& operator=(const XiCvListRowEvent&) = delete;

    // Reads the definition the reader stands on; its actions are made in
    // the context. Rows of a list with a row event can be dragged.
    void Read(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context);
    bool IsDefined() const noexcept { return event_ != nullptr; }
    // BindNames' steps: the rows resolved in the context, then the
    // expressions (one that does not bind does nothing later) and actions
    // bound.
    void ResolveRows(const XiHandle<XiResVariableContextImp>& context);
    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // The XI list's row event, as the definition says (see above).
    void OnRowEvent(XiEvent41Record& request);

private:
    struct Definition {
        RowGroupReference first, second; // 3409, 3411
        ActionExpression column;         // 3410
        ActionExpression flags[4];       // 3412, 3413, 3416, 3170: the event's flags in order
        XiResAction actions;             // 3415; may be empty
        bool resetOnly = false;          // 3414
    };
    XiCvListImp& list_;
    std::unique_ptr<Definition> event_; // null without a definition
};
