/*
 * Runs the main frame's toolbars and status bar. A toolbar has two halves: a definition, whose
 * state words say how its buttons should look, and a CXinToolBar in the frame's toolbar_list,
 * which ties that definition to a native window. Calls that enable or check a button write the
 * state words first and then copy them to the windows. When another window becomes the owner, the
 * old one's states are saved and its toolbars hidden before the new one's are restored. Places,
 * sizes and button order go to an ini file through QSettings, and are loaded once the toolbars and
 * their buttons exist.
 */
#include "xin/toolbar.h"

#include "xin/dock_bar.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/dock_window.h"
#include "xin/image.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/window_ops.h"

using namespace plat;

namespace {

// A new toolbar's control id is this base plus the number of toolbars in the list; the same number
// sets its cascade point.
constexpr int32_t kFirstPosition = 65000;
constexpr uint32_t kKindPush = 4, kKindRadio = 5, kKindCheck = 6, kKindSeparator = 12;
constexpr WPARAM kCustomizeCommand = 64999;

// An empty folder makes StateFile fall back to the user's configuration folder.
std::string& BarStateFolder() {
    static std::string folder;
    return folder;
}

// The block is zeroed and one byte longer than the text, so copying n bytes leaves it terminated.
// Null comes back for a null text and for a failed allocation alike.
char* TextCopy(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(XinMemoryAllocZero(static_cast<uint32_t>(n + 1)));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Takes a null bar, so the result of a search can be passed in unchecked. The pointer goes into
// the definition's array and must not be kept across XinToolbarButtonAdd, which may move that
// array.
XinToolbarButtonDef* ButtonOf(CXinToolBar* bar, int32_t index) {
    if (!bar || !bar->definition || index < 0 || index >= bar->definition->button_count)
        return nullptr;
    return &bar->definition->buttons[index];
}

// The toolbar windows show what the definition's state words say: every
// button of the command on every toolbar, since the user may have moved the
// button to another toolbar or put a copy of it there.
void ButtonLookSync(CXinToolBar* bar, int32_t index) {
    XinToolbarButtonDef* b = ButtonOf(bar, index);
    XinFrameBase* frame = XinMainFrameGet();
    if (!b || b->kind == kKindSeparator || !frame)
        return;
    for (CXinToolBar* shown : frame->toolbar_list) {
        SECCustomToolBar* window = shown->toolbar;
        for (int i = 0; window && i < window->GetButtonCount(); ++i) {
            // Buttons are matched by command and not by position, as the window's order can differ
            // from the definition's.
            if (window->GetItemID(i) != b->command || (window->GetButtonStyle(i) & TBBS_SEPARATOR))
                continue;
            // Just the disabled and checked bits are replaced; the other style bits of the shown
            // button stay as they are.
            UINT style = window->GetButtonStyle(i) & ~(TBBS_DISABLED | TBBS_CHECKED);
            window->SetButtonStyle(i, style | (XinToolbarButtonStyle(*b) & (TBBS_DISABLED | TBBS_CHECKED)));
        }
    }
}

// Counts the buttons already added to the bar, which during XinToolbarButtonAdd is one fewer than
// the definition holds. The bar must not be null.
void AllButtonsSync(CXinToolBar* bar) {
    for (int32_t i = 0; i < bar->button_count; ++i)
        ButtonLookSync(bar, i);
}

// The menu record of the active window for the enable and check calls:
// the active document or docking window, else the main frame; null for
// any other active child.
XinWindow* ActiveMenuWindow() {
    // The frame is used without a test, so callers make sure first that there is a main frame.
    XinFrameBase* frame = XinMainFrameGet();
    CWnd* active = frame->MDIGetActive();
    if (!active)
        return XinWindowMainFrameGet();
    XinWindow* w = XinMdiChildRecord(active);
    if (!w || (w->kind != XinKindDocument && w->kind != XinKindDockWindow))
        return nullptr;
    return w;
}

QString StateFile() {
    // With the folder /tmp/x and the profile name demo, the state goes to /tmp/x/demo.ini. The
    // path is built anew at each call, so a changed folder or profile name takes effect with the
    // next load or save.
    QString folder = BarStateFolder().empty()
                         ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         : QString::fromStdString(BarStateFolder());
    const char* profile = XinProfileName ? XinProfileName : "VUROZA";
    return folder + "/" + QString::fromLatin1(profile) + ".ini";
}

} // namespace

// ---- the description

POINT CXinToolBar::CascadePoint(int32_t number) {
    // Floating toolbars are staggered by 25 in both directions: number 65000 lands at 100,100 and
    // number 65003 at 175,175.
    const int32_t at = (number - kFirstPosition) * 25 + 100;
    return POINT{at, at};
}

// Binds the definition to the bar and gives the window its first place. The toolbar member has to
// be set before the call, since without a window only the fields are filled in.
void CXinToolBar::Create(XinToolbarDef* def, int32_t value, int32_t number, int32_t allowed, int32_t side,
                         int32_t row, int32_t column) {
    (void)row, (void)column;
    creation_value = value;
    bar_id = toolbar ? toolbar->GetDlgCtrlID() : 0;
    position_number = number;
    definition = def;
    if (!toolbar)
        return;
    DWORD sides = 0;
    // A negative value or bit 16 allows any side; otherwise the low four bits are read one by one.
    // For example, 5 is 1 plus 4 and allows top and left.
    if (allowed < 0 || (allowed & 16)) {
        sides = CBRS_ALIGN_ANY;
    } else {
        if (allowed & 1)
            sides |= CBRS_ALIGN_TOP;
        if (allowed & 8)
            sides |= CBRS_ALIGN_RIGHT;
        if (allowed & 2)
            sides |= CBRS_ALIGN_BOTTOM;
        if (allowed & 4)
            sides |= CBRS_ALIGN_LEFT;
    }
    // The mask clears bit 0 and bits 8 to 15 of the present style and keeps the rest; the switch
    // then adds the bits of the starting side.
    DWORD style = toolbar->GetBarStyle() & 0xFFFF00FE;
    // The starting side is added to the allowed ones, so a bar can dock where it begins even if
    // the caller left that side out: allowed 1 with side 4 gives top and left. Side 0 floats
    // without adding a side, and 16 starts at the top with docking allowed anywhere. Other values
    // add nothing.
    switch (side) {
    case 0:
        style |= CBRS_FLOATING;
        break;
    case 1:
        style |= CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
        sides |= CBRS_ALIGN_TOP;
        break;
    case 2:
        style |= CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
        sides |= CBRS_ALIGN_BOTTOM;
        break;
    case 4:
        style |= CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
        sides |= CBRS_ALIGN_LEFT;
        break;
    case 8:
        style |= CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
        sides |= CBRS_ALIGN_RIGHT;
        break;
    case 16:
        style |= CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
        sides = CBRS_ALIGN_ANY;
        break;
    default:
        break;
    }
    toolbar->EnableDocking(sides);
    toolbar->SetBarStyle(style);
    if (side == 0)
        toolbar->FloatAt(CascadePoint(number));
    toolbar->RecalcLayout();
}

// Translates the state words into style bits: a zero in word 1 disables the button, and a nonzero
// word 2 checks it, which counts for check and radio kinds alone. A radio button with the words 0,
// 1, 1 comes out enabled and checked.
UINT XinToolbarButtonStyle(const XinToolbarButtonDef& button) {
    UINT style = button.state[1] == 0 ? TBBS_DISABLED : 0;
    if (button.kind == kKindSeparator)
        style |= TBBS_SEPARATOR;
    else if (button.kind == kKindCheck || button.kind == kKindRadio)
        style |= TBBS_CHECKBOX | (button.state[2] ? TBBS_CHECKED : 0);
    return style;
}

// Adds to the window the next definition button that it has not taken yet. The definition must
// already hold that button, at the index button_count, so the caller stores the entry and raises
// the definition's count first.
int32_t CXinToolBar::ButtonAdd() {
    if (!definition || definition->button_count == 0 || !definition->buttons || !toolbar)
        return 0;
    const int32_t i = button_count;
    const XinToolbarButtonDef& r = definition->buttons[i];
    const bool separator = r.kind == kKindSeparator;
    // The new button goes after what the toolbar shows now, which the user
    // may have changed.
    const int shown = toolbar->GetButtonCount();
    toolbar->SetButton(shown, separator ? 0 : r.command, separator);
    const bool styled =
        r.kind == kKindSeparator || r.kind == kKindCheck || r.kind == kKindRadio || r.kind == kKindPush;
    // The check mark is left out here and set by ButtonLookSync below, which also brings copies of
    // the command on other toolbars into line.
    if (styled)
        toolbar->SetButtonStyle(shown, XinToolbarButtonStyle(r) & ~TBBS_CHECKED);
    // Separators are entered too, so that a position in command_ids is also the button's index in
    // the definition. MainFrameCommandToolbarFind relies on this.
    command_ids.push_back(r.command);
    ++button_count;
    ButtonLookSync(this, i);
    // Adding a button sends a floating toolbar back to its cascade point, so a saved place has to
    // be loaded after the last button is added.
    if (toolbar->IsFloating())
        toolbar->FloatAt(CascadePoint(position_number));
    return 1;
}

// ---- per-window states

std::vector<XinToolbarState> ToolbarStateListBuild(const char* names) {
    std::vector<XinToolbarState> out;
    if (!names)
        return out;
    std::string text(names);
    size_t start = 0;
    // For "A\nB" the names are cut at 0 to 1 and 2 to 3, then start becomes 4, past the size of 3,
    // and the loop ends. The equal case lets a trailing newline yield one empty name, which is
    // dropped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        if (XinToolbarDef* def = name.empty() ? nullptr : MainFrameToolbarDefinitionGet(name.c_str())) {
            XinToolbarState entry{name, {}};
            for (int32_t i = 0; i < def->button_count; ++i) {
                const uint16_t* s = def->buttons[i].initial_state;
                entry.states.push_back({s[0], s[1], s[2]});
            }
            out.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return out;
}

// Moves button states between an owner's list and the definitions. Restoring copies from the list
// and shows the toolbars again; saving copies into the list and then hides the toolbars unless
// keep is set. Names whose toolbar is gone are passed over.
void ToolbarStatesApply(std::vector<XinToolbarState>& list, bool restore, XinWindow* owner, bool keep) {
    for (XinToolbarState& entry : list) {
        XinToolbarDef* def = MainFrameToolbarDefinitionGet(entry.name.c_str());
        CXinToolBar* bar = MainFrameToolbarGet(entry.name.c_str());
        if (!def || !bar)
            continue;
        // The definition may have gained buttons since the entry was made. Copying the smaller
        // count stays within both arrays, and on a restore the extra buttons keep their present
        // state.
        const size_t n = std::min(entry.states.size(), static_cast<size_t>(def->button_count));
        if (restore) {
            for (size_t i = 0; i < n; ++i)
                std::copy(entry.states[i].begin(), entry.states[i].end(), def->buttons[i].state);
            AllButtonsSync(bar);
            // shown is still set after the hide below, which passes remember as 0, but not after a
            // hide that was to be remembered. A toolbar hidden that way therefore stays hidden
            // when its owner returns.
            if (bar->shown)
                MainFrameToolbarShow(entry.name.c_str(), 1, owner, 1);
            def->shown_at_start = 1;
            continue;
        }
        // The entry is brought to the definition's present count before copying, so buttons added
        // since are saved as well.
        entry.states.resize(static_cast<size_t>(def->button_count));
        for (int32_t i = 0; i < def->button_count; ++i)
            std::copy(def->buttons[i].state, def->buttons[i].state + 3, entry.states[i].begin());
        if (!keep) {
            def->shown_at_start = 0;
            MainFrameToolbarShow(entry.name.c_str(), 0, owner, 0);
        }
    }
}

// ---- main frame operations

int32_t MainFrameToolbarCreate(XinToolbarDef* def, int32_t sides, int32_t side, int32_t row, int32_t column) {
    // Makes the native window and its bar object and enters the bar in the frame's list. The
    // definition is borrowed: the bar keeps the pointer, and the caller frees it after the bar is
    // destroyed, or at once when 0 comes back.
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !def || !def->name)
        return 0;
    const int32_t number = kFirstPosition + static_cast<int32_t>(frame->toolbar_list.size());
    auto* window = new SECCustomToolBar;
    if (!window->Create(frame, static_cast<UINT>(number), def->name)) {
        delete window;
        return 0;
    }
    auto* bar = new CXinToolBar;
    // The window has to be in place before Create, which reads its id and sets its docking sides.
    bar->toolbar = window;
    bar->Create(def, sides, number, sides, side, row, column);
    frame->toolbar_list.push_back(bar);
    bar->shown = 1;
    return 1;
}

// The name is compared with regard to case. XinToolbarCreate refuses a name already in use, so one
// match is enough.
CXinToolBar* MainFrameToolbarGet(const char* name) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !name)
        return nullptr;
    for (CXinToolBar* bar : frame->toolbar_list) {
        if (bar->definition && bar->definition->name && std::strcmp(bar->definition->name, name) == 0)
            return bar;
    }
    return nullptr;
}

XinToolbarDef* MainFrameToolbarDefinitionGet(const char* name) {
    CXinToolBar* bar = MainFrameToolbarGet(name);
    return bar ? bar->definition : nullptr;
}

// Adds the definition's newest button to the window and gives it its images. Call it once for each
// entry, right after the entry has been stored.
int32_t MainFrameToolbarButtonAppend(XinToolbarDef* def) {
    CXinToolBar* bar = def ? MainFrameToolbarGet(def->name) : nullptr;
    if (!bar)
        return 0;
    int32_t added = bar->ButtonAdd();
    if (bar->toolbar && added) {
        // Two positions are in play: the definition index is the bar's count less one, while the
        // window position is the window's own count less one. They differ once the user has added,
        // moved or removed buttons.
        const XinToolbarButtonDef& b = def->buttons[bar->button_count - 1];
        bar->toolbar->SetButtonImages(bar->toolbar->GetButtonCount() - 1,
                                      b.image ? static_cast<HBITMAP>(*b.image) : nullptr,
                                      b.image_pressed ? static_cast<HBITMAP>(*b.image_pressed) : nullptr);
        bar->toolbar->RecalcLayout();
    }
    return added;
}

// Sizes the buttons to the largest image, taking width and height separately: images of 16 by 24
// and 20 by 16 give 20 by 24. A button without an image makes the call fail before any size is
// set, and a toolbar of separators alone keeps its sizes.
int32_t MainFrameToolbarImagesApply(const char* name) {
    CXinToolBar* bar = MainFrameToolbarGet(name);
    if (!bar || !bar->toolbar)
        return 0;
    SIZE largest{1, 1};
    for (int32_t i = 0; i < bar->definition->button_count; ++i) {
        const XinToolbarButtonDef& b = bar->definition->buttons[i];
        if (b.kind == kKindSeparator)
            continue;
        if (!b.image)
            return 0;
        for (CBitmap* image : {b.image, b.image_pressed}) {
            BITMAP info{};
            if (image && image->GetBitmap(&info)) {
                largest.cx = std::max<LONG>(largest.cx, info.bmWidth);
                largest.cy = std::max<LONG>(largest.cy, info.bmHeight);
            }
        }
    }
    if (largest.cx > 1 && largest.cy > 1)
        bar->toolbar->SetSizes(largest);
    bar->toolbar->RecalcLayout();
    return 1;
}

// Removes the window and the bar object but leaves the definition to the caller, whose name
// pointer may well be the definition's own.
void MainFrameToolbarDestroy(const char* name) {
    XinFrameBase* frame = XinMainFrameGet();
    CXinToolBar* bar = MainFrameToolbarGet(name);
    if (!frame || !bar)
        return;
    auto& list = frame->toolbar_list;
    // The bar leaves the list before its window is taken down, so that nothing walking the list
    // meets a half-destroyed toolbar.
    list.erase(std::remove(list.begin(), list.end(), bar), list.end());
    if (bar->toolbar) {
        // Removing from the end keeps the remaining positions valid.
        for (int i = bar->toolbar->GetButtonCount() - 1; i >= 0; --i)
            bar->toolbar->RemoveButton(i);
        bar->toolbar->DestroyWindow();
        frame->RecalcLayout();
    }
    delete bar;
}

// Finds the first toolbar, in list order, whose definition side holds the command; buttons the
// user copied elsewhere play no part. index receives the position in the definition and is left
// untouched when nothing is found.
CXinToolBar* MainFrameCommandToolbarFind(uint32_t command, int32_t* index) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return nullptr;
    for (CXinToolBar* bar : frame->toolbar_list) {
        auto it = std::find(bar->command_ids.begin(), bar->command_ids.end(), command);
        if (it != bar->command_ids.end()) {
            if (index)
                *index = static_cast<int32_t>(it - bar->command_ids.begin());
            return bar;
        }
    }
    return nullptr;
}

// The change goes into the definition's state word, so it also survives a switch of owner. An
// unknown command does nothing.
void MainFrameToolbarButtonEnable(uint32_t command, uint16_t enabled) {
    int32_t index = 0;
    CXinToolBar* bar = MainFrameCommandToolbarFind(command, &index);
    if (XinToolbarButtonDef* b = ButtonOf(bar, index)) {
        b->state[1] = enabled;
        ButtonLookSync(bar, index);
    }
}

// Mode 1 unchecks and mode 2 toggles a check button; any other mode checks. A radio button has no
// toggle, so mode 2 checks it. Push buttons and separators keep their state words.
void XinFrameBase::ToolbarButtonCheck(uint32_t command, int32_t mode) {
    int32_t index = 0;
    CXinToolBar* bar = MainFrameCommandToolbarFind(command, &index);
    XinToolbarButtonDef* b = ButtonOf(bar, index);
    if (!b)
        return;
    const uint16_t value = mode == 1 ? 0 : 1;
    if (b->kind == kKindCheck) {
        b->state[2] = mode == 2 ? (b->state[2] ? 0 : 1) : value;
    } else if (b->kind == kKindRadio) {
        b->state[2] = value;
        // A radio group is an unbroken run of radio entries in the definition, whatever order the
        // window shows. With push, radio, radio, radio, separator, checking index 2 clears 1 and 3
        // and stops at the push button and the separator. Unchecking a radio button leaves its
        // whole group clear.
        XinToolbarButtonDef* all = bar->definition->buttons;
        for (int32_t i = index - 1; i >= 0 && all[i].kind == kKindRadio; --i)
            all[i].state[2] = 0;
        for (int32_t i = index + 1; i < bar->definition->button_count && all[i].kind == kKindRadio; ++i)
            all[i].state[2] = 0;
    }
    AllButtonsSync(bar);
}

// Saving comes first because both windows may list the same toolbar. The other way round, the new
// owner's states would already be in the definition and would be saved as the old owner's. Either
// side may be null.
void XinFrameBase::ToolbarOwnerSwitch(XinWCore* from, XinWCore* to) {
    if (from)
        ToolbarStatesApply(from->toolbars, false, from->record, false);
    if (to)
        ToolbarStatesApply(to->toolbars, true, to->record, false);
}

// Showing a toolbar makes the given window its owner. A hide is ignored when the toolbar has an
// owner and a different one asks; if either side is null the hide goes ahead. So a window that is
// being left cannot hide a toolbar another window has since taken over.
void MainFrameToolbarShow(const char* name, int16_t show, XinWindow* owner, int16_t remember) {
    XinFrameBase* frame = XinMainFrameGet();
    CXinToolBar* bar = MainFrameToolbarGet(name);
    if (!frame || !bar || !bar->toolbar)
        return;
    if (show) {
        bar->toolbar->ShowWindow(SW_SHOW);
        bar->shown = 1;
        bar->definition->owner = owner;
    } else if (!(bar->definition->owner && owner && bar->definition->owner != owner)) {
        bar->toolbar->ShowWindow(SW_HIDE);
        // Without remember the hide is temporary: shown stays set, and ToolbarStatesApply brings
        // the toolbar back with its owner.
        if (remember)
            bar->shown = 0;
    }
    frame->RecalcLayout();
}

// Can be called again: an existing bar is kept and returned. A failed creation leaves the frame
// without a status bar, and the next call tries once more.
CStatusBar* MainFrameStatusBarCreate() {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return nullptr;
    if (!frame->status_bar) {
        auto* bar = new CStatusBar;
        if (!bar->Create(frame)) {
            delete bar;
            return nullptr;
        }
        frame->status_bar = bar;
        bar->SetPaneText(0, frame->idle_text.c_str());
        frame->RecalcLayout();
    }
    frame->has_status_bar = true;
    return frame->status_bar;
}

void MainFrameStatusBarShow(int16_t show) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !frame->status_bar)
        return;
    frame->status_bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    frame->status_bar_shown = show != 0;
    frame->RecalcLayout();
}

// The text is stored even when there is no status bar, so the frame still knows what the line
// should say.
void XinFrameBase::StatusLineShow(const char* text) {
    status_line = text ? text : "";
    if (status_bar)
        status_bar->SetPaneText(0, status_line.c_str());
}

// Makes the second pane just wide enough for its text, measured with the default GUI font; a null
// or empty text shrinks the pane to a width of 0.
void XinFrameBase::StatusPaneShow(const char* text) {
    status_pane = text ? text : "";
    if (!status_bar)
        return;
    int width = 0;
    if (!status_pane.empty()) {
        HDC dc = GetDC(status_bar->GetSafeHwnd());
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{0, 0};
        GetTextExtentPoint32(dc, status_pane.c_str(), static_cast<int>(status_pane.size()), &size);
        // The old font goes back into the context before the context is released, as GDI asks for.
        SelectObject(dc, old);
        ReleaseDC(status_bar->GetSafeHwnd(), dc);
        width = size.cx;
    }
    status_bar->SetPaneWidth(1, width);
    status_bar->SetPaneText(1, status_pane.c_str());
}

// ---- bar state

void XinBarStateFolderSet(const char* folder) {
    // Set the folder before the state is loaded or saved; null returns to the default place.
    BarStateFolder() = folder ? folder : "";
}

namespace {

// A bar's place in its settings group: its style (side or floating), where
// it floats, whether it shows, and for bars that hold a window their sizes.
void PlacementSave(QSettings& settings, CControlBar* bar) {
    settings.setValue("BarStyle", static_cast<uint>(bar->GetBarStyle()));
    settings.setValue("FloatX", static_cast<int>(bar->FloatPoint().x));
    settings.setValue("FloatY", static_cast<int>(bar->FloatPoint().y));
    settings.setValue("Visible", bar->IsWindowVisible() != 0);
    if (auto* sized = dynamic_cast<SECControlBar*>(bar)) {
        settings.setValue("HorzHeight", static_cast<int>(sized->m_szHorz.cy));
        settings.setValue("VertWidth", static_cast<int>(sized->m_szVert.cx));
        settings.setValue("FloatWidth", static_cast<int>(sized->m_szFloat.cx));
        settings.setValue("FloatHeight", static_cast<int>(sized->m_szFloat.cy));
    }
}

// Puts the bar back where its group says; false when the group holds nothing.
bool PlacementLoad(QSettings& settings, CControlBar* bar) {
    // PlacementSave writes BarStyle for any bar, so its absence means nothing was saved and the
    // bar is left untouched.
    if (!settings.contains("BarStyle"))
        return false;
    // FloatWidth stands for the four sizes, which are saved together. A plain bar, or a group
    // without them, keeps the sizes it has.
    if (auto* sized = dynamic_cast<SECControlBar*>(bar); sized && settings.contains("FloatWidth")) {
        sized->m_szHorz.cy = settings.value("HorzHeight").toInt();
        sized->m_szVert.cx = settings.value("VertWidth").toInt();
        sized->m_szFloat = SIZE{settings.value("FloatWidth").toInt(), settings.value("FloatHeight").toInt()};
    }
    // The saved style says whether the bar floats, so it is set before that question is asked; the
    // float point is used for a floating bar alone.
    bar->SetBarStyle(settings.value("BarStyle").toUInt());
    if (bar->IsFloating())
        bar->FloatAt(POINT{settings.value("FloatX").toInt(), settings.value("FloatY").toInt()});
    bar->ShowWindow(settings.value("Visible", true).toBool() ? SW_SHOW : SW_HIDE);
    return true;
}

// The buttons a toolbar shows, as the user may have arranged them in the
// customise sheet: their commands in order, 0 for a gap ("Buttons"), and
// the commands its definition held then ("Defined"), so that a button the
// project adds later still shows.
QString CommandsText(const std::vector<UINT>& commands) {
    QStringList out;
    for (UINT command : commands)
        out << QString::number(command);
    return out.join(',');
}

// Reverses CommandsText: "12,0,10" gives 12, 0 and 10, and an empty text gives an empty list. An
// item that is not a number becomes 0 and so reads as a gap.
std::vector<UINT> CommandsOf(const QString& text) {
    std::vector<UINT> out;
    for (const QString& item : text.split(',', Qt::SkipEmptyParts))
        out.push_back(item.toUInt());
    return out;
}

// Separators are left out, because this list answers whether a command was known at the time of
// the save, and a separator stands for none.
std::vector<UINT> DefinedCommands(const CXinToolBar& bar) {
    std::vector<UINT> out;
    for (int32_t i = 0; i < bar.definition->button_count; ++i)
        if (bar.definition->buttons[i].kind != kKindSeparator)
            out.push_back(bar.definition->buttons[i].command);
    return out;
}

void ButtonsSave(QSettings& settings, const CXinToolBar& bar) {
    std::vector<UINT> shown;
    // The window's own order is saved, including buttons that came from other toolbars.
    for (int i = 0; i < bar.toolbar->GetButtonCount(); ++i)
        shown.push_back(bar.toolbar->GetButtonStyle(i) & TBBS_SEPARATOR ? 0 : bar.toolbar->GetItemID(i));
    settings.setValue("Buttons", CommandsText(shown));
    settings.setValue("Defined", CommandsText(DefinedCommands(bar)));
}

// The definition's button of the command: the toolbar's own first, then
// those of the frame's other toolbars; null when none has it.
const XinToolbarButtonDef* DefinedButton(XinFrameBase* frame, const CXinToolBar& bar, UINT command) {
    auto find = [command](const CXinToolBar& in) -> const XinToolbarButtonDef* {
        for (int32_t i = 0; i < in.definition->button_count; ++i)
            if (in.definition->buttons[i].kind != kKindSeparator &&
                in.definition->buttons[i].command == command)
                return &in.definition->buttons[i];
        return nullptr;
    };
    if (const XinToolbarButtonDef* own = find(bar))
        return own;
    for (CXinToolBar* other : frame->toolbar_list)
        if (other != &bar && other->definition)
            if (const XinToolbarButtonDef* found = find(*other))
                return found;
    return nullptr;
}

// Shows the saved buttons again; commands no definition holds any more are
// passed over, and buttons the definition gained since the save follow.
void ButtonsLoad(QSettings& settings, XinFrameBase* frame, CXinToolBar& bar) {
    if (!settings.contains("Buttons"))
        return;
    std::vector<UINT> wanted = CommandsOf(settings.value("Buttons").toString());
    const std::vector<UINT> defined = CommandsOf(settings.value("Defined").toString());
    for (UINT command : DefinedCommands(bar))
        if (std::find(defined.begin(), defined.end(), command) == defined.end())
            wanted.push_back(command);
    SECCustomToolBar* window = bar.toolbar;
    // The window is emptied first, from the end, since the wanted list describes its whole content
    // and not additions to it.
    for (int i = window->GetButtonCount() - 1; i >= 0; --i)
        window->RemoveButton(i);
    for (UINT command : wanted) {
        const int at = window->GetButtonCount();
        if (command == 0) {
            window->InsertButton(at, 0, TBBS_SEPARATOR, nullptr, nullptr);
            continue;
        }
        // The style is taken from the definition's current state words, so a restored button comes
        // back enabled or checked as it is now and not as it was when saved.
        if (const XinToolbarButtonDef* b = DefinedButton(frame, bar, command))
            window->InsertButton(at, command, XinToolbarButtonStyle(*b),
                                 b->image ? static_cast<HBITMAP>(*b->image) : nullptr,
                                 b->image_pressed ? static_cast<HBITMAP>(*b->image_pressed) : nullptr);
    }
    window->RecalcLayout();
}

// Docking bars are keyed by control id, so a bar finds its place again only if it gets the same id
// in the next run.
QString DockBarGroup(UINT id) {
    return QString("DockBar-%1").arg(id);
}
QString DockBarGroup(CWnd* bar) {
    return DockBarGroup(static_cast<UINT>(bar->GetDlgCtrlID()));
}

// The docking bar's XI window, or null.
XinWindow* DockBarRecord(CWnd* bar) {
    auto* dock = dynamic_cast<CChildDock*>(bar);
    return dock ? XinWindowFromNative(&dock->client) : nullptr;
}

// The bars whose places the state keeps: the docking bars, then the frame
// bars of the docking views (found by their ids, which the views take in
// the order they are made).
std::vector<CControlBar*> StateBars(XinFrameBase* frame) {
    std::vector<CControlBar*> bars;
    for (CWnd* bar : frame->dock_bars)
        if (auto* control = dynamic_cast<CControlBar*>(bar))
            bars.push_back(control);
    for (CControlBar* bar : frame->m_listControlBars)
        if (dynamic_cast<SECFrameBar*>(bar))
            bars.push_back(bar);
    return bars;
}

} // namespace

// Toolbars are matched by name, so they must have been created with their buttons before this
// runs. One without a saved group keeps its present place and buttons.
void MainFrameToolbarStateLoad() {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    QSettings settings(StateFile(), QSettings::IniFormat);
    for (CXinToolBar* bar : frame->toolbar_list) {
        if (!bar->toolbar || !bar->definition->name)
            continue;
        settings.beginGroup(QString("Toolbar-") + QString::fromLatin1(bar->definition->name));
        ButtonsLoad(settings, frame, *bar);
        // shown follows the restored visibility, so a later change of owner does not bring back a
        // toolbar the user had closed.
        if (PlacementLoad(settings, bar->toolbar))
            bar->shown = bar->toolbar->IsWindowVisible() ? 1 : 0;
        settings.endGroup();
    }
    frame->RecalcLayout();
}

// Restores the toolbars, then the docking bars, then the views that were floating as documents.
// Last, it shows the given windows that lie in a restored, visible place. windows must end with a
// null entry; with a null array the toolbars alone are restored.
void MainFrameDockingStateLoad(XinWindow** windows) {
    MainFrameToolbarStateLoad();
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !windows)
        return;
    QSettings settings(StateFile(), QSettings::IniFormat);
    // The bars and view documents the saved state holds and marks visible:
    // only their windows are shown, a pane the user closed stays closed.
    std::vector<CWnd*> placed;
    std::vector<SECFrameBar*> documents; // views saved floating as documents
    for (CControlBar* bar : StateBars(frame)) {
        settings.beginGroup(DockBarGroup(bar));
        auto* frame_bar = dynamic_cast<SECFrameBar*>(bar);
        // A view saved as a document has no bar placement in its group; it is set aside until the
        // bars are placed and the frame is laid out.
        if (frame_bar && settings.value("Document", false).toBool())
            documents.push_back(frame_bar);
        else if (PlacementLoad(settings, bar) && settings.value("Visible", true).toBool())
            placed.push_back(bar);
        settings.endGroup();
    }
    frame->RecalcLayout();
    for (SECFrameBar* bar : documents) {
        settings.beginGroup(DockBarGroup(bar));
        // The rectangle is relative to the MDI client, as MainFrameBarStateSave wrote it, which is
        // what MoveWindow expects for a child window.
        const RECT place{settings.value("Left").toInt(), settings.value("Top").toInt(),
                         settings.value("Right").toInt(), settings.value("Bottom").toInt()};
        const bool visible = settings.value("Visible", true).toBool();
        settings.endGroup();
        // A bar without a template, or one that cannot become a document, is skipped and does not
        // count as placed.
        SECMDIChildWnd* document = bar->m_pTemplate ? bar->m_pTemplate->FloatAsDocument(bar) : nullptr;
        if (!document)
            continue;
        document->MoveWindow(place, TRUE);
        if (!visible) {
            document->ShowWindow(SW_HIDE);
            continue;
        }
        placed.push_back(document);
    }
    for (XinWindow** w = windows; *w; ++w) {
        // The window may sit several levels below its bar or document, so its parents are searched
        // up to the frame. The first one found in placed is enough.
        for (CWnd* up = (*w)->native; up && up != frame; up = up->GetParent()) {
            if (std::find(placed.begin(), placed.end(), up) != placed.end()) {
                XinWindowVisibleSet(*w, 1);
                break;
            }
        }
    }
}

// Hides the bars that are not to come back by themselves, then writes toolbars, docking bars and
// floating view documents. The hiding is visible on screen and is not undone here.
void MainFrameBarStateSave() {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    // A bar whose flag is 0 is hidden before anything is written, so that it is saved as not
    // visible.
    for (CWnd* bar : frame->dock_bars) {
        XinWindow* record = DockBarRecord(bar);
        if (record && record->bar_flag == 0) {
            bar->ShowWindow(SW_HIDE);
            frame->RecalcLayout();
        }
    }
    for (CXinToolBar* bar : frame->toolbar_list) {
        if (bar->toolbar && bar->definition->bar_flag == 0) {
            bar->toolbar->ShowWindow(SW_HIDE);
            frame->RecalcLayout();
        }
    }
    QSettings settings(StateFile(), QSettings::IniFormat);
    for (CXinToolBar* bar : frame->toolbar_list) {
        if (!bar->toolbar || !bar->definition->name)
            continue;
        settings.beginGroup(QString("Toolbar-") + QString::fromLatin1(bar->definition->name));
        PlacementSave(settings, bar->toolbar);
        ButtonsSave(settings, *bar);
        settings.endGroup();
    }
    // Places of bars gone since the last save must not pass to bars made
    // later under their ids.
    for (const QString& group : settings.childGroups())
        if (group.startsWith("DockBar-"))
            settings.remove(group);
    // Written after the old DockBar groups are removed; the other order would delete the new
    // entries.
    for (CControlBar* bar : StateBars(frame)) {
        settings.beginGroup(DockBarGroup(bar));
        PlacementSave(settings, bar);
        settings.endGroup();
    }
    // A view floating as a document is kept under the id of the bar it came from.
    for (SECMDIChildWnd* document : ViewDocuments(frame)) {
        RECT r;
        document->GetWindowRect(&r);
        // The corner is converted from screen to MDI client coordinates while width and height are
        // kept. A window from 300,200 to 700,500 over a client that starts at 100,80 is saved as
        // 200,120 to 600,420.
        POINT corner{r.left, r.top};
        ScreenToClient(frame->m_hWndMDIClient, &corner);
        settings.beginGroup(DockBarGroup(document->m_nBarId));
        settings.setValue("Document", true);
        settings.setValue("Left", static_cast<int>(corner.x));
        settings.setValue("Top", static_cast<int>(corner.y));
        settings.setValue("Right", static_cast<int>(corner.x + r.right - r.left));
        settings.setValue("Bottom", static_cast<int>(corner.y + r.bottom - r.top));
        settings.setValue("Visible", document->IsWindowVisible() != 0);
        settings.endGroup();
    }
    // Writes the settings out now, without waiting for the object to be destroyed.
    settings.sync();
}

// ---- the flat calls

XinToolbarDef* XinToolbarCreate(const char* name, int32_t sides, int32_t side, int32_t row, int32_t column,
                                int16_t hidden) {
    // A name in use is refused because toolbars are found by name, and a second one could never be
    // reached.
    if (!XinMainFrameGet() || !name || !*name || MainFrameToolbarDefinitionGet(name))
        return nullptr;
    auto* def = static_cast<XinToolbarDef*>(XinMemoryAllocZero(sizeof(XinToolbarDef)));
    if (!def)
        return nullptr;
    def->name = TextCopy(name);
    def->allowed_sides = sides < 0 ? 16 : sides;
    def->initial_side = side;
    def->row = row;
    def->column = column;
    def->bar_flag = XinBarFlag;
    // A hidden toolbar gets a bar_flag of 0, whatever the global flag says, so
    // MainFrameBarStateSave hides it before saving.
    if (hidden) {
        def->shown_at_start = 0;
        def->bar_flag = 0;
        def->window_owned = 1;
    } else {
        def->shown_at_start = 1;
    }
    // Covers a failed name copy as well as a failed window; in both cases the definition is freed
    // and the caller gets null.
    if (!def->name || !MainFrameToolbarCreate(def, sides, side, row, column)) {
        XinToolbarDefFree(def);
        return nullptr;
    }
    // The window has just been created as shown. Hiding it without remember leaves the bar's shown
    // word at 1, so the toolbar appears once the window that owns it becomes active.
    if (hidden)
        MainFrameToolbarShow(name, 0, nullptr, 0);
    return def;
}

// Loads the images, grows the definition by one entry and then adds the button to the window.
// Returns 0 for a negative command, an unknown kind, an image that cannot be loaded or lack of
// memory. Separators need no image.
int16_t XinToolbarButtonAdd(XinToolbarDef* def, int32_t command, uint32_t kind, const char* image,
                            const char* pressed, const char* directory, const char* tooltip,
                            const char* status, uint16_t s1, uint16_t s2, uint16_t s3) {
    if (!XinMainFrameGet() || !def || command < 0)
        return 0;
    CBitmap* normal = nullptr;
    CBitmap* second = nullptr;
    if (kind == kKindPush || kind == kKindRadio || kind == kKindCheck) {
        normal = XinImageLoad(image, directory, 0, 0, 0);
        if (!normal)
            return 0;
        // Without a usable pressed image both fields hold the same bitmap, so whoever releases
        // them has to compare the pointers first.
        second = pressed ? XinImageLoad(pressed, directory, 0, 0, 0) : nullptr;
        if (!second)
            second = normal;
    } else if (kind != kKindSeparator) {
        return 0;
    }
    const auto bytes =
        static_cast<uint32_t>(sizeof(XinToolbarButtonDef) * static_cast<size_t>(def->button_count + 1));
    // Growing may move the array, which makes earlier pointers to its entries invalid. On failure
    // the definition keeps its old array and count, and the images loaded above are released, a
    // shared one once.
    void* grown = def->buttons ? XinMemoryRealloc(def->buttons, bytes) : XinMemoryAllocZero(bytes);
    if (!grown) {
        if (second && second != normal)
            XinImageRelease(second);
        if (normal)
            XinImageRelease(normal);
        return 0;
    }
    def->buttons = static_cast<XinToolbarButtonDef*>(grown);
    XinToolbarButtonDef& b = def->buttons[def->button_count];
    b = XinToolbarButtonDef{};
    b.command = static_cast<uint32_t>(command);
    b.kind = kind;
    b.image = normal;
    b.image_pressed = second;
    // The words are stored twice: state changes with the calls, while initial_state keeps the
    // values from which ToolbarStateListBuild starts a window's list.
    b.state[0] = b.initial_state[0] = s1;
    b.state[1] = b.initial_state[1] = s2;
    b.state[2] = b.initial_state[2] = s3;
    b.tooltip = TextCopy(tooltip);
    b.status_text = TextCopy(status);
    // The count goes up before the append, since ButtonAdd reads the new entry and ButtonOf turns
    // away an index not below the count.
    ++def->button_count;
    return static_cast<int16_t>(MainFrameToolbarButtonAppend(def));
}

// Call it after the buttons are added: the button size comes from the images present at that
// moment.
int16_t XinToolbarApply(const char* name) {
    if (!XinMainFrameGet())
        return 0;
    int32_t ok = MainFrameToolbarImagesApply(name);
    if (ok)
        XinMainFrameGet()->RecalcLayout();
    return static_cast<int16_t>(ok);
}

void XinToolbarShow(const char* name, int16_t show, XinWindow* owner) {
    // A hide through this call is remembered, so a change of owner does not show the toolbar
    // again.
    MainFrameToolbarShow(name, show, owner, 1);
}

void XinToolbarDestroy(XinToolbarDef* def) {
    if (!XinMainFrameGet() || !def)
        return;
    // The bar goes first, because it is found by the definition's name and points to the
    // definition until it is deleted.
    MainFrameToolbarDestroy(def->name);
    XinToolbarDefFree(def);
}

XinToolbarDef* XinToolbarGet(const char* name) {
    return MainFrameToolbarDefinitionGet(name);
}

int16_t XinToolbarCommandExists(uint32_t command) {
    return MainFrameCommandToolbarFind(command, nullptr) ? 1 : 0;
}

void XinToolbarButtonEnable(uint32_t command, int16_t enabled) {
    if (!XinMainFrameGet())
        return;
    // The menu item of the same command follows the button, wherever in the
    // menu it stands; the menu layer's enable also sets the button.
    XinWindow* w = ActiveMenuWindow();
    if (w)
        XinWindowMenuItemEnable(w, static_cast<int32_t>(command), enabled ? 1 : 0);
    else
        MainFrameToolbarButtonEnable(command, enabled ? 1 : 0);
}

void XinToolbarButtonCheck(uint32_t command, int16_t checked) {
    if (!XinMainFrameGet())
        return;
    MainFrameToolbarButtonCheck(command, checked ? 0 : 1);
    XinWindow* w = ActiveMenuWindow();
    XinMenuItem* item = nullptr;
    if (!w || !XinWindowMenuItemLocate(w, static_cast<int32_t>(command), &item, nullptr, nullptr) || !item)
        return;
    // The two values are compared as yes or no, so any nonzero word counts as checked, and an item
    // that already agrees is not written to. Separators and items that cannot be checked are left
    // alone.
    if (item->checkable && !item->separator && (item->checked != 0) != (checked != 0))
        item->checked = checked ? 1 : 0;
}

void XinToolbarStateLoad() {
    MainFrameToolbarStateLoad();
}

void XinDockingStateLoad(XinWindow** windows) {
    MainFrameDockingStateLoad(windows);
}

void XinBarStateSave() {
    MainFrameBarStateSave();
}

void XinToolbarCustomize() {
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->PostMessage(WM_COMMAND, kCustomizeCommand, 0);
}

void XinStatusBarTextSet(const char* text) {
    XinFrameBase* frame = XinMainFrameGet();
    // Text is passed on only once MainFrameStatusBarCreate has succeeded and set the flag; before
    // that the call does nothing.
    if (frame && frame->has_status_bar)
        MainFrameStatusTextSet(text);
}

void XinStatusBarShow(int16_t show) {
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->has_status_bar)
        MainFrameStatusBarShow(show);
}
