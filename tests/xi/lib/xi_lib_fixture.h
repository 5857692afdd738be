/*
 * Builds interfaces from definition records made in memory, drives them with made-up events, and
 * lets a test read back errors, events and pixels. A test grows a definition tree with the builder
 * helpers, hands its root to Make, then looks at the logs or the window. The error list, event log
 * and reaction are function-local statics shared by the whole test program, so SetUp empties the
 * two logs and TearDown takes the reaction away. Clean-up has an order: interfaces go before the
 * definitions they were made from, and the native frame goes last.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window/window.h"
#include "tests/xi/list/window_pixels.h"
#include "tests/xin/xin_fixture.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"

// A main frame (from the native layer's fixture) in which interfaces are
// made from definition trees; numbered errors are recorded instead of
// ending the process, and every XI event a callback sees is logged.
namespace xi_test {

inline std::vector<int32_t>& Errors() {
    static std::vector<int32_t> errors;
    return errors;
}

inline uint16_t RecordError(int32_t code, int32_t, int32_t) {
    Errors().push_back(code);
    return 0;
}

// The two object pointers are kept as they came, so once the interface is deleted they may be
// compared but not followed.
struct SeenEvent {
    XiObj* itf;
    int32_t type;
    uint32_t xin_type; // of pre- and post-events
    XiObj* obj;
    int32_t value;
};

inline std::vector<SeenEvent>& Events() {
    static std::vector<SeenEvent> events;
    return events;
}

// Tests put their own reaction here (after the event is logged).
inline void (*&Reaction())(XiObj*, XiEvent*) {
    // The accessor returns a reference to this pointer, so a test installs its function with a
    // plain assignment; null means no reaction.
    static void (*reaction)(XiObj*, XiEvent*) = nullptr;
    return reaction;
}

inline void LoggingCallback(XiObj* itf, XiEvent* event) {
    const bool native = event->type == kXiEventXinPre || event->type == kXiEventXinPost;
    Events().push_back(
        {itf, event->type, native ? event->v.xin_event.type : 0, XiEventObj(event), event->value});
    // Logging comes first, so the event is on record even when the reaction deletes the interface,
    // and events the reaction causes are logged after it.
    if (Reaction())
        Reaction()(itf, event);
}

// Made-up native events, as the event core builds them.
inline XinEvent MouseEvent(uint32_t type, int32_t v, int32_t h, uint16_t button = 0) {
    XinEvent e = XinEventMake(type);
    e.v.mouse.v = v;
    e.v.mouse.h = h;
    e.v.mouse.button = button;
    return e;
}

inline XinEvent CharEvent(uint16_t key, uint16_t shift = 0, uint16_t alt = 0) {
    XinEvent e = XinEventMake(XinEventCharacter);
    e.v.key.key = key;
    e.v.key.shift = shift;
    e.v.key.alt = alt;
    return e;
}

// Definition records built directly in tree memory, as the builders do.
inline XiObjDef* AddDef(XiObjDef* parent, int32_t type, int32_t cid, void* type_def) {
    auto* def = XiTreeNew<XiObjDef>(parent);
    def->type = type;
    def->cid = cid;
    def->parent = parent;
    def->type_def = type_def;
    if (parent) {
        // Rounds up to whole steps with room for one more pointer: no children give kXiChildStep
        // slots, kXiChildStep - 1 children still the same, and kXiChildStep children twice as
        // many. The store at index nbr_children therefore always fits.
        const uint32_t slots = (parent->nbr_children / kXiChildStep + 1) * kXiChildStep;
        void* grown = parent->children ? XiTreeRealloc(parent->children, slots * sizeof(XiObjDef*))
                                       : XiTreeAlloc(slots * sizeof(XiObjDef*), parent);
        parent->children = static_cast<XiObjDef**>(grown);
        parent->children[parent->nbr_children++] = def;
    }
    return def;
}

// The record is allocated under its definition, so the definition must exist first. That is why
// the builders pass nullptr to AddDef and set type_def afterwards.
template <class T> T* TypeDef(XiObjDef* owner) {
    return XiTreeNew<T>(owner);
}

inline XiObjDef* ItfDef(XiItfCallback callback = LoggingCallback) {
    XiObjDef* def = AddDef(nullptr, XIT_ITF, 1, nullptr);
    auto* id = TypeDef<XiItfDef>(def);
    id->callback = callback;
    id->type_hint = 1;
    id->visible = 1;
    id->enabled = 1;
    id->win_flag1 = 1;
    def->type_def = id;
    return def;
}

// The text pointer is stored as given, not copied here, so the string has to outlive the
// definition; a literal does.
inline XiObjDef* ButtonDef(XiObjDef* parent, int32_t cid, int32_t kind, const char* text, XiRect pixel_rect) {
    XiObjDef* def = AddDef(parent, XIT_BTN, cid, nullptr);
    auto* bd = TypeDef<XiBtnDef>(def);
    bd->kind = kind;
    bd->text = const_cast<char*>(text);
    bd->pixel_rect = pixel_rect;
    bd->attrib = kXiAttrVisible | kXiAttrEnabled;
    bd->native_mode = 1;
    def->type_def = bd;
    return def;
}

inline XiObjDef* RectDef(XiObjDef* parent, int32_t cid, XiRect pixel_rect) {
    XiObjDef* def = AddDef(parent, XIT_RECT, cid, nullptr);
    auto* rd = TypeDef<XiRectDef>(def);
    rd->pixel_rect = pixel_rect;
    rd->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = rd;
    return def;
}

inline XiObjDef* TextDef(XiObjDef* parent, int32_t cid, const char* text, XiRect pixel_rect) {
    XiObjDef* def = AddDef(parent, XIT_TEXT, cid, nullptr);
    auto* td = TypeDef<XiTextDef>(def);
    td->pixel_rect = pixel_rect;
    td->text = const_cast<char*>(text);
    td->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = td;
    return def;
}

inline XiObjDef* LineDef(XiObjDef* parent, int32_t cid, XiPoint a, XiPoint b) {
    XiObjDef* def = AddDef(parent, XIT_LINE, cid, nullptr);
    auto* ld = TypeDef<XiLineDef>(def);
    ld->pixel_point1 = a;
    ld->pixel_point2 = b;
    ld->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = ld;
    return def;
}

inline XiObjDef* FormDef(XiObjDef* parent, int32_t cid) {
    XiObjDef* def = AddDef(parent, XIT_FORM, cid, nullptr);
    def->type_def = TypeDef<XiFormDef>(def);
    return def;
}

inline XiObjDef* FieldDef(XiObjDef* parent, int32_t cid, XiRect pixel_rect) {
    XiObjDef* def = AddDef(parent, XIT_FIELD, cid, nullptr);
    auto* fd = TypeDef<XiFieldDef>(def);
    fd->pixel_rect = pixel_rect;
    fd->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = fd;
    return def;
}

inline XiObjDef* ContainerDef(XiObjDef* parent, int32_t cid, XiRect pixel_rect) {
    XiObjDef* def = AddDef(parent, XIT_CONTAINER, cid, nullptr);
    auto* cd = TypeDef<XiContainerDef>(def);
    cd->pixel_rect = pixel_rect;
    def->type_def = cd;
    return def;
}

// Hands the update event straight to the window, so painting does not wait for the message queue.
inline void Paint(XiObj* itf) {
    XinEvent paint = XinEventMake(XinEventUpdate);
    xi_event(XiItfDataOf(itf)->window, &paint);
}

// The pixels of a rectangle of the window's backing store (XI coordinates,
// no scrolling here), by rows.
inline std::vector<uint32_t> Pixels(XiObj* itf, const XiRect& r) {
    return xi_list_test::WindowPixels(XiItfDataOf(itf)->window, r);
}

// Reads the one-pixel rectangle whose bottom and right are one past the point: v 5, h 7 asks for
// {5, 7, 6, 8}. An empty answer gives 0xFFFFFFFF instead of reading p[0].
inline uint32_t PixelAt(XiObj* itf, int32_t v, int32_t h) {
    const std::vector<uint32_t> p = Pixels(itf, {v, h, v + 1, h + 1});
    return p.empty() ? 0xFFFFFFFFu : p[0];
}

class XiLibTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        // Fontconfig reads this variable when it loads its configuration, so it is set before the
        // base fixture starts; the 1 replaces a value already in the environment.
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        XiPrefsReset();
        saved_handler = XinErrorHandlerGet();
        XinErrorHandlerSet(RecordError);
        Errors().clear();
        Events().clear();
    }
    void TearDown() override {
        // Taken away first, so that the deletions and the pumping below no longer run the test's
        // own function.
        Reaction() = nullptr;
        for (XiObj* itf : made) {
            // A test or its reaction may have deleted the interface already; without this check it
            // would be deleted twice.
            if (XiItfAlive(itf))
                xi_delete(itf);
        }
        // Messages left over from the deletions are handled while the definitions still exist.
        plat::PumpUntilIdle();
        for (XiObjDef* def : defs)
            XiDefFree(def);
        XiShutdown();
        XiFontReleaseEmpty();
        XinErrorHandlerSet(saved_handler);
        XinTest::TearDown();
    }
    // Makes the interface of the definition (kept for clean-up); the
    // creation event has been delivered once the queue was flushed.
    XiObj* Make(XiObjDef* def, bool flush = true) {
        // Recorded before the creation, so the definition is freed even if xi_create returns null.
        // A null interface is not recorded.
        defs.push_back(def);
        XiObj* itf = xi_create(nullptr, def);
        if (itf)
            made.push_back(itf);
        if (flush)
            XiFlushDeferredEvents();
        return itf;
    }
    // For a definition that does not go through Make. One given to both would be in the list twice
    // and be freed twice.
    XiObjDef* Keep(XiObjDef* def) {
        defs.push_back(def);
        return def;
    }
    static XiObj* Child(XiObj* obj, int i) { return obj->children[i]; }
    static bool Enabled(XiObj* itf) {
        XinWindow* w = XiItfDataOf(itf)->window;
        return plat::IsWindowEnabled(w->native->GetSafeHwnd()) != 0;
    }
    int CountEvents(const XiObj* itf, int32_t type) const {
        int n = 0;
        for (const SeenEvent& e : Events())
            n += e.itf == itf && e.type == type;
        return n;
    }

    XinErrorHandler saved_handler = nullptr;
    std::vector<XiObj*> made;
    std::vector<XiObjDef*> defs;
};

} // namespace xi_test
