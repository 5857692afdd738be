#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"

class XiHookImp;
class XiInterfaceImp;

// The base of every control, of the interface and of the list parts.
//
// This is the part of the base that every kind relies on from the start: the
// link to the parent, the detached flag, the attribute word with its bit 1
// (enabled), the rectangle and the interface that holds the control. The
// control tree with counted children, ids, visibility, layout words, the
// C-level XI records and the event operations are added here as the XI
// class layer grows; kinds derive from this class and override what they
// answer themselves. Until the base reads them from its XI records, each
// kind answers FindById and GetRect, and a kind with children answers
// GetChildCount, GetChild and its children's Remove.
//
// Ownership: a parent owns its children through their handles, so the link
// back to the parent is a plain pointer that keeps nothing alive; whoever
// removes a child from its parent clears the link. GUI thread only.
class XiControlImp : public XiImp {
public:
    XiControlImp() = default;
    XiControlImp(const XiControlImp&) = delete;
    XiControlImp& operator=(const XiControlImp&) = delete;

    // The control with the given id in this control or below it; empty
    // when none. Containers of controls answer it for their whole tree.
    virtual void FindById(XiHandle<XiControlImp>& out, int32_t id) = 0;
    // The control's attribute word (bit 1 enabled, bit 64 shown).
    virtual uint32_t GetAttributes() const { return attributes_; }
    // True when the attribute word has any bit of the mask set.
    virtual bool HasAttribute(uint32_t mask) const { return (GetAttributes() & mask) != 0; }
    // The control's rectangle in the coordinates of its window.
    virtual void GetRect(XiRect& out) const = 0;
    // The interface that holds the control: the root of its parent chain
    // when that is an interface. Empty while the control is detached.
    virtual void GetInterface(XiHandle<XiInterfaceImp>& out) const;
    // The number of children, and the child at index (empty when index is
    // not below the count). The base has none.
    virtual int32_t GetChildCount() const { return 0; }
    virtual void GetChild(XiHandle<XiControlImp>& out, int32_t index) const {
        (void)index;
        out.Reset();
    }
    // A new hook of the requested hook type for this control, owned by the
    // caller's handle; empty when the control has no hook of that type (as
    // in the base). Every call makes a new hook.
    virtual void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
        (void)hookType;
        out.Reset();
    }

    virtual bool HasAttributeBit1() const { return HasAttribute(1); }
    // A new handle to the parent; empty at the root.
    virtual XiHandle<XiControlImp> GetParent() const { return XiHandle<XiControlImp>(parent_); }
    virtual bool IsDetached() const { return detached_; }
    // Sets (on) or clears (off) the mask's bits, leaving the others.
    virtual void SetAttribute(uint32_t mask, bool on);
    virtual void SetAttributeBit1(bool on) { SetAttribute(1, on); }
    // Links the handle's object as the parent without taking a reference.
    virtual void SetParent(const XiHandle<XiControlImp>& parent) { parent_ = parent.Get(); }
    virtual void SetDetached(bool detached) { detached_ = detached; }
    // False; data-bound fields and cells answer their own flag.
    virtual bool GetStateFlag() const { return false; }
    // Takes the control out of its parent, which releases the reference it
    // held. The base has no parent's children to leave.
    virtual void Remove() {}

private:
    XiControlImp* parent_ = nullptr; // not counted; null at the root
    bool detached_ = false;          // set while the control is taken out of its interface
    uint32_t attributes_ = 0;        // the attribute word until the control has its XI records
};
