/*
 * Connects native drag and drop with XIN events, as target and as source. As a target, the manager
 * turns each native callback into an event through Notify, and the window's reply decides whether
 * the drag is accepted. An accepted enter sets entered_, without which OnDragOver refuses; drop
 * and leave clear it. The callbacks also need registered_ and record_ to be set. As a source,
 * XinDragStart offers a private format, plain text or both, using the same format id that the
 * target looks for.
 */
#include <cstring>
#include <string>

#include "platform/gdi/clipboard.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "xin/event_core.h"
#include "xin/main_frame.h"
#include "xin/system_services.h"

using namespace plat;

uint16_t XinOwnClipboardFormat = 0;

// Zero means not registered yet, so the id is fetched once and shared by the managers and
// XinDragStart. Registering the same name again gives the same id, also in another process, which
// lets two programs exchange the format. Registered ids fit in 16 bits.
CXinOLEDDManager::CXinOLEDDManager() {
    if (XinOwnClipboardFormat == 0)
        XinOwnClipboardFormat = static_cast<uint16_t>(RegisterClipboardFormat("QN Corvel Data"));
}

CXinOLEDDManager::~CXinOLEDDManager() {
    // Uses the window object, so that object must still exist here unless DropTargetRevoke has
    // cleared the pointer.
    if (registered_)
        RevokeDragDrop(registered_->GetSafeHwnd());
}

BOOL CXinOLEDDManager::DropTargetRegister(CWnd* native) {
    // A window registered earlier is not revoked here; call DropTargetRevoke before changing to
    // another one.
    registered_ = native;
    return native ? RegisterDragDrop(native->GetSafeHwnd(), this) : FALSE;
}

void CXinOLEDDManager::DropTargetRevoke() {
    if (registered_)
        RevokeDragDrop(registered_->GetSafeHwnd());
    registered_ = nullptr;
    record_ = nullptr;
    entered_ = false;
}

bool CXinOLEDDManager::Offers(const DragData& data) const {
    return data.Has(XinOwnClipboardFormat) || data.Has(CF_TEXT);
}

// Returns the window's reply, where 0 means refused; it is also 0 when neither format is present
// or the window has no core. Null data is for a leave, which carries no content. The event gets
// pointers into the local strings, so they are valid only during the call.
uint16_t CXinOLEDDManager::Notify(const DragData* data, uint32_t type, POINT at, uint16_t copy) {
    std::string own, text;
    bool has_own = false, has_text = false;
    if (data) {
        has_own = data->Has(XinOwnClipboardFormat);
        has_text = data->Has(CF_TEXT);
        if (!has_own && !has_text)
            return 0;
        own = data->Get(XinOwnClipboardFormat);
        text = data->Get(CF_TEXT);
    }
    XinWCore* core = XinWCoreOfWindow(registered_);
    if (!core)
        return 0;
    // A control inside another XI window reports in that window's coordinates.
    if (core->parent && XinWCoreOfWindow(core->parent)) {
        ClientToScreen(registered_->GetSafeHwnd(), &at);
        ScreenToClient(core->parent->GetSafeHwnd(), &at);
    }
    return core->XinWCoreEventSend(type, has_own ? own.data() : nullptr, has_text ? text.c_str() : nullptr,
                                   at.x, at.y, copy, 0, 0, static_cast<uint32_t>(own.size()));
}

DWORD CXinOLEDDManager::OnDragEnter(HWND hwnd, const DragData& data, DWORD keys, POINT client) {
    // A refused enter leaves this false, so the moves that follow are turned down without asking
    // the window.
    entered_ = false;
    if (!registered_ || !record_ || !Offers(data))
        return DROPEFFECT_NONE;
    if (Notify(&data, XinEventDragEnter, client, 0) == 0)
        return DROPEFFECT_NONE;
    entered_ = true;
    // Remembered now because the button has already been released by the time of the drop.
    right_button_ = (keys & MK_RBUTTON) != 0;
    // The window thus gets a drag-over event straight after the enter, and its reply to that one
    // decides the effect returned.
    return OnDragOver(hwnd, data, keys, client);
}

DWORD CXinOLEDDManager::OnDragOver(HWND, const DragData& data, DWORD keys, POINT client) {
    if (!registered_ || !record_ || !entered_)
        return DROPEFFECT_NONE;
    // Control with Shift gives no effect and the window is not asked; Control alone copies; Shift
    // alone or no key moves.
    DWORD effect = (keys & (MK_SHIFT | MK_CONTROL)) == (MK_SHIFT | MK_CONTROL) ? DROPEFFECT_NONE
                   : (keys & MK_CONTROL)                                       ? DROPEFFECT_COPY
                                                                               : DROPEFFECT_MOVE;
    if (effect == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    return Notify(&data, XinEventDragOver, client, 0) ? effect : DROPEFFECT_NONE;
}

BOOL CXinOLEDDManager::OnDrop(HWND hwnd, const DragData& data, DWORD effect, POINT client) {
    if (!registered_ || !record_ || effect == DROPEFFECT_LINK || !Offers(data))
        return FALSE;
    if (right_button_) {
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, kMenuMove, "&Move");
        AppendMenu(menu, MF_STRING, kMenuCopy, "&Copy");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, kMenuCancel, "Cancel");
        POINT screen = client;
        ClientToScreen(hwnd, &screen);
        // TPM_RETURNCMD makes the call return the chosen id instead of sending a command, and 0
        // when the menu is dismissed.
        UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, hwnd, nullptr));
        DestroyMenu(menu);
        if (chosen == 0 || chosen == kMenuCancel) {
            entered_ = false;
            // The window has seen an enter but will get no drop, so a leave tells it that the drag
            // is over.
            Notify(nullptr, XinEventDragLeave, POINT{0, 0}, 0);
            return FALSE;
        }
        // The menu choice replaces the effect that came with the drop.
        effect = chosen == kMenuCopy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    const uint16_t reply = Notify(&data, XinEventDrop, client, (effect & DROPEFFECT_COPY) ? 1 : 0);
    entered_ = false;
    if (reply == 0)
        return FALSE;
    // The framework's own drop handling of these windows takes nothing: the
    // drag source sees no effect.
    return FALSE;
}

void CXinOLEDDManager::OnDragLeave(HWND) {
    entered_ = false;
    if (registered_ && record_)
        Notify(nullptr, XinEventDragLeave, POINT{0, 0}, 0);
}

// Returns 1 only when the drag ended with an effect; 0 also stands for nothing to offer. Either
// part may be missing, but not both.
int32_t XinDragStart(const void* data, uint32_t length, const char* text, uint32_t text_length) {
    const bool has_data = data && length > 0;
    const bool has_text = text && text_length > 0;
    if (!has_data && !has_text)
        return 0;
    // A drag can start before any manager has registered the format.
    if (XinOwnClipboardFormat == 0)
        XinOwnClipboardFormat = static_cast<uint16_t>(RegisterClipboardFormat("QN Corvel Data"));
    DragOffer offer;
    if (has_data) {
        // The length goes in front of the data in native byte order: 10 bytes of data make a block
        // of 14.
        std::string block(sizeof(uint32_t) + length, '\0');
        std::memcpy(block.data(), &length, sizeof(uint32_t));
        std::memcpy(block.data() + sizeof(uint32_t), data, length);
        offer.emplace_back(XinOwnClipboardFormat, std::move(block));
    }
    if (has_text) {
        // The text block holds the given bytes; a terminating zero among them ends the text.
        std::string bytes(text, text_length);
        // The copy is always terminated, so strlen stays inside it even if the given text has no
        // zero. Five bytes "ab", zero, "cd" are cut to "ab".
        bytes.resize(std::strlen(bytes.c_str()));
        offer.emplace_back(kDragTextFormat, std::move(bytes));
    }
    return DoDragDrop(offer, DROPEFFECT_COPY | DROPEFFECT_MOVE) != DROPEFFECT_NONE ? 1 : 0;
}
