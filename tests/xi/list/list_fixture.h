#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/xi/list/served_rows.h"
#include "tests/xin/xin_fixture.h"
#include "xi/base/font.h"
#include "xi/list/list_manager.h"
#include "xin/event.h"

namespace xi_list_test {

// An owner that serves the records 1 to n from memory, in that order, and
// logs every event the list sends it.
struct FakeOwner {
    int32_t count = 0;
    std::vector<LmEvent> log;
    LM* destroy_on = nullptr; // when set, the next event of this type deletes the list
    int32_t destroy_type = -1;
    const char* cell_text = nullptr; // every cell's text; null: "r<record>c<column>"
    std::function<std::string(int32_t record, int32_t column)> text_of; // when set, the cells' texts
    std::set<int32_t> refuse;                                           // event types answered "refused"
    bool follow_focus = false;          // event 3 moves the focus into the cell, as the interface does
    std::function<void(LmEvent*)> also; // runs after the answer, for a test's own words

    void Answer(LmEvent* e) {
        log.push_back(*e);
        const auto asked = static_cast<int32_t>(e->words[kLmWordTarget]);
        switch (e->type) {
        case kLmEvCellRequest: {
            auto* buffer = reinterpret_cast<char*>(e->words[kLmWordText]);
            const std::string text = text_of ? text_of(asked, e->column)
                                     : cell_text
                                         ? cell_text
                                         : "r" + std::to_string(asked) + "c" + std::to_string(e->column);
            std::snprintf(buffer, e->words[kLmWordTextSize], "%s", text.c_str());
            break;
        }
        case kLmEvRecPosition: // first row at its top, the last at its bottom
            e->words[kLmWordRecord] =
                static_cast<uint32_t>((asked - (e->words[kLmWordCurrent] ? 1 : 0)) * 100 / count);
            break;
        case kLmEvCompare: {
            const auto b = static_cast<int32_t>(e->words[kLmWordCurrent]);
            e->words[kLmWordRecord] = b == asked ? kLmEqual : b > asked ? kLmBAfterA : kLmBBeforeA;
            break;
        }
        default:
            ServeRecordRow(e, count);
            break;
        }
        if (refuse.count(e->type))
            e->words[kLmWordRefused] = 1;
        else if (follow_focus && e->type == kLmEvFocusCell)
            lm_focus_cell_set(e->lm, e->row, e->column);
        if (also)
            also(e);
        if (destroy_on && e->type == destroy_type) {
            lm_delete(*destroy_on);
            destroy_on = nullptr;
        }
    }
    // The events of one type, in order.
    std::vector<LmEvent> Of(int32_t type) const {
        std::vector<LmEvent> out;
        for (const LmEvent& e : log)
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    int32_t Sent(int32_t type) const {
        int32_t n = 0;
        for (const LmEvent& e : log)
            n += e.type == type;
        return n;
    }
};

inline FakeOwner*& CurrentOwner() {
    static FakeOwner* owner = nullptr;
    return owner;
}

inline void OwnerCallback(LmEvent* e) {
    if (CurrentOwner())
        CurrentOwner()->Answer(e);
}

class ListManagerTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        CurrentOwner() = &owner;
        saved_handler = XinErrorHandlerGet();
        XinErrorHandlerSet(RecordError);
        Errors().clear();
    }
    void TearDown() override {
        lm_set_services(nullptr);
        for (LM lm : made)
            if (lm)
                lm_delete(lm);
        CurrentOwner() = nullptr;
        XinErrorHandlerSet(saved_handler);
        XiFontReleaseDefault();
        XiFontReleaseEmpty();
        XinTest::TearDown();
    }
    // A list at (top, left) 100 pixels high; visible rows 0: as the height holds.
    LM Make(int32_t visible_rows = 0, int32_t top = 10, int32_t left = 20,
            const std::function<void(LmDef&)>& adjust = nullptr, XinWindow* window = nullptr) {
        LmDef def{};
        def.rect = XiRect{top, left, top + 100, left + 300};
        def.callback = OwnerCallback;
        def.visible_rows = visible_rows;
        def.font = Font();
        if (adjust)
            adjust(def);
        LM lm = lm_create(window ? window : DocRecord(), &def);
        made.push_back(lm);
        return lm;
    }
    static XiFontHandle Font() {
        XiFontHandle font;
        XiFontGet(font, 1, 10, false, false, false);
        return font;
    }
    void Forget(LM lm) {
        for (LM& m : made)
            if (m == lm)
                m = nullptr;
    }
    static std::vector<int32_t>& Errors() {
        static std::vector<int32_t> codes;
        return codes;
    }
    static uint16_t RecordError(int32_t code, int32_t, int32_t) {
        Errors().push_back(code);
        return 0; // go on
    }
    // A mouse or key event.
    static XinEvent Mouse(uint32_t type, int32_t v, int32_t h, bool shift = false, bool control = false) {
        XinEvent e = XinEventMake(type);
        e.v.mouse.v = v;
        e.v.mouse.h = h;
        e.v.mouse.shift = shift;
        e.v.mouse.control = control;
        return e;
    }
    static int32_t Key(LM lm, int32_t key, bool control = false) {
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = static_cast<uint16_t>(key);
        e.v.key.control = control;
        return lm_event(nullptr, lm, &e);
    }
    static int32_t Click(LM lm, int32_t v, int32_t h, bool shift = false, bool control = false) {
        XinEvent down = Mouse(XinEventMouseDown, v, h, shift, control);
        const int32_t result = lm_event(nullptr, lm, &down);
        XinEvent up = Mouse(XinEventMouseUp, v, h, shift, control);
        lm_event(nullptr, lm, &up);
        return result;
    }
    // The middle of a cell's text area, in window pixels.
    static XiPoint CellPoint(LM lm, int32_t row, int32_t column) {
        XiRect r{};
        lm_get_cell_rect(&r, lm, row, column, true, true);
        return XiPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
    FakeOwner owner;
    std::vector<LM> made;
    XinErrorHandler saved_handler = nullptr;
};

} // namespace xi_list_test
