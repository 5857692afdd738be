#pragma once

#include <cstdint>

#include "core/defs/node.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/controls/hier/edit_node.h"
#include "runtime/windows/hook.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/res_tree.h"

class XiResourceImp;

// Display modes of the hierarchical edit control.
inline constexpr int32_t kXiHierModeFull = 1;
inline constexpr int32_t kXiHierModeOutline = 2;
// The resource text editor that the outline keeps in step.
inline constexpr int32_t kXiHierOutlineEditorId = 100;
// Definition property: the name of the control's context menu.
inline constexpr XiResKeywordId kXiHierKwPopupMenu = 3627;

// The hierarchical edit control: shows one definition-node tree (the
// application's hierarchical-edit node) as rows edited in place. The rows
// follow every change of the nodes themselves; the control's own two
// observers (on the edited node and on its parent) refresh the label and
// "res_name", redraw, and close the window when the edited node is removed
// from its parent. Mode 1 shows everything with range selection among
// siblings and the insert window; mode 2 is an outline of the composites
// with single selection that moves the resource editor with id 100 to the
// selected row's text.
//
// Without a hierarchical-edit node the control builds neither rows nor
// observers. The rows are built by the first Refresh (the hook's refresh
// event). GUI thread only.
class XiHierEditImp : public XiResHierControlImp {
    XI_TYPE_KIND(XiHierEditImp, XiResHierControlImp)

public:
    XiHierEditImp(XiResourceImp& reader, int32_t displayMode);
    // Unregisters and detaches both observers first.
    ~XiHierEditImp() override;

    XiHierEditImp(const XiHierEditImp&) = delete;
    XiHierEditImp& operator=(const XiHierEditImp&) = delete;

    bool ReadProperty(XiResourceImp& reader) override;
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) override;
    bool OnHelp() override;
    void OnWindowDestroy() override;
    bool CanExtendSelection(const XiHierNodeHandle& from, const XiHierNodeHandle& to) override;
    // Selecting a row; in mode 2 refused unless the id-100 editor shows its buffer.
    void SetCurrentNode(const XiHierNodeHandle& node, bool single) override;
    // The insert window (mode 1 only).
    void OpenPopup(XiHandle<XiControlImp>& out, const XiHierNodeHandle& node, const XiPoint& point,
                   bool byMouse) override;
    // The context menu named by property 3627.
    void OnRightButtonUp(const XiPoint& point) override;

    // A button element of a row was pressed (text buttons go to the
    // application, the drop-down buttons open the row's choice list).
    void PressButton(const XiHierNodeHandle& row, const XiHandle<XiNodeElementImp>& element);
    // Builds the rows anew for the edited node.
    virtual void Refresh();
    // What both observers deliver.
    virtual void OnDefinitionUpdate(const XiResNode& notifying, const XiResNode& subject, int32_t code,
                                    int32_t raisedCode);
    // Sets the script variable "res_name" when the interface's context has it.
    void UpdateResName();
    // The enabled state of the edit commands in the window's menu bar.
    void UpdateEditMenu();
    // Shows another node: the observers move to it and the rows are built
    // anew. While a focus change runs the activation window is brought
    // forward instead.
    void SetEditedNode(const XiResNode& node, const XiString& title, const XiHandle<XiWindowImp>& activation);
    // Expands the row of the node and its collapsed ancestors and scrolls it
    // into view; nothing when no row shows the node.
    void RevealDefinition(const XiResNode& node);
    // Told, in the order added, when the control's window goes.
    void AddNotifyCloseClient(const XiHandle<XiNotifyCloseClientImp>& client);
    void RemoveNotifyCloseClient(const XiNotifyCloseClientImp* client);

    int32_t GetDisplayMode() const noexcept { return mode_; }
    const XiResNode& GetEditedNode() const noexcept { return edited_; }
    const XiString& GetLabel() const noexcept { return label_; }
    const XiString& GetTitle() const noexcept { return title_; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }
    // The help topic of the current row; empty without one.
    XiString HelpTopic() const;
    // The root row as an edit row; null before the first Refresh.
    XiEditNodeImp* GetRootRow() const;

private:
    void Register();
    void Unregister();
    // Both observers stand exactly while a node is edited (the parent's only
    // when it has one): the debug build's check after each switch.
    bool ObserversFollowNode() const noexcept;
    void CloseWindow();
    // Return in a field: its text is stored at once.
    bool CommitKey();
    bool SaveKey();
    bool DeleteKey();
    void CopyRows(bool cut);
    void PasteAtTop();
    // The selected visible siblings of the current row, in order.
    void SelectedSiblings(XiHandleArray& out) const;
    bool MoveOutlineCaret(const XiEditNodeImp& row);

    XiHandle<XiEditClientImp> client_;       // observer of the edited node
    XiString label_;                         // the edited node's property name
    XiString title_;                         // title of the edited tree
    XiResNode edited_;                       // the node the root row shows
    XiResNode parentNode_;                   // the edited node's parent at construction
    XiHandle<XiEditClientImp> parentClient_; // observer of the parent node
    int32_t mode_;                           // 1 full, 2 outline
    XiString popupMenu_;                     // the "PopupMenu" resource of the context menu
    XiHandle<XiWindowImp> activation_;       // brought forward when the node cannot be switched
    XiHandleArray closeClients_{10};         // XiNotifyCloseClientImp, told when the window goes
};

// The hook through which the window refreshes the control.
class XiHierEditHookImp : public XiCvHookImp {
public:
    explicit XiHierEditHookImp(XiHierEditImp* control) noexcept : XiCvHookImp(control) {}
    void Refresh() override;
};

// The creators for the factory registry and their registration under the
// caller's type code; the central registration routine calls neither.
XiHandle<XiImp>& MakeHierEdit(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                              const XiHandle<XiResInterfaceImp>& second);
XiHandle<XiImp>& MakeHierEditOutline(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                     const XiHandle<XiResInterfaceImp>& second);
void RegisterHierEdit(XiResKeywordId typeCode);
void RegisterHierEditOutline(XiResKeywordId typeCode);
