#include "xi/classes/interface_events.h"

#include <algorithm>
#include <cstring>

#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// The focus control of the interface's native notifications.
constexpr uint16_t kFocusControlId = 31000;

bool Low8(uint16_t flag) {
    return (flag & 0xFF) != 0;
}

XiControlImp* ControlOfWord(uintptr_t word) {
    return reinterpret_cast<XiControlImp*>(word);
}

// The control that stands for a C-level object; empty when none does.
XiHandle<XiControlImp> ControlOf(const XiObj* obj) {
    return XiHandle<XiControlImp>(obj ? ControlOfWord(obj->app_data) : nullptr);
}

// The control that stands for a cell: a short-lived wrapper over the
// event's cell record that the cell's column makes (the runtime columns
// make the cell that edits the record), so that the cell's own handlers
// hear its focus, keys and changes. A column that makes no wrapper stands
// for its cells itself. A cell that is not a cell gives the object's own
// control.
XiHandle<XiControlImp> ControlOfCell(XiObj* obj) {
    if (!obj || obj->type != XIT_CELL)
        return ControlOf(obj);
    XiHandle<XiControlImp> list = ControlOf(obj->parent);
    XiHandle<XiControlImp> column;
    if (list.IsSet())
        list->GetChild(column, obj->column);
    if (column.IsEmpty() || !column->IsKindOf(XiColumnBaseImp::StaticTypeId()))
        return column;
    XiHandle<XiControlImp> cell;
    static_cast<XiColumnBaseImp&>(*column).MakeCell(cell, obj);
    return cell.IsSet() ? cell : column;
}

// The control that stands for a row: the wrapper its list makes over the
// event's row record (the runtime lists' rows make their row current and
// take its clicks), else the list itself.
XiHandle<XiControlImp> ControlOfRow(XiObj* obj) {
    if (!obj || obj->type != XIT_ROW)
        return ControlOf(obj);
    XiHandle<XiControlImp> list = ControlOf(obj->parent);
    if (list.IsEmpty() || !list->IsKindOf(XiListBaseImp::StaticTypeId()))
        return list;
    XiHandle<XiControlImp> row;
    static_cast<XiListBaseImp&>(*list).MakeRow(row, obj);
    return row.IsSet() ? row : list;
}

void Refuse(XiEvent& event, bool answer) {
    event.refused = answer ? 0 : 1;
}

char* CopyToXinMemory(const char* text, int32_t length) {
    auto* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(length) + 1));
    if (copy) {
        std::memcpy(copy, text, static_cast<size_t>(length));
        copy[length] = '\0';
    }
    return copy;
}

// A list's request for the contents of one cell: the handler fills the
// record, and the answers go back into the list's record.
// The record requests 19, 20, 21 and 23: the window answers through the
// record's words, which go back into the event.
void RecordRequest(XiWindowImp& w, XiEvent& event) {
    auto& rec = event.v.record;
    XiRecordRequest r;
    if (event.type == kXiEventRecordRequest21 || event.type == kXiEventRecordRequest23)
        r.first = rec.first;
    r.second = rec.second;
    r.third = rec.third;
    r.color = XiColor(rec.color);
    r.value = static_cast<int16_t>(rec.value);
    r.flag = rec.flag;
    const XiHandle<XiControlImp> c = ControlOf(XiEventObj(&event));
    bool answer = true;
    switch (event.type) {
    case kXiEventRecordRequest19:
        answer = w.OnRecordRequest19(c, r);
        break;
    case kXiEventRecordRequest20:
        answer = w.OnRecordRequest20(c, r);
        break;
    case kXiEventRecordRequest21:
        answer = w.OnRecordRequest21(c, r);
        break;
    default:
        answer = w.OnRecordRequest23(c, r);
        break;
    }
    Refuse(event, answer);
    rec.second = r.second;
    rec.third = r.third;
    rec.color = r.color;
}

void CellRequest(XiWindowImp& w, XiEvent& event) {
    auto& cell = event.v.cell;
    XiCellRequest r;
    r.first = cell.first;
    r.value = static_cast<int16_t>(cell.value);
    r.capacity = static_cast<int16_t>(cell.size - 1);
    r.attributes = cell.attrib;
    r.second = cell.second;
    r.color1 = XiColor(cell.color1);
    r.color2 = XiColor(cell.color2);
    r.third = cell.third;
    const int16_t capacity = r.capacity;
    w.OnCellRequest(ControlOf(XiEventObj(&event)), r);

    if (r.capacity == capacity) {
        if (capacity >= 0 && cell.text) {
            const int32_t n = std::min<int32_t>(capacity, r.text.GetLength());
            std::memcpy(cell.text, r.text.c_str(), static_cast<size_t>(n));
            cell.text[n] = '\0';
            cell.text[capacity] = '\0';
        }
    } else {
        // A buffer that fits the whole text; its size must fit the 16-bit word.
        const int32_t length = std::min<int32_t>(r.text.GetLength(), UINT16_MAX - 1);
        if (char* buffer = CopyToXinMemory(r.text.c_str(), length)) {
            cell.text = buffer;
            cell.size = static_cast<uint16_t>(length + 1);
        }
    }
    cell.attrib = r.attributes;
    cell.bitmap = r.bitmap.IsSet() ? r.bitmap->GetImage() : nullptr;
    if (r.bitmap2.IsSet())
        cell.bitmap2 = r.bitmap2->GetImage();
    cell.second = r.second;
    cell.color1 = r.color1;
    cell.color2 = r.color2;
    cell.third = r.third;
    if (r.object_given && cell.object)
        *cell.object = XiCellRequest::SharedObject();
    switch (r.alignment) {
    case 1:
        cell.align1 = 1;
        break;
    case 2:
        cell.align1 = 1;
        cell.align2 = 1;
        break;
    case 3:
        cell.align1 = 1;
        cell.align3 = 1;
        break;
    default:
        break;
    }
    cell.value2 = r.byte;
    cell.tip = r.tip.IsEmpty() ? nullptr : CopyToXinMemory(r.tip.c_str(), r.tip.GetLength());
}

// A native child control's notification (scroll bars, tab changes).
void ControlNotification(XiWindowImp& w, XiInterfaceImp& itf, XiEvent& event) {
    auto& n = event.v.xin_event.v.control;
    XiNotifyEvent r;
    r.control_id = n.id;
    r.code = n.kind;
    r.parameter = reinterpret_cast<uintptr_t>(n.record);
    if (n.kind == kXiNotifyHScroll || n.kind == kXiNotifyVScroll) {
        r.thumb = n.position;
        r.action = n.action;
    } else if (n.kind == kXiNotifyTabChange) {
        r.parameter = 0;
        r.tab_id = n.action;
        r.changing = Low8(n.position);
    }
    XiHandle<XiControlImp> control;
    if (n.id == kFocusControlId) {
        itf.GetFocusControl(control);
        if (control.IsSet() && !control->IsSelfDrawn())
            control.Reset();
    } else {
        itf.FindById(control, n.id);
    }
    Refuse(event, w.OnTabChange(control, r));
    if (n.kind == kXiNotifyTabChange)
        n.veto = r.answer;
}

// A native event of the window: the second dispatch, on the native type.
void NativeEvent(XiWindowImp& w, XiInterfaceImp& itf, XiEvent& event) {
    XinEvent& e = event.v.xin_event;
    const auto mouse = [&e] {
        return XiMouseEvent(XiPoint{e.v.mouse.v, e.v.mouse.h}, Low8(e.v.mouse.shift), Low8(e.v.mouse.control),
                            static_cast<int16_t>(e.v.mouse.button), 0);
    };
    switch (e.type) {
    case XinEventFocus:
        w.SetActive(Low8(e.v.focus.active));
        break;
    case XinEventMove: {
        XiMoveEvent r{e.v.move.h, e.v.move.v};
        w.OnMove(r);
        break;
    }
    case XinEventResize: {
        XiSizeEvent r{e.v.size.width, e.v.size.height, Low8(e.v.size.minimized), Low8(e.v.size.maximized)};
        w.OnSize(r);
        break;
    }
    case XinEventUpdate: {
        XiRectEvent r{XiRect{e.v.paint.top, e.v.paint.left, e.v.paint.bottom, e.v.paint.right}};
        w.OnNativePaint(r);
        break;
    }
    case XinEventMouseDown: {
        XiMouseEvent r = mouse();
        Refuse(event, w.OnMouseDown(r));
        break;
    }
    case XinEventMouseUp: {
        XiMouseEvent r = mouse();
        Refuse(event, w.OnMouseUp(r));
        break;
    }
    case XinEventMouseMove: {
        XiMouseEvent r = mouse();
        w.OnMouseMove(r);
        const XiString& hover = XiMouseEvent::GetHoverText();
        e.v.mouse.help_text = hover.IsEmpty() ? nullptr : hover.c_str();
        break;
    }
    case XinEventMouseDouble: {
        XiMouseEvent r = mouse();
        Refuse(event, w.OnMouseDoubleClick(r));
        break;
    }
    case XinEventCharacter: {
        XiKeyEvent r{static_cast<int16_t>(e.v.key.key), Low8(e.v.key.shift), Low8(e.v.key.control),
                     Low8(e.v.key.alt), 0};
        Refuse(event, w.OnWindowKey(r));
        break;
    }
    case XinEventVScroll: {
        XiScrollEvent r{e.v.scroll.action, e.v.scroll.position};
        w.OnVScroll(r);
        break;
    }
    case XinEventHScroll: {
        XiScrollEvent r{e.v.scroll.action, e.v.scroll.position};
        w.OnHScroll(r);
        break;
    }
    case XinEventControl:
        ControlNotification(w, itf, event);
        break;
    case XinEventTimer: {
        XiTimerEvent r{static_cast<int32_t>(e.v.timer.id)};
        w.OnTimer(r);
        break;
    }
    case XinEventHelp:
        Refuse(event, w.OnHelp());
        break;
    case XinEventMouseWheel: {
        // The point under the wheel comes in the task window's coordinates.
        XinPoint at{e.v.wheel.v, e.v.wheel.h};
        if (XinWindow* native = w.GetNativeWindow())
            XinWindowPointsTranslate(XinWindowTaskGet(), native, &at, 1);
        XiMouseEvent r(at, Low8(e.v.wheel.shift), Low8(e.v.wheel.control), 2,
                       static_cast<int16_t>(e.v.wheel.delta));
        Refuse(event, w.OnMouseWheel(r));
        break;
    }
    case XinEventUser: {
        XiNative24Record r{e.v.user.a, e.v.user.b};
        w.OnNative24(r);
        break;
    }
    case XinEventVisible:
        w.OnPositionChanged(Low8(e.v.visibility.shown));
        break;
    case XinEventDragEnter:
        e.v.drag.result = 1;
        break;
    case XinEventDragOver:
    case XinEventDrop: {
        if (!e.v.drag.format_data && !e.v.drag.text) {
            e.v.drag.result = 0; // nothing to drop
            break;
        }
        XiDropEvent r;
        r.point = XiPoint{e.v.drag.v, e.v.drag.h};
        r.data = reinterpret_cast<uintptr_t>(e.v.drag.format_data);
        r.size = e.v.drag.format_size;
        if (e.v.drag.text)
            r.text = XiString(e.v.drag.text);
        r.flag = e.v.drag.key_state;
        r.word1 = e.v.drag.item;
        r.word2 = static_cast<uint32_t>(e.v.drag.sub_item);
        Refuse(event, e.type == XinEventDragOver ? w.CanDrop(r) : w.Drop(r));
        e.v.drag.result = r.answers[0];
        e.v.drag.insert_point = r.answers[1];
        e.v.drag.above = r.answers[2];
        break;
    }
    case XinEventDragLeave:
        w.OnDrop31();
        break;
    case XinEventNotify:
        w.OnNotify36(e.v.notify.value);
        break;
    case XinEventShortcut: {
        XiNotify37Record r{XiPoint{e.v.shortcut.a, e.v.shortcut.b}, static_cast<uint32_t>(e.v.shortcut.c),
                           static_cast<uint32_t>(e.v.shortcut.d)};
        w.OnNotify37(r);
        break;
    }
    case 41:
        w.OnEvent10_41();
        break;
    case XinEventButtonDrawQuery:
        event.refused = 0;
        break;
    case XinEventPrintUpdate: {
        const auto& b = e.v.button_draw;
        XiNative44Record r{XiRect{b.top, b.left, b.bottom, b.right}, b.button};
        w.OnNative44(r);
        break;
    }
    default:
        break;
    }
}

void Dispatch(XiWindowImp& w, XiInterfaceImp& itf, XiObj* c_itf, XiEvent& event) {
    XiObj* obj = XiEventObj(&event);
    switch (event.type) {
    case kXiEventFieldKey:
    case kXiEventCellKey: {
        auto& k = event.v.key;
        XiKeyEvent r{k.key, Low8(k.shift), Low8(k.control), Low8(k.alt),
                     static_cast<uint8_t>(k.fourth & 0xFF)};
        Refuse(event, w.OnChar(event.type == kXiEventCellKey ? ControlOfCell(obj) : ControlOf(obj), r));
        k.key = r.key;
        break;
    }
    case kXiEventFieldActivate:
        w.OnActivate(ControlOf(obj));
        break;
    case kXiEventFieldChanged:
        w.OnChange(ControlOf(obj));
        break;
    case kXiEventFieldLeave:
    case kXiEventGroupLeave:
    case kXiEventFormLeave:
    case kXiEventColumnLeave:
    case kXiEventListLeave:
    case kXiEventSelfDrawnLeave:
    case kXiEventCellLeave:
    case kXiEventRowLeave: {
        XiFocusEvent r;
        r.control = event.type == kXiEventCellLeave  ? ControlOfCell(obj)
                    : event.type == kXiEventRowLeave ? ControlOfRow(obj)
                                                     : ControlOf(obj);
        r.argument = event.value;
        Refuse(event, w.OnLoseFocus(r));
        break;
    }
    case kXiEventFieldEnter:
    case kXiEventGroupEnter:
    case kXiEventFormEnter:
    case kXiEventColumnEnter:
    case kXiEventListEnter:
    case kXiEventSelfDrawnEnter:
        Refuse(event, w.OnGetFocus(ControlOf(obj)));
        break;
    case kXiEventCellEnter:
        Refuse(event, w.OnGetFocus(ControlOfCell(obj)));
        break;
    case kXiEventRowEnter:
        Refuse(event, w.OnGetFocus(ControlOfRow(obj)));
        break;
    case kXiEventScroll: {
        XiEvent9Record r{static_cast<uint8_t>(event.v.scroll.before & 0xFF),
                         static_cast<uintptr_t>(event.v.scroll.dh),
                         static_cast<uintptr_t>(event.v.scroll.dv)};
        w.OnEvent9(r);
        break;
    }
    case kXiEventXinPre:
        NativeEvent(w, itf, event);
        break;
    case kXiEventXinPost:
        w.OnRawEvent(event);
        break;
    case kXiEventCreate:
        if (!w.GetNativeWindow())
            w.SetNative(itf.GetWindowHandle());
        w.OnOpen();
        break;
    case kXiEventButton:
        w.OnSelect(ControlOfCell(obj));
        break;
    case kXiEventDestroy:
        w.OnRawEvent(event);
        w.OnDestroy();
        break;
    case kXiEventCloseRequest: {
        const bool answer = w.CanClose(false);
        Refuse(event, answer);
        if (answer)
            w.OnClose();
        break;
    }
    case kXiEventMenuCommand: {
        XiCommandEvent r{static_cast<int32_t>(event.v.menu.tag), Low8(event.v.menu.shift),
                         Low8(event.v.menu.control)};
        w.OnCommand(r);
        break;
    }
    case kXiEventCellActivate:
        w.OnActivate(ControlOfCell(obj));
        break;
    case kXiEventRecordRequest19:
    case kXiEventRecordRequest20:
    case kXiEventRecordRequest21:
    case kXiEventRecordRequest23:
        RecordRequest(w, event);
        break;
    case kXiEvent22: {
        auto& e22 = event.v.event22;
        XiEvent22Record r{e22.word, 50, static_cast<uint8_t>(e22.flag & 0xFF), 0};
        w.OnEvent22(ControlOf(obj), r);
        e22.result = static_cast<uint16_t>(r.result);
        e22.result_word = r.result_word;
        break;
    }
    case kXiEventCellRequest:
        CellRequest(w, event);
        break;
    case kXiEventCellChanged:
        w.OnChange(ControlOfCell(obj));
        break;
    case kXiEventListRequest: {
        XiEvent34Record r{static_cast<uintptr_t>(event.v.list.record)};
        w.OnEvent34(ControlOf(obj), r);
        break;
    }
    case kXiEvent35: {
        XiEvent35Record r{event.v.event35.first, event.v.event35.second, 2};
        w.OnEvent35(ControlOf(obj), r);
        event.v.event35.result = r.result;
        break;
    }
    case kXiEventListNoRow: {
        auto& row = event.v.row;
        XiRowEventRecord r;
        for (int i = 0; i < 4; ++i)
            r.flags[i] = static_cast<uint8_t>(row.flags[i] & 0xFF);
        r.word = row.word;
        r.flag5 = static_cast<uint8_t>(row.flag5 & 0xFF);
        Refuse(event, w.OnRowEvent(ControlOfRow(obj), r));
        break;
    }
    case kXiEventPaintDone: {
        const auto& p = event.v.xin_event.v.paint;
        XiRectEvent r{XiRect{p.top, p.left, p.bottom, p.right}};
        w.DrawControls(r);
        break;
    }
    case kXiEvent38: {
        XiEvent38Record r{event.v.event38.word, 0, 1};
        Refuse(event, w.OnEvent38(ControlOf(obj), r));
        break;
    }
    case kXiEvent39: {
        XiEvent39Record r{event.v.event39.first, event.v.event39.second, event.v.event39.value == 0};
        Refuse(event, w.OnEvent39(ControlOf(obj), r));
        break;
    }
    case kXiEvent40: {
        XiHandle<XiControlImp> child;
        if (XiHandle<XiControlImp> list = ControlOf(obj); list.IsSet())
            list->GetChild(child, event.v.event40.child);
        XiEvent40Record r{event.v.event40.first, event.v.event40.second};
        Refuse(event, w.OnEvent40(child, r));
        break;
    }
    case kXiEvent41: {
        auto& e41 = event.v.event41;
        XiEvent41Record r;
        r.control = ControlOf(obj);
        r.first = e41.first;
        r.second = e41.second;
        for (int i = 0; i < 4; ++i)
            r.flags[i] = static_cast<uint8_t>(e41.flags[i] & 0xFF);
        w.OnEvent41(ControlOf(e41.list), r);
        break;
    }
    case kXiEventContextClick: {
        XiEvent42Record r{XiPoint{event.v.point.v, event.v.point.h}};
        w.OnEvent42(ControlOf(obj), r);
        break;
    }
    case kXiEvent45: {
        auto& e45 = event.v.event45;
        XiEvent45Record r;
        if (e45.text)
            r.text = XiString(e45.text);
        r.word = e45.word;
        r.flag = static_cast<uint8_t>(e45.flag & 0xFF);
        // The handler's answer itself, not its refusal.
        event.refused = w.OnEvent45(ControlOf(obj), r) ? 1 : 0;
        break;
    }
    case kXiEventMoved: {
        XiRectEvent r{event.v.moved.rect};
        w.OnEvent46(ControlOf(obj), r);
        break;
    }
    case kXiEvent47:
        w.OnEvent47(ControlOf(obj), event.v.event47.word);
        break;
    case kXiEvent48: {
        XiEvent48Record r{event.v.event48.word, static_cast<uint8_t>(event.v.event48.flag & 0xFF)};
        w.OnEvent48(ControlOf(obj), r);
        break;
    }
    case kXiEventFocusDone:
        w.OnEvent49();
        break;
    default:
        break;
    }
    (void)c_itf;
}

} // namespace

void XiInterfaceEventHandler(XiObj* c_itf, XiEvent* event) {
    if (!c_itf || !event)
        return;
    XiHandle<XiInterfaceImp> itf(reinterpret_cast<XiInterfaceImp*>(c_itf->app_data));
    XiHandle<XiWindowImp> w;
    if (itf.IsSet())
        itf->GetWindow(w);
    if (w.IsSet()) {
        const bool nativeFocus = event->type == kXiEventXinPre && event->v.xin_event.type == XinEventFocus;
        if (event->type != kXiEventXinPost && !nativeFocus && XiWindowImp::ClearWindowBeingCreated(w.Get()))
            itf->OnFirstEvent(c_itf);
        if (XiApplication* app = XiApplication::Get())
            app->PreviewEvent(w, *event);
        Dispatch(*w, *itf, c_itf, *event);
        w.Reset();
    }
    if (XiWindowImp::IsQuitRequested())
        XinAppQuit();
}
