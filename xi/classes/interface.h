#pragma once

#include "xi/classes/change_list.h"
#include "xi/classes/control.h"
#include "xi/classes/id_list.h"
#include "xin/window_record.h"

class XiWindowImp;

// XIN errors of the interface's reports (severity 0).
constexpr int32_t kXiErrDuplicateId = 18117;      // a control id used twice
constexpr int32_t kXiErrMissingFocusId = 18118;   // a next-focus id naming no control
constexpr int32_t kXiErrFocusIdNamesRoot = 18119; // a next-focus id naming the interface itself

// The control container of one window: the root of the window's control
// tree, itself a control. It answers for the window's controls by id
// (FindById), which the window asks when it looks a control up; until the
// control base keeps the control tree, the derived interface answers it.
//
// This base keeps the word of its window definition that names the native
// window in which the interface lives; window constructors set it with
// AttachWindowId, and the change list behind undo and redo. The definition
// words, creation, focus and layout are added as the XI class layer grows.
// GUI thread only.
class XiInterfaceImp : public XiControlImp {
    XI_TYPE_OWN(XiInterfaceImp)

public:
    XiInterfaceImp() = default;
    // An interface over its C-level interface definition, whose tree it owns
    // until created.
    explicit XiInterfaceImp(XiObjDef* definition) : XiControlImp(definition) {}

    // Makes the window's native window the one the interface is created in.
    void AttachWindowId(const XiWindowImp& window);
    // The native window named by AttachWindowId; null before.
    XinWindow* GetDefinitionNativeWindow() const noexcept { return definitionNativeWindow_; }

    // Reports a control id used twice in the interface (18117).
    virtual void ReportDuplicateId(int32_t id);
    // Reports the explicit next-focus id next of control id, which names no
    // control (18118) or the interface itself (18119).
    virtual void ReportMissingFocusId(int32_t id, int32_t next);
    virtual void ReportFocusRootError(int32_t id, int32_t next);

    // The change list behind the edit menu's undo and redo: AddChange drops
    // the undone changes and appends delta; ClearChanges empties it.
    void AddChange(const XiHandle<XiDeltaImp>& delta) { changes_.Add(delta); }
    void ClearChanges() { changes_.Clear(); }
    XiChangeList& GetChanges() noexcept { return changes_; }

    // The ids that the interface's controls use; ids handed out start at 1.
    XiIdListImp& GetIdList() noexcept { return *ids_; }

private:
    XinWindow* definitionNativeWindow_ = nullptr; // not owned: the window's native window
    XiChangeList changes_;                        // undoable changes, oldest first
    XiHandle<XiIdListImp> ids_ = XiMake<XiIdListImp>(1);
};
