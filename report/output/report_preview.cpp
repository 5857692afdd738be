/*
 * Runs a report into a window that stays usable while the lines arrive. MakeXiPreview builds a
 * consumer and a window that hold each other, opens the frame and calls Run; from there a line
 * passes through OutputLine and AddLine to the spooler, and the boolean answer travels back the
 * same way to end the run. Scrolling, cancelling and painting reach the same spooler through the
 * window's event methods. The strip edges headerBottom_ and footerTop_ are shared by Layout and
 * BodyRect, so they must be current before the body area is computed. SetWindow and Open have to
 * come before Run, and the circle of handles has to be broken on each way out.
 */
#include "report/output/report_preview.h"

#include <algorithm>
#include <cassert>

#include "report/doc/report.h"
#include "report/doc/report_makers.h"
#include "report/output/preview_spooler.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/classes/menu.h"
#include "xi/controls/button.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/text.h"
#include "xi/controls/toggle.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/services/window_place.h"

namespace {

constexpr const char* kBuiltInHelpFile = "ReportWriter.hlp";
// The contents and index view of the help viewer.
constexpr uint32_t kHelpFinder = 11;
constexpr const char* kPreviewKeyword = "Preview";
constexpr const char* kCancelled = "Report Cancelled.";
// Native metrics: a horizontal scroll bar's height, a vertical one's width.
constexpr int32_t kMetricScrollHeight = 2;
constexpr int32_t kMetricScrollWidth = 3;
// The system colour of button faces.
constexpr int32_t kColorButtonFace = 2;
// Room the main frame leaves around the window.
constexpr int32_t kFrameInset = 50;

// Built at the first call, so the name is ready for whoever asks first, whatever the order in
// which other static objects are set up.
XiString& HelpFileName() {
    static XiString name(kBuiltInHelpFile);
    return name;
}

// Makes the help file name absolute once: the application's directory, a
// backslash and the name, unless the name already holds a backslash.
const char* AbsoluteHelpFile() {
    // A reference, not a copy: the absolute name is written back and later calls find its
    // backslash and skip the block. The pointer returned below points into this shared string, so
    // it is good only until the name is next replaced.
    XiString& name = HelpFileName();
    if (!name.FindText("\\")) {
        XiString made;
        if (XiApplication* application = XiApplication::Get())
            made = application->GetProgramDirectory();
        made.Append(XiString("\\"));
        made.Append(name);
        name = made;
    }
    return name.c_str();
}

// The status line at its fixed place: a new text is shown without laying
// the window out again (nothing moves), which would cost more than the
// spooled line itself every twentieth line.
class StatusTextImp : public XiTextImp {
public:
    using XiTextImp::XiTextImp;
    // Both overrides go to XiControlImp directly and so pass over what XiTextImp adds. SetText and
    // GetText have to bypass it as a pair, so that the text read back is the text that was set.
    void SetText(const XiString& text) override { XiControlImp::SetText(text); }
    void GetText(XiString& out) const override { XiControlImp::GetText(out); }
};

// The argument order is top, left, bottom, right, not x before y. Rect(10, 20, 50, 120) is 40 high
// and 100 wide.
XiRect Rect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    XiRect r{};
    r.Set(top, left, bottom, right);
    return r;
}

} // namespace

const XiString& XiRwHelpFile() {
    return HelpFileName();
}

void XiRwSetHelpFile(const XiString& name) {
    HelpFileName() = name;
}

// ---- The report window base ----

XiRwReportWindowImp::XiRwReportWindowImp(const XiHandle<XiRwReportImp>& report)
    : XiWindowImp(XiMake<XiInterfaceImp>(0)), report_(report) {
    // The interface is made before this object exists, as an argument to the base constructor, so
    // its link back to the window can only be set here.
    GetInterface()->SetWindow(this);
}

XiRwReportWindowImp::~XiRwReportWindowImp() = default;

XiHandle<XiRwReportImp> XiRwReportWindowImp::GetReport() const {
    return report_;
}

// Derived windows pass on the commands they do not take themselves, so the help commands work in
// each of them as long as their overrides end up here.
void XiRwReportWindowImp::OnCommand(XiCommandEvent& command) {
    switch (command.tag) {
    case kCommandHelpContents:
        (void)XinHelpCall(GetNativeWindow(), kHelpFinder, 0, AbsoluteHelpFile());
        return;
    case kCommandHelpIndex:
        (void)XinHelpKeywordShow(GetNativeWindow(), "", AbsoluteHelpFile());
        return;
    default:
        XiWindowImp::OnCommand(command);
        return;
    }
}

// ---- The preview consumer ----

XiRwReportPreviewImp::XiRwReportPreviewImp(const XiHandle<XiRwReportImp>& report)
    : XiRwReportConsumerImp(report) {}

XiRwReportPreviewImp::~XiRwReportPreviewImp() = default;

void XiRwReportPreviewImp::SetWindow(const XiHandle<XiRwReportPreviewWindowImp>& window) {
    window_ = window;
}

// Control stays in here for the whole report: Generate calls OutputLine for the lines, and the
// window's events are served in between. Both the window and this consumer may lose their other
// holders during that time, hence the local handles.
void XiRwReportPreviewImp::Run() {
    // The window holds this consumer; the hold the other way lasts only
    // while the run goes on.
    const XiHandle<XiRwReportPreviewWindowImp> window = window_;
    if (!IsPrepared()) {
        // The member is emptied before Close, so that the circle between window and consumer is
        // already open when the window goes down; the local handle keeps the window alive for the
        // call.
        window_.Reset();
        if (window.IsSet())
            (void)window->Close(false);
        return;
    }
    // Closing the window during the run makes its OnDestroy drop its handle to this consumer.
    // Without a hold of its own the object could be freed while Generate is still calling it.
    const XiHandle<XiRwReportPreviewImp> keep(this);
    GetReport()->Generate(XiHandle<XiRwReportConsumerImp>(this));
    GetReport()->Reset();
    window_.Reset();
    // The local handle keeps the window object valid even after its native window was destroyed,
    // so these questions may still be asked. A window closed during the run gets no end command.
    if (window.IsSet() && !window->IsGone() && !window->IsClosed()) {
        XiCommandEvent end{kRwPreviewEnd, false, false};
        window->OnCommand(end);
    }
}

bool XiRwReportPreviewImp::OutputLine(const XiHandle<XiRwOutputLineImp>& line) {
    assert(line.IsSet());
    // OnDestroy empties window_ through SetWindow, so a line that comes after the window was
    // destroyed ends up here and stops the run.
    if (window_.IsEmpty())
        return false;
    return window_->AddLine(line);
}

// ---- The preview window ----

XiRwReportPreviewWindowImp::XiRwReportPreviewWindowImp(const XiHandle<XiRwReportImp>& report,
                                                       const XiHandle<XiRwReportPreviewImp>& consumer,
                                                       const XiHandle<XiWindowImp>& caller)
    : XiRwReportWindowImp(report), consumer_(consumer) {
    // A temporary handle made and released during construction would otherwise bring the count
    // back to zero and delete the half-built window. The DecRef at the end of the constructor
    // gives this hold back.
    IncRef(); // handles of this window are handed out below
    XiInterfaceImp& itf = *GetInterface();
    // Frame or menu.
    const bool framed =
        caller.IsSet() && caller->GetInterface().IsSet() &&
        (caller->GetInterface()->GetFrameKind() == 1 || caller->GetInterface()->GetFrameKind() == 3);
    // MakeXiPreview passes an empty caller, so a window opened by the Preview command takes the
    // menu branch.
    if (framed) {
        itf.SetFrameKind(1);
    } else {
        XiMenuImp menu{XiString(kMenuName)};
        XiMenuItemImp file(XiString("&File"), XiString(""), kMenuFile, true, false, false);
        file.InsertItem(XiMenuItemImp(XiString("&Close"), XiString(""), kMenuClose, true, false, false), -1);
        menu.InsertItem(file, -1);
        itf.SetMenu(menu.GetMenu());
        SetMenuFlag(true);
    }
    // Title, type, parent, size.
    itf.SetTitle(XiString(kTitle));
    itf.SetWindowType(0);
    XinWindow* main = XinWindowMainFrameGet();
    // Stays all zero when there is no main frame. The two max calls below then keep width and
    // height at 0 instead of letting the inset turn the rectangle inside out.
    XiRect frame{};
    if (main) {
        const auto mainWindow = XiMake<XiWindowImp>(main);
        itf.AttachWindowId(*mainWindow);
        frame = XiMake<XiWindowImp>(main)->GetPixelRect();
    }
    // Only the bottom and right edges move in. A main frame of top 100, left 200, bottom 800,
    // right 1200 gives bottom 750 and right 1150, so width_ is 950, height_ is 650 and footerTop_
    // starts at 610.
    frame.bottom = std::max(frame.top, frame.bottom - kFrameInset);
    frame.right = std::max(frame.left, frame.right - kFrameInset);
    itf.SetDefinitionRect(frame);
    width_ = frame.right - frame.left;
    height_ = frame.bottom - frame.top;
    headerBottom_ = 0;
    footerTop_ = height_ - kButtonBarHeight;
    itf.SetDefinitionFlag(true);
    Show(true);
    itf.SetOptionA(true);
    itf.SetOptionB(false);

    scrollHeight_ = XinMetricGet(kMetricScrollHeight);
    scrollWidth_ = std::max(16, XinMetricGet(kMetricScrollWidth));
    const int32_t H = height_, W = width_, SH = scrollHeight_, SW = scrollWidth_;
    // No strips exist yet, so the first area runs from the top down to the horizontal bar. With H
    // 650, W 950 and both scroll bar sizes 17 it is 0, 0, 593, 933, the same as BodyRect gives at
    // this point.
    dataManager_ = XiMake<XiRwPreviewDataManagerImp>(this, Rect(0, 0, H - kButtonBarHeight - SH, W - SW));

    // The controls, with their ids in this order.
    const XiColor face(XinColorSystemGet(kColorButtonFace));
    buttonBar_ = XiMake<XiRectangleImp>(NextControlId(), Rect(H - kButtonBarHeight, 0, H, W));
    buttonBar_->SetColor(0, face);
    buttonBar_->SetColor(1, face);
    buttonBar_->SetStyle(0);
    cornerBox_ = XiMake<XiRectangleImp>(NextControlId(), Rect(footerTop_ - SH, W - SW, footerTop_, W));
    cornerBox_->SetColor(1, face);
    cornerBox_->SetStyle(0);
    cancelButton_ = XiMake<XiButtonImp>(NextControlId(), XiString("Cancel"), Rect(H - 36, 10, H - 4, 110));
    closeButton_ = XiMake<XiButtonImp>(NextControlId(), XiString("Close"), Rect(H - 36, 150, H - 4, 250));
    scrollLockBox_ =
        XiMake<XiCheckBoxImp>(NextControlId(), XiString("Scroll Lock"), Rect(H - 32, 290, H - 8, 420));
    // The box starts checked and SetFollowEnd(true) below gives the spooler the matching state.
    // OnSelect changes the two together; setting only one would make the box show the wrong mode.
    scrollLockBox_->SetChecked(true);
    statusText_ = XiMake<StatusTextImp>(NextControlId(), Rect(H - 36, 420, H - 4, 580), XiString(""));
    verticalBar_ = XiMake<XiScrollBarImp>(NextControlId(), Rect(0, W - SW, footerTop_ - SH, W), false);
    horizontalBar_ =
        XiMake<XiScrollBarImp>(NextControlId(), Rect(footerTop_ - SH, 0, footerTop_, W - SW), true);
    dataManager_->SetFollowEnd(true);
    // Tab order: Cancel, Close, Scroll Lock and back to Cancel.
    cancelButton_->SetNextFocusId(closeButton_->GetId());
    closeButton_->SetNextFocusId(scrollLockBox_->GetId());
    scrollLockBox_->SetNextFocusId(cancelButton_->GetId());
    itf.SetFirstFocusControl(XiHandle<XiControlImp>(cancelButton_));
    for (const XiHandle<XiControlImp>& control :
         {XiHandle<XiControlImp>(buttonBar_), XiHandle<XiControlImp>(cornerBox_),
          XiHandle<XiControlImp>(cancelButton_), XiHandle<XiControlImp>(closeButton_),
          XiHandle<XiControlImp>(statusText_), XiHandle<XiControlImp>(scrollLockBox_),
          XiHandle<XiControlImp>(verticalBar_), XiHandle<XiControlImp>(horizontalBar_)})
        itf.AddChild(control);
    DecRef();
}

XiRwReportPreviewWindowImp::~XiRwReportPreviewWindowImp() = default;

XiControlImp* XiRwReportPreviewWindowImp::GetButtonBar() const {
    return buttonBar_.Get();
}

XiControlImp* XiRwReportPreviewWindowImp::GetCornerBox() const {
    return cornerBox_.Get();
}

XiRwPreviewDataManagerImp& XiRwReportPreviewWindowImp::GetDataManager() const {
    assert(dataManager_.IsSet());
    return *dataManager_;
}

XiButtonImp* XiRwReportPreviewWindowImp::GetCancelButton() const {
    return cancelButton_.Get();
}

XiButtonImp* XiRwReportPreviewWindowImp::GetCloseButton() const {
    return closeButton_.Get();
}

XiCheckBoxImp* XiRwReportPreviewWindowImp::GetScrollLockBox() const {
    return scrollLockBox_.Get();
}

XiControlImp* XiRwReportPreviewWindowImp::GetStatusControl() const {
    return statusText_.Get();
}

XiScrollBarImp* XiRwReportPreviewWindowImp::GetVerticalBar() const {
    return verticalBar_.Get();
}

XiScrollBarImp* XiRwReportPreviewWindowImp::GetHorizontalBar() const {
    return horizontalBar_.Get();
}

bool XiRwReportPreviewWindowImp::Open() {
    if (!CreateFrame())
        return false;
    // The frame is drawn into before the interface's first event arrives:
    // the run starts at once.
    if (!GetNativeWindow())
        SetNative(GetInterface()->GetWindowHandle());
    // Layout asks the spooler for its header and footer viewers, so Attach has to make them first.
    // The layout is forced because edges that already hold the right values would otherwise leave
    // the new strips without a place.
    dataManager_->Attach(verticalBar_, horizontalBar_);
    Layout(true);
    return true;
}

bool XiRwReportPreviewWindowImp::AddLine(const XiHandle<XiRwOutputLineImp>& line) {
    // Refuses the line before the spooler is touched: OnDestroy has cleared it by the time gone_
    // is set and control returns to the run.
    if (gone_ || IsClosed())
        return false;
    // Closing the window while its events run inside Spool must not take
    // the window (and its spooler) away under the run.
    const XiHandle<XiRwReportPreviewWindowImp> keep(this);
    const XiHandle<XiRwPreviewDataManagerImp> spooler = dataManager_;
    const bool goOn = spooler->Spool(line);
    // Spool may accept the line although the window was destroyed by an event served inside it, so
    // gone_ is looked at again afterwards.
    return goOn && !gone_;
}

void XiRwReportPreviewWindowImp::SetStatusText(const XiString& text) {
    if (statusText_.IsSet())
        statusText_->SetText(text);
}

XiString XiRwReportPreviewWindowImp::GetStatusText() const {
    XiString text;
    if (statusText_.IsSet())
        statusText_->GetText(text);
    return text;
}

// Depends on the stored edges, not on the strips themselves. With headerBottom_ 60, footerTop_
// 580, a client width of 950 and scroll bar sizes of 17 the body is 60, 0, 563, 933.
XiRect XiRwReportPreviewWindowImp::BodyRect() const {
    return Rect(headerBottom_, 0, footerTop_ - scrollHeight_, width_ - scrollWidth_);
}

// True means that a larger size was requested and the caller should leave the layout to the size
// event that follows. False also covers a missing native window and an unreadable placement, so
// OnSize then lays out at the present size.
bool XiRwReportPreviewWindowImp::GrowToMinimum() {
    // The button bar is added to what the spooler needs: a content minimum of 200 asks for 240, so
    // a height_ of 240 or more is left alone.
    const int32_t minimum = dataManager_->MinimumContentHeight() + kButtonBarHeight;
    if (height_ >= minimum)
        return false;
    XinWindow* native = GetNativeWindow();
    if (!native)
        return false;
    XinRect placed{};
    if (!XinWindowPlacementGet(native, &placed))
        return false;
    placed.bottom = placed.top + minimum;
    XinWindowRectSet(native, &placed);
    return true;
}

void XiRwReportPreviewWindowImp::EnsureHeight() {
    (void)GrowToMinimum();
}

// Takes the strip heights from the spooler, moves the stored edges and then places what depends on
// them. Without force, edges that did not move leave the controls untouched, so the call is cheap
// when nothing changed.
void XiRwReportPreviewWindowImp::Layout(bool force) {
    bool changed = false;
    const int32_t W = width_, H = height_, SH = scrollHeight_, SW = scrollWidth_;
    XiRwOutputLineViewerImp* header = dataManager_->GetHeaderViewer().Get();
    XiRwOutputLineViewerImp* footer = dataManager_->GetFooterViewer().Get();
    if (header) {
        const int32_t bottom = dataManager_->HeaderPaneHeight();
        if (bottom != headerBottom_ || force) {
            headerBottom_ = bottom;
            header->SetRect(Rect(0, 0, headerBottom_, W));
            changed = true;
        }
    } else if (headerBottom_ != 0) {
        headerBottom_ = 0;
        changed = true;
    }
    // The footer strip sits directly on the button bar and grows upwards. With H 650 and a footer
    // pane of 30, footerTop_ is 650 - 40 - 30 = 580; without a footer it is 610.
    if (footer) {
        const int32_t top = H - kButtonBarHeight - dataManager_->FooterPaneHeight();
        if (top != footerTop_ || force) {
            footerTop_ = top;
            footer->SetRect(Rect(footerTop_, 0, H - kButtonBarHeight, W));
            changed = true;
        }
    } else if (footerTop_ != H - kButtonBarHeight) {
        footerTop_ = H - kButtonBarHeight;
        changed = true;
    }
    // Has to follow both strip blocks, because BodyRect reads the edges they have just set.
    if (changed || force)
        dataManager_->SetArea(BodyRect());
    if (!changed)
        return;
    verticalBar_->SetRect(Rect(headerBottom_, W - SW, footerTop_ - SH, W), true);
    cornerBox_->SetRect(Rect(footerTop_ - SH, W - SW, footerTop_, W), true);
    buttonBar_->SetRect(Rect(footerTop_, 0, H, W), true);
    horizontalBar_->SetRect(Rect(footerTop_ - SH, 0, footerTop_, W - SW), true);
}

// The controls keep their distance to the lower edge and their fixed left and right, so only the
// height matters: with H 650 Cancel runs from 614 to 646. The numbers repeat those of the
// constructor and have to be changed in both places.
void XiRwReportPreviewWindowImp::PlaceButtons() {
    const int32_t H = height_;
    cancelButton_->SetRect(Rect(H - 36, 10, H - 4, 110), true);
    closeButton_->SetRect(Rect(H - 36, 150, H - 4, 250), true);
    scrollLockBox_->SetRect(Rect(H - 32, 290, H - 8, 420), true);
    statusText_->SetRect(Rect(H - 36, 420, H - 4, 580), true);
}

void XiRwReportPreviewWindowImp::OnSize(XiSizeEvent& size) {
    // A minimized window keeps its last real size, so nothing is laid out for a size the user
    // cannot see.
    if (size.minimized)
        return;
    // Stored before GrowToMinimum is asked, since that compares height_ with the minimum.
    width_ = size.width;
    height_ = size.height;
    // The size event of the grown window lays it out.
    if (GrowToMinimum())
        return;
    Layout(true);
    PlaceButtons();
}

// Ends the window's part in the run: gone_ makes AddLine refuse further lines, and the consumer
// and the window let go of each other.
void XiRwReportPreviewWindowImp::OnDestroy() {
    // The consumer's handle, released below, may be the last one to this window; the local handle
    // lets the method finish on a live object.
    XiHandle<XiRwReportPreviewWindowImp> self(this);
    XiRwReportWindowImp::OnDestroy();
    gone_ = true;
    dataManager_->Clear();
    // A consumer that never ran still holds this window: the pair would
    // keep each other alive.
    if (consumer_.IsSet())
        consumer_->SetWindow(XiHandle<XiRwReportPreviewWindowImp>());
    consumer_.Reset();
}

void XiRwReportPreviewWindowImp::OnCommand(XiCommandEvent& command) {
    if (command.tag == kMenuClose) {
        (void)Close(false);
        return;
    }
    // A true answer means that the spooler left the command alone, and only then does the base
    // class look at it. The end command sent by Run comes through here as well.
    if (dataManager_->Command(command.tag))
        XiRwReportWindowImp::OnCommand(command);
}

void XiRwReportPreviewWindowImp::OnNativePaint(XiRectEvent& rect) {
    dataManager_->Paint(rect.rect);
    XiRwReportWindowImp::OnNativePaint(rect);
}

void XiRwReportPreviewWindowImp::OnSelect(const XiHandle<XiControlImp>& control) {
    if (control.IsEmpty())
        return;
    if (control.Get() == closeButton_.Get()) {
        (void)Close(false);
    } else if (control.Get() == cancelButton_.Get()) {
        // Cancel leaves the window open, with what was spooled so far. The run itself ends when
        // its next line is answered with false.
        dataManager_->SetCancelled();
        SetStatusText(XiString(kCancelled));
    } else if (control.Get() == scrollLockBox_.Get()) {
        // The box does not flip by itself: IsChecked still gives the state before the click, so a
        // checked box yields false here and following the end is switched off.
        const bool on = !scrollLockBox_->IsChecked();
        scrollLockBox_->SetChecked(on);
        dataManager_->SetFollowEnd(on);
    } else {
        XiRwReportWindowImp::OnSelect(control);
    }
}

bool XiRwReportPreviewWindowImp::OnWindowKey(XiKeyEvent& key) {
    return dataManager_->Key(key.key);
}

bool XiRwReportPreviewWindowImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key) {
    // A false answer means the spooler used the key for scrolling, so the focused control does not
    // see it. Other keys go on to the base class, which keeps typing and button keys working.
    if (!dataManager_->Key(key.key))
        return false;
    return XiRwReportWindowImp::OnChar(control, key);
}

bool XiRwReportPreviewWindowImp::OnMouseWheel(XiMouseEvent& mouse) {
    return dataManager_->Wheel(mouse.wheel_delta);
}

// The two bars report through the same event and are told apart by identity. Testing the handle
// first keeps an empty control from matching a bar that is not set.
bool XiRwReportPreviewWindowImp::OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) {
    if (control.IsSet() && control.Get() == verticalBar_.Get())
        return dataManager_->FilterEvent(notify);
    if (control.IsSet() && control.Get() == horizontalBar_.Get())
        return dataManager_->ScrollHorizontal(notify);
    return XiRwReportWindowImp::OnTabChange(control, notify);
}

bool XiRwReportPreviewWindowImp::OnHelp() {
    (void)XinHelpKeywordShow(GetNativeWindow(), kPreviewKeyword, AbsoluteHelpFile());
    return false;
}

// ---- Registration ----

namespace {

// The report's Preview command: the consumer, the window over it, the
// frame, then the run. The window is held here until the run returns, so
// that closing it inside the run ends the run instead of freeing the window
// under it.
void MakeXiPreview(const XiHandle<XiRwReportImp>& report) {
    const auto consumer = XiMake<XiRwReportPreviewImp>(report);
    const auto window = XiMake<XiRwReportPreviewWindowImp>(report, consumer, XiHandle<XiWindowImp>());
    // This closes the circle of handles. It is opened again at the end of Run, in OnDestroy, or
    // below when the frame cannot be made.
    consumer->SetWindow(window);
    if (!window->Open()) {
        // A window that never opened cannot count on OnDestroy to part the pair, so it is done by
        // hand; otherwise both objects would stay alive for good.
        consumer->SetWindow(XiHandle<XiRwReportPreviewWindowImp>());
        return;
    }
    consumer->Run();
}

} // namespace

void XiRwRegisterXiPreview() {
    // The present set is read, changed in one entry and written back, so that makers registered
    // earlier by others stay in place.
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.xiPreview = MakeXiPreview;
    (void)XiRwSetReportMakers(makers);
}
