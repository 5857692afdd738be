#include "xi/lib/interface.h"

#include <algorithm>

#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xi/text/field.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kItfLeft = 12;
constexpr int32_t kFirstUniqueId = 65538;

// --- registry --------------------------------------------------------------

struct RegistryNode {
    RegistryNode* next;
    XinWindow* window;
    XiObj* itf;
};

void* g_registry_root = nullptr;    // exists only while the list is not empty
RegistryNode* g_registry = nullptr; // newest first

RegistryNode* FindNode(const XinWindow* window) {
    for (RegistryNode* n = g_registry; n; n = n->next) {
        if (n->window == window)
            return n;
    }
    return nullptr;
}

// --- deferred events -------------------------------------------------------

struct DeferredNode {
    XiEvent event;
    XiObj* itf; // null once its interface is gone
    DeferredNode* next;
};

DeferredNode* g_queue_head = nullptr; // oldest first
DeferredNode* g_queue_tail = nullptr;
DeferredNode* g_flushing = nullptr; // the nodes being delivered now, or null

void DropQueued(const XiObj* itf) {
    DeferredNode** link = &g_queue_head;
    g_queue_tail = nullptr;
    while (DeferredNode* n = *link) {
        if (n->itf == itf) {
            *link = n->next;
            XiTreeFree(n);
            continue;
        }
        g_queue_tail = n;
        link = &n->next;
    }
    for (DeferredNode* n = g_flushing; n; n = n->next) {
        if (n->itf == itf)
            n->itf = nullptr;
    }
}

// --- pending creation ------------------------------------------------------

struct PendingCreation {
    XiObj* itf = nullptr;
    XiObjDef* def = nullptr;
    XiRect rect{};
};

PendingCreation g_pending;

XiItfDef* ItfDefOf(XiObjDef* def) {
    return static_cast<XiItfDef*>(def->type_def);
}

int32_t RoundedFu(XiObj* itf, int32_t pixels, bool vertical) {
    XiPoint p{vertical ? pixels : 0, vertical ? 0 : pixels};
    XiPixelsToFu(itf, &p, 1);
    return XiRoundFu(vertical ? p.vertical : p.horizontal);
}

XiRect WindowRect(XiObjDef* def) {
    XiRect r{};
    xi_get_def_rect(def, &r);
    r.left = kItfLeft;
    r.right += kItfLeft;
    const XiRect* given = ItfDefOf(def)->rect;
    if (!given)
        return r;
    if (given->top != given->bottom)
        return *given;
    XiRectMove(&r, given->top, given->left);
    return r;
}

XiColor BackColor(const XiItfDef* id) {
    if (!id->system_back)
        return id->back_color;
    if (xi_get_pref(kXiPref3DLook))
        return static_cast<XiColor>(xi_get_pref(kXiPrefItfBack3D));
    return XinColorSystemGet(1);
}

XiItfData* NewItfData(XiObj* itf, const XiItfDef* id) {
    auto* d = XiTreeNew<XiItfData>(itf);
    if (!d)
        return nullptr;
    itf->data = d;
    d->callback = id->callback;
    d->paint_all = 1;
    d->edit_menu = id->edit_menu;
    d->back_color = BackColor(id);
    d->system_back = id->system_back;
    d->scrollable = id->scrollable;
    d->v_scroll_bar = id->v_scroll_bar;
    d->h_scroll_bar = id->h_scroll_bar;
    d->frame_single = id->frame_single;
    d->enter_as_tab = id->enter_as_tab;
    d->frame_modal = id->frame_modal;
    d->pixel_units = id->pixel_units;
    d->bitmap = XiObjBitmapRef(id->bitmap);
    d->focus = itf;
    d->create_state = 0;
    d->focus_idle = 1;
    d->row_insert_mark = -1;
    d->operations = XiOperationQueueNew();
    d->menu_window = id->menu_window;
    d->initial_focus = id->initial_focus;
    d->help_file = XiTreeStrDup(id->help_file, itf);
    d->sequence_target = id->sequence_target;
    return d;
}

void SetFont(XiObj* itf, XiItfData* d, const XiItfDef* id, const XiRect& window_rect) {
    if (id->font.IsSet())
        d->font = id->font;
    else
        XiFontGetDefault(d->font);
    XiItfMeasureCell(itf);
    d->virtual_height = RoundedFu(itf, window_rect.bottom - window_rect.top, true);
    d->virtual_width = RoundedFu(itf, window_rect.right - window_rect.left, false);
}

void QueueCreationEvent(XiObj* itf) {
    XiEvent e{};
    e.type = kXiEventCreate;
    e.obj = XiObjWord(itf);
    XiDeferEvent(e, itf);
}

// What attaching and the window's creation event share once the window is known.
void FinishWithWindow(XiObj* itf, XiObjDef* def, XinWindow* window) {
    XiItfData* d = XiItfDataOf(itf);
    d->window = window;
    XinWindowClientRectGet(window, &d->client_rect);
    d->font_size = d->font.IsSet() ? d->font->GetSize() : 0;
    XiItfRegister(window, itf);
    if (xi_get_pref(kXiPrefStoreInWindow))
        window->xi_interface = itf; // the native side can then name the interface without the registry
    if (d->scrollable)
        XiItfSetScrollable(itf, 0, 0, d->v_scroll_bar, d->h_scroll_bar);
    XiObjAddChild(itf, -1);
    XiObjCreateChildren(def, itf, 0);
}

int16_t Attach(XiObj* itf, XiObjDef* def, const XiRect& rect) {
    XiItfDef* id = ItfDefOf(def);
    FinishWithWindow(itf, def, id->attach_window);
    XiItfData* d = XiItfDataOf(itf);
    d->repaint_after_create = 1;
    QueueCreationEvent(itf);
    d->create_state = 2;
    if (id->attach_resize)
        XinWindowRectSet(id->attach_window, &rect);
    return 1;
}

uint32_t FrameStyle(const XiItfDef* id) {
    if (id->frame_modal)
        return 2;
    if (id->frame_single)
        return 1;
    if (id->frame_kind2)
        return 3;
    if (id->frame_kind4)
        return 4;
    return 0;
}

void FillWindowDef(XinWindowDef* w, const XiObj* itf, const XiItfDef* id, XiRect* rect) {
    w->id = static_cast<uint32_t>(itf->cid);
    w->kind = 0;
    w->rect = rect;
    w->title = id->title ? id->title : "";
    w->style = id->type_set ? static_cast<uint32_t>(id->window_type) : (id->type_hint ? 2u : 3u);
    // The native options, as interface.h lists them at XiItfDef.
    const bool no_boxes = id->win_flag2 != 0;
    w->system_menu = static_cast<int16_t>(id->win_flag1 != 0);
    w->no_maximize_box = static_cast<int16_t>(no_boxes || id->win_flag3 != 0);
    w->minimize_box = static_cast<int16_t>(!no_boxes && id->win_flag4 != 0);
    w->visible = static_cast<int16_t>(id->visible);
    w->enabled = static_cast<int16_t>(id->enabled);
    w->start_maximized = static_cast<int16_t>(id->win_flags[0] != 0);
    w->start_minimized = static_cast<int16_t>(id->win_flags[1] != 0 && !id->win_flags[0]);
    w->vscroll = static_cast<int16_t>(id->win_flags[2] != 0);
    w->hscroll = static_cast<int16_t>(id->win_flags[3] != 0);
    w->context_help = static_cast<int16_t>(id->win_flags[4] != 0);
    w->sheet_tab = static_cast<int16_t>(id->win_flags[5] != 0);
    w->title_bar = static_cast<int16_t>(id->win_flag5 == 0);
    w->dock_sides = static_cast<int32_t>(id->win_words[0]);
    w->dock_side = id->win_words[1];
    w->dock_row = static_cast<int32_t>(id->win_words[2]);
    w->dock_column = static_cast<int32_t>(id->win_words[3]);
    w->icon_res = id->win_word3;
    w->app_data = id->win_word4;
    w->back_color = 0xFFFFFF;
    w->handler = xi_event;
    w->popup_mode = FrameStyle(id);
    w->menu = const_cast<XinMenu*>(id->menu); // the creation copies it
    w->parent = id->parent_window ? id->parent_window : XinWindowMainFrameGet();
}

int16_t CreateWindowed(XiObj* itf, XiObjDef* def, XiRect rect) {
    const XiItfDef* id = ItfDefOf(def);
    rect.top = std::max<int32_t>(rect.top, static_cast<int32_t>(xi_get_pref(kXiPrefItfMinTop)));
    rect.left = std::max<int32_t>(rect.left, static_cast<int32_t>(xi_get_pref(kXiPrefItfMinLeft)));
    XinWindowDef w{};
    FillWindowDef(&w, itf, id, &rect);
    g_pending = {itf, def, rect};
    XinWindow* window = nullptr;
    const int16_t made = XinWindowCreate(&window, &w);
    g_pending = {};
    if (!made && !id->frame_modal)
        return 0;
    XiItfData* d = XiItfAlive(itf) ? XiItfDataOf(itf) : nullptr;
    if (d && d->create_state != 1)
        d->create_state = 2;
    return 1;
}

// The window's creation event while an interface is being created.
void CreationEvent(XinWindow* window) {
    XiObj* itf = g_pending.itf;
    XiItfData* d = XiItfDataOf(itf);
    const XiRect& r = g_pending.rect;
    d->visible_height = RoundedFu(itf, r.bottom - r.top - d->origin_v, true);
    d->visible_width = RoundedFu(itf, r.right - r.left - d->origin_h, false);
    FinishWithWindow(itf, g_pending.def, window);
    QueueCreationEvent(itf);
    if (d->frame_modal && d->create_state == 0) {
        XiFlushDeferredEvents();
        if (XiItfAlive(itf))
            d->create_state = 1;
    }
}

// Releases everything the interface holds and frees it.
void Finish(XiObj* itf, bool registered) {
    XiItfData* d = XiItfDataOf(itf);
    d->destroyed = 1;
    XiObjReleaseTree(itf);
    XiEvent e{};
    e.type = kXiEventDestroy;
    e.obj = XiObjWord(itf);
    if (d->callback)
        d->callback(itf, &e);
    if (registered && d->window && XiItfWindowKnown(d->window))
        XiItfUnregister(d->window);
    DropQueued(itf);
    XiOperationQueueDelete(d->operations);
    d->operations = nullptr;
    XiObjBitmapRelease(d->bitmap);
    d->bitmap = nullptr;
    d->font.Reset();
    if (itf->parent && XiObjChildIndex(itf) < itf->parent->nbr_children)
        XiObjRemoveChild(itf);
    XiTreeFree(itf);
}

void AfterCreationEvent(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    d->create_state = 1;
    XiObj* first = xi_focus_search(itf, kXiFocusInitial);
    if (d->repaint_after_create) {
        d->repaint_after_create = 0;
        XiInvalidate(d->window, nullptr);
    }
    if (first)
        xi_focus_move(first, 1, 0, 0, 8);
}

// Whether obj is still in the tree under root: a queued request names its
// list by address, and the list may have been deleted since.
bool InTree(const XiObj* root, const XiObj* obj) {
    if (root == obj)
        return true;
    for (int32_t i = 0; i < root->nbr_children; ++i) {
        if (InTree(root->children[i], obj))
            return true;
    }
    return false;
}

// A queued list request: the row of the record leaves the list, the focus
// moved off it first, as when the program deletes the row.
void DeliverListRequest(XiObj* itf, const XiEvent& e) {
    XiObj* list = XiEventObj(&e);
    if (!list || !InTree(itf, list) || list->type != XIT_LIST)
        return;
    const int32_t row = xi_get_row_of_rec(list, e.v.list.record);
    if (row < 0)
        return;
    XiObj obj{};
    obj.itf = itf;
    obj.parent = list;
    obj.type = XIT_ROW;
    obj.cid = list->cid;
    obj.extra = static_cast<uint32_t>(row);
    xi_delete_row(&obj);
}

void Deliver(DeferredNode* n) {
    XiObj* itf = n->itf;
    if (!itf || !XiItfAlive(itf) || XiItfDataOf(itf)->destroy_requested)
        return; // its interface is gone or going: nothing may reach it
    if (n->event.type == kXiEventListRequest) {
        DeliverListRequest(itf, n->event);
        return;
    }
    XiEventCallbackDispatch(itf, &n->event);
    if (n->event.type != kXiEventCreate)
        return;
    if (!XiItfAlive(itf) || XiItfDataOf(itf)->destroy_requested) {
        for (DeferredNode* rest = n->next; rest; rest = rest->next) {
            if (rest->itf == itf)
                rest->itf = nullptr;
        }
        return;
    }
    AfterCreationEvent(itf);
}

} // namespace

int16_t XiItfCreate(XiObj* itf, XiObjDef* def) {
    XiItfDef* id = ItfDefOf(def);
    if (!id)
        return 0;
    const XiRect rect = WindowRect(def);
    XiItfData* d = NewItfData(itf, id);
    if (!d)
        return 0;
    SetFont(itf, d, id, rect);
    if (id->attach_window)
        return Attach(itf, def, rect);
    return CreateWindowed(itf, def, rect);
}

void XiItfCreateFailed(XiObj* itf) {
    if (!XiItfDataOf(itf)) {
        XiTreeFree(itf);
        return;
    }
    Finish(itf, true);
}

void XiItfDestroy(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    XiObjBitmapRelease(d->bitmap);
    d->bitmap = nullptr;
    d->destroy_requested = 1;
    if (!d->window) {
        Finish(itf, false);
        return;
    }
    XinWindowEnable(d->window, 1);
    XinWindowDestroy(d->window);
}

void XiItfDelete(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    if (d->nesting == 0) {
        XiItfDestroy(itf);
        return;
    }
    d->closing = 1;
    if (d->window)
        XinWindowEnable(d->window, 0);
}

void XiItfRegister(XinWindow* window, XiObj* itf) {
    if (!g_registry_root)
        g_registry_root = XiTreeAlloc(1, nullptr);
    auto* n = static_cast<RegistryNode*>(XiTreeAlloc(sizeof(RegistryNode), g_registry_root));
    if (!n)
        return;
    n->window = window;
    n->itf = itf;
    n->next = g_registry;
    g_registry = n;
}

void XiItfUnregister(XinWindow* window) {
    RegistryNode** link = &g_registry;
    while (*link && (*link)->window != window)
        link = &(*link)->next;
    RegistryNode* n = *link;
    if (!n) {
        XiLibError(kXiErrUnregistered);
        return;
    }
    *link = n->next;
    XiObj* itf = n->itf;
    if (window->xi_interface == itf)
        window->xi_interface = nullptr;
    XiTreeFree(n);
    DropQueued(itf);
    if (!g_registry) {
        XiTreeFree(g_registry_root);
        g_registry_root = nullptr;
    }
}

XiObj* XiItfFromWindow(const XinWindow* window) {
    const RegistryNode* n = window ? FindNode(window) : nullptr;
    return n ? n->itf : nullptr;
}

bool XiItfWindowKnown(const XinWindow* window) {
    return window && FindNode(window) != nullptr;
}

bool XiItfAlive(const XiObj* itf) {
    for (const RegistryNode* n = g_registry; n; n = n->next) {
        if (n->itf == itf)
            return true;
    }
    return false;
}

bool XiItfLive(const XiObj* itf) {
    return XiItfAlive(itf) && !XiItfDataOf(itf)->destroy_requested;
}

XiObj* XiItfAtPoint(const XiPoint& point) {
    for (RegistryNode* n = g_registry; n; n = n->next) {
        XiRect r{};
        if (XinWindowRectGet(n->window, &r) && r.Contains(point))
            return n->itf;
    }
    return nullptr;
}

int32_t XiItfRegisteredCount() {
    int32_t count = 0;
    for (const RegistryNode* n = g_registry; n; n = n->next)
        ++count;
    return count;
}

void XiDeferEvent(const XiEvent& event, XiObj* itf) {
    auto* n = static_cast<DeferredNode*>(XiTreeAlloc(sizeof(DeferredNode), nullptr));
    if (!n)
        return;
    n->event = event;
    n->itf = itf;
    if (g_queue_tail)
        g_queue_tail->next = n;
    else
        g_queue_head = n;
    g_queue_tail = n;
}

void xi_itf_queue_action(const XiEvent* action, XiObj* itf) {
    if (action && XiItfDataOf(itf))
        XiDeferEvent(*action, itf);
}

void XiFlushDeferredEvents() {
    DeferredNode* taken = g_queue_head;
    g_queue_head = g_queue_tail = nullptr;
    DeferredNode* const outer = g_flushing;
    g_flushing = taken;
    while (taken) {
        Deliver(taken);
        DeferredNode* next = taken->next;
        g_flushing = next;
        XiTreeFree(taken);
        taken = next;
    }
    g_flushing = outer;
}

int32_t XiDeferredEventCount() {
    int32_t count = 0;
    for (const DeferredNode* n = g_queue_head; n; n = n->next)
        ++count;
    return count;
}

bool xi_itf_closing_is(XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    if (!d) {
        XiLibError(kXiErrNotInterface);
        return false;
    }
    return d->closing != 0;
}

bool xi_itf_destroyed_is(XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    if (!d) {
        XiLibError(kXiErrNotInterface);
        return false;
    }
    return d->destroyed != 0;
}

bool XiItfCompletePendingCreation(XinWindow* window) {
    if (!g_pending.itf || XiItfWindowKnown(window))
        return false;
    CreationEvent(window);
    return true;
}

void XiItfFinish(XiObj* itf) {
    Finish(itf, true);
}

void XiOperationQueueAdd(XiObj* itf, const XiHandle<XiOperationImp>& operation) {
    XiItfData* d = XiItfDataOf(itf);
    if (d && d->operations)
        d->operations->Add(operation);
}

uint32_t xi_tooltip_id_next(XiObj* itf) {
    constexpr uint32_t kNone = 0xFFFFFFFFu, kLast = 0xEFFFFF00u;
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return kNone;
    if (d->tip_counter < 65536u)
        d->tip_counter = static_cast<uint32_t>(kFirstUniqueId);
    if (d->tip_counter > kLast) {
        d->tip_counter = static_cast<uint32_t>(kFirstUniqueId);
        return kNone;
    }
    return d->tip_counter++;
}

int32_t XiUniqueId(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 0;
    if (d->id_counter <= 65535)
        d->id_counter = kFirstUniqueId;
    const int32_t id = d->id_counter;
    d->id_counter = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    return id;
}
