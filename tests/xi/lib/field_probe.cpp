// Opens a main frame and in it the borderless popup "XI-Field-Probe" with
// one field (pixel rectangle from 20, 20 on the popup), prints "field <x> <y>"
// with the field text's screen position once shown, and after every key
// "text <text> <start> <end>". Half a second after the last key it reads the
// screen back: "grab <selected> <plain>", the number of pixels in the text
// colour in the cell of the second character (selected: exchanged colours,
// mostly text colour) and of the first (mostly background). Ends after the
// grab, or after 15 seconds.
#include <cstdio>

#include "platform/window/message_queue.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "platform/gdi/screen_grab.h"
#include "platform/window/window.h"
#include "xi/base/font.h"
#include "xi/text/field.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/window_create.h"

namespace {

constexpr uint32_t kFore = 0x0000C0, kBack = 0xFFFFE0;

STX_RECORD* g_field = nullptr;
XiFontHandle g_font;
XinWindow* g_popup = nullptr;
plat::POINT g_origin{0, 0}; // the popup's client origin on the screen

void Callback(STX_EVENT* e) {
    if (e->type == kStxWantsFocus && !e->stx->focused)
        stx_focus_set(e->stx, 1);
}

// Text-colour pixels of the character cell [from, from + 1) of the field's text.
int32_t ForePixels(int32_t from) {
    const XiRect& t = g_field->text_rect;
    const int32_t x0 = t.left + g_font->TextWidth(g_field->text->text, from);
    const int32_t x1 = t.left + g_font->TextWidth(g_field->text->text, from + 1);
    int32_t n = 0;
    for (int32_t y = t.top; y < t.top + g_field->text->line_height; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const plat::COLORREF c = plat::ScreenPixelGet(g_origin.x + x, g_origin.y + y);
            n += c == plat::RGB(0, 0, 0xC0);
        }
    }
    return n;
}

void Grab(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    std::printf("grab %d %d\n", ForePixels(1), ForePixels(0));
    std::fflush(stdout);
    plat::PostQuitMessage(0);
}

void Handler(XinWindow*, XinEvent* event) {
    if (!g_field)
        return;
    stx_event(g_field, event);
    if (event->type != XinEventCharacter)
        return;
    int32_t start = 0, end = 0;
    stx_get_selection(g_field, &start, &end);
    std::printf("text %s %d %d\n", stx_get_text(g_field, nullptr, 0), start, end);
    std::fflush(stdout);
    plat::SetTimer(nullptr, 7, 500, Grab); // restarted by every key
}

} // namespace

int main() {
    XinAppBase app("XI-Field-Probe");
    if (!ProbeFrameStart("XI-Field-Main"))
        return 1;
    XiRect rect{100, 100, 200, 400};
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 6;
    def.popup_mode = 3;
    def.title = "XI-Field-Probe";
    def.visible = 1;
    def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = Handler;
    if (XinWindowCreate(&g_popup, &def) != 1 || !g_popup)
        return 1;
    XiFontGet(g_font, 3, 12, false, false, false);
    XiFontSetDefault(g_font);
    STX_DEF field{};
    field.top = 20;
    field.left = 20;
    field.width = 200;
    field.attrib = kStxEnabled | kStxVisible | kStxFrame;
    field.buf_size = 40;
    field.font = g_font;
    field.fore_color = field.active_fore_color = kFore;
    field.back_color = field.active_back_color = kBack;
    field.callback = Callback;
    XiRect button{};
    g_field = stx_create(g_popup, &field, &button);
    if (!g_field)
        return 1;
    stx_draw(g_field, 0);
    plat::ClientToScreen(g_popup->native->GetSafeHwnd(), &g_origin);
    std::printf("field %d %d\n", g_origin.x + g_field->text_rect.left + 2,
                g_origin.y + g_field->text_rect.top + 3);
    std::fflush(stdout);
    xiprobe::StartDeadline();
    const int code = app.Run();
    stx_delete(g_field);
    g_font = XiFontHandle();
    XiFontReleaseDefault();
    XiFontReleaseEmpty();
    return code;
}
