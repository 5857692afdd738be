#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

struct XinToolbarDef;

// A control of a main-frame toolbar: the command it sends, its texts and
// three state flags handed to the native button as they are. It becomes a
// native button record when it is added to a toolbar. GUI thread only.
class XiToolBarControlImp : public XiImp {
    XI_TYPE_KIND(XiToolBarControlImp, XiImp)

public:
    // Id -1 (none yet), empty texts, state A and enabled true, not checked.
    XiToolBarControlImp() = default;
    XiToolBarControlImp(int32_t id, const XiString& text, const XiString& help, bool stateA, bool enabled,
                        bool checked)
        : id_(id), text_(text), help_(help), stateA_(stateA), enabled_(enabled), checked_(checked) {}
    ~XiToolBarControlImp() override = default;

    // Adds the native button to the toolbar; whether it was added.
    virtual bool AddTo(XinToolbarDef* toolbar) = 0;

    int32_t GetId() const noexcept { return id_; }
    void SetId(int32_t id) noexcept { id_ = id; }
    const XiString& GetText() const noexcept { return text_; }
    void SetText(const XiString& text) { text_ = text; }
    const XiString& GetHelp() const noexcept { return help_; }
    void SetHelp(const XiString& help) { help_ = help; }
    bool GetStateA() const noexcept { return stateA_; }
    bool IsEnabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }
    bool IsChecked() const noexcept { return checked_; }
    void SetChecked(bool checked) noexcept { checked_ = checked; }

private:
    int32_t id_ = -1;    // the command id; -1 none yet
    XiString text_;      // the button's text (its tool tip)
    XiString help_;      // the prompt the main frame shows for the command
    bool stateA_ = true; // passed on first; no definition sets it
    bool enabled_ = true;
    bool checked_ = false;
};

// A toolbar button: a picture button (kinds 4, 5, 6) with its picture and
// an optional second picture, both found in one directory, or a separator
// (kind 12). The native layer refuses other kinds.
class XiToolBarButtonImp : public XiToolBarControlImp {
    XI_TYPE_KIND(XiToolBarButtonImp, XiToolBarControlImp)

public:
    static constexpr int32_t kXiButtonPicture = 4;
    static constexpr int32_t kXiButtonPicture5 = 5;
    static constexpr int32_t kXiButtonPicture6 = 6;
    static constexpr int32_t kXiButtonSeparator = 12;

    // The control defaults, no pictures, kind 4, and the directory that
    // the application answers as its name (empty until an application
    // names one).
    XiToolBarButtonImp() = default;
    // The bitmap file goes into both picture names.
    XiToolBarButtonImp(int32_t id, const XiString& text, const XiString& help, bool stateA, bool enabled,
                       bool checked, const XiString& bitmap, const XiString& directory, int32_t kind);
    ~XiToolBarButtonImp() override = default;

    // A picture button without picture is refused and nothing is added;
    // otherwise the native layer loads the pictures and appends the button.
    bool AddTo(XinToolbarDef* toolbar) override;

    const XiString& GetBitmap() const noexcept { return bitmap_; }
    void SetBitmap(const XiString& name) { bitmap_ = name; }
    const XiString& GetSecondBitmap() const noexcept { return secondBitmap_; }
    void SetSecondBitmap(const XiString& name) { secondBitmap_ = name; }
    const XiString& GetDirectory() const noexcept { return directory_; }
    int32_t GetKind() const noexcept { return kind_; }
    void SetKind(int32_t kind) noexcept { kind_ = kind; }

private:
    XiString bitmap_;       // the picture
    XiString secondBitmap_; // a second picture; the first stands in when it is empty
    XiString directory_;    // where the image cache looks for both
    int32_t kind_ = kXiButtonPicture;
};
