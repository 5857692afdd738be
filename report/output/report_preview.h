#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "report/doc/report_consumer.h"
#include "xi/classes/window.h"

class XiButtonImp;
class XiCheckBoxImp;
class XiRectangleImp;
class XiRwPreviewDataManagerImp;
class XiRwReportImp;
class XiRwReportPreviewWindowImp;
class XiScrollBarImp;
class XiTextImp;

// The report writer's help file; made absolute (the application's directory,
// a backslash, the name) at the first help request when it holds no
// backslash.
const XiString& XiRwHelpFile();
// Replaces it (tests start from the built-in name again).
void XiRwSetHelpFile(const XiString& name);

// The base of the report writer's code-built windows: it holds the report,
// hands out run-time control ids (from 400) and menu command ids (from
// 4000), never giving one back, and answers the help commands 2101
// (contents) and 2102 (index). The window is built over a new interface.
class XiRwReportWindowImp : public XiWindowImp {
    XI_TYPE_KIND(XiRwReportWindowImp, XiWindowImp)

public:
    static constexpr int32_t kFirstControlId = 400;
    static constexpr int32_t kFirstMenuId = 4000;
    static constexpr int32_t kCommandHelpContents = 2101;
    static constexpr int32_t kCommandHelpIndex = 2102;

    explicit XiRwReportWindowImp(const XiHandle<XiRwReportImp>& report);
    ~XiRwReportWindowImp() override;

    int32_t NextControlId() noexcept { return nextControlId_++; }
    int32_t NextMenuId() noexcept { return nextMenuId_++; }
    XiHandle<XiRwReportImp> GetReport() const;
    XiRwReportImp* GetReportPointer() const noexcept { return report_.Get(); }

    void OnCommand(XiCommandEvent& command) override;

private:
    XiHandle<XiRwReportImp> report_;
    int32_t nextControlId_ = kFirstControlId;
    int32_t nextMenuId_ = kFirstMenuId;
};

// The preview consumer: every output line of the run goes to the preview
// window, whose answer (false once cancelled or closed) stops the run.
class XiRwReportPreviewImp : public XiRwReportConsumerImp {
    XI_TYPE_KIND(XiRwReportPreviewImp, XiRwReportConsumerImp)

public:
    explicit XiRwReportPreviewImp(const XiHandle<XiRwReportImp>& report);
    ~XiRwReportPreviewImp() override;

    // The window is counted: it may be closed (and dropped by the window
    // list) while the run is still on the stack.
    void SetWindow(const XiHandle<XiRwReportPreviewWindowImp>& window);
    // Runs the report into the window, then shows its end; closes the
    // window when the report cannot be prepared.
    void Run();
    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;

private:
    XiHandle<XiRwReportPreviewWindowImp> window_;
};

// The window in which a report is shown while it runs: the spooler's page
// area with a page header strip above and a page footer strip below, two
// scroll bars and a bar with Cancel, Close, Scroll Lock and the status
// text. Everything runs on the GUI thread, between two lines of the run.
//
// Geometry (top, left, bottom, right; H, W the client size; SH, SW the
// scroll bar sizes): body headerBottom, 0, footerTop - SH, W - SW; vertical
// bar beside it, horizontal bar below it, the corner box between them; the
// footer strip footerTop, 0, H - 40, W; the button bar from H - 40 (from
// footerTop once laid out); Cancel H-36,10,H-4,110; Close H-36,150,H-4,250;
// Scroll Lock H-32,290,H-8,420; status H-36,420,H-4,580.
class XiRwReportPreviewWindowImp : public XiRwReportWindowImp {
    XI_TYPE_KIND(XiRwReportPreviewWindowImp, XiRwReportWindowImp)

public:
    static constexpr int32_t kMenuFile = 1000;
    static constexpr int32_t kMenuClose = 1004;
    static constexpr int32_t kButtonBarHeight = 40;
    static constexpr const char* kTitle = "Report Preview";
    static constexpr const char* kMenuName = "QnReportPreviewMenu";

    // The caller window may be empty; a caller whose interface has frame
    // kind 1 or 3 gives this window frame kind 1 and no menu.
    XiRwReportPreviewWindowImp(const XiHandle<XiRwReportImp>& report,
                               const XiHandle<XiRwReportPreviewImp>& consumer,
                               const XiHandle<XiWindowImp>& caller);
    ~XiRwReportPreviewWindowImp() override;

    // Creates the native frame; then the spooler takes the scroll bars and
    // makes its strips, and everything is laid out.
    [[nodiscard]] bool Open();
    // One output line for the spooler; false once cancelled or closed.
    [[nodiscard]] bool AddLine(const XiHandle<XiRwOutputLineImp>& line);
    // Grows the window when it is lower than its content's minimum.
    void EnsureHeight();
    void Layout(bool force);
    void SetStatusText(const XiString& text);
    XiString GetStatusText() const;
    bool IsGone() const noexcept { return gone_; }

    XiRwPreviewDataManagerImp& GetDataManager() const;
    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    int32_t GetHeaderBottom() const noexcept { return headerBottom_; }
    int32_t GetFooterTop() const noexcept { return footerTop_; }
    XiControlImp* GetButtonBar() const;
    XiControlImp* GetCornerBox() const;
    XiButtonImp* GetCancelButton() const;
    XiButtonImp* GetCloseButton() const;
    XiCheckBoxImp* GetScrollLockBox() const;
    XiControlImp* GetStatusControl() const;
    XiScrollBarImp* GetVerticalBar() const;
    XiScrollBarImp* GetHorizontalBar() const;

    // ---- Events ----
    void OnOpen() override {}
    void OnDestroy() override;
    void OnCommand(XiCommandEvent& command) override;
    void OnNativePaint(XiRectEvent& rect) override;
    void OnSelect(const XiHandle<XiControlImp>& control) override;
    bool OnWindowKey(XiKeyEvent& key) override;
    // The scrolling keys scroll the preview also while a button has the focus.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key) override;
    void OnSize(XiSizeEvent& size) override;
    void OnMove(XiMoveEvent&) override {}
    bool OnMouseWheel(XiMouseEvent& mouse) override;
    bool OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) override;
    bool OnHelp() override;

private:
    XiRect BodyRect() const;
    void PlaceButtons();
    // Grows the native window to the minimum height; false when it is high enough.
    bool GrowToMinimum();

    XiHandle<XiRwPreviewDataManagerImp> dataManager_;
    XiHandle<XiRwReportPreviewImp> consumer_;
    XiHandle<XiRectangleImp> buttonBar_;
    XiHandle<XiRectangleImp> cornerBox_;
    XiHandle<XiButtonImp> closeButton_;
    XiHandle<XiButtonImp> cancelButton_;
    XiHandle<XiCheckBoxImp> scrollLockBox_;
    XiHandle<XiTextImp> statusText_;
    XiHandle<XiScrollBarImp> horizontalBar_;
    XiHandle<XiScrollBarImp> verticalBar_;
    int32_t width_ = 0, height_ = 0;
    int32_t headerBottom_ = 0;
    int32_t footerTop_ = 0;
    int32_t scrollHeight_ = 0; // SH
    int32_t scrollWidth_ = 0;  // SW, at least 16
    bool gone_ = false;        // the native window was destroyed
};

// Registers the preview window as the report's XI preview output.
void XiRwRegisterXiPreview();
