/*
 * A slider keeps an edit field and a scroll bar on the same number. The bar holds both the
 * position and the range; the field holds only text, which XiLeadingNumber turns into a number
 * whenever it is needed. Typing arrives through OnChange and moves the bar, scrolling arrives
 * through OnTabChange and rewrites the field, and OnLoseFocus corrects text that is out of range.
 * Either part may be missing, so the methods test the handles first. XiResSliderImp reads the id
 * and the bar from a definition node, while the field has to come through SetField.
 */
#include "xi/controls/slider.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "core/defs/resource_reader.h"
#include "core/string.h"
#include "xi/classes/event_records.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/def_builders.h"
#include "xin/services/scroll_clipboard.h"

// Parsing stops at the first character that is not a digit, so "  -12px" gives -12 and "abc" gives
// 0.
int32_t XiLeadingNumber(const char* text) noexcept {
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    int64_t value = 0;
    // The limit is one above the largest int32_t so that -2147483648 can still be reached; a
    // positive number is cut to 2147483647 at the end.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > kLimit)
            value = kLimit; // saturated: more digits cannot overflow
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

namespace {

constexpr uint32_t kDefault = 0x80000000u;
constexpr int32_t kSystemWindowColor = 1;
constexpr int32_t kSystemGrayText = 6;
constexpr int32_t kSystemButtonFace = 2;

XiObjDef* SliderDefinition(int32_t id) {
    return xi_add_field_def(nullptr, id, 0, 0, 1, 0, id, 1, XiColor(kDefault),
                            XiColor(XinColorSystemGet(kSystemWindowColor)),
                            XiColor(XinColorSystemGet(kSystemGrayText)),
                            XiColor(XinColorSystemGet(kSystemButtonFace)), XiColor(kDefault));
}

} // namespace

XiSliderImp::XiSliderImp(int32_t id) : XiControlImp(SliderDefinition(id)) {}

void XiSliderImp::SetField(const XiHandle<XiControlImp>& field) {
    field_ = field;
    if (field_.IsSet())
        field_->SetOwner(Self());
}

void XiSliderImp::SetScrollBar(const XiHandle<XiScrollBarImp>& bar) {
    bar_ = bar;
    if (bar_.IsSet())
        bar_->SetOwner(Self());
}

// Needs a field: the handle is used without a test, so callers check it first.
int32_t XiSliderImp::FieldNumber() const {
    XiString text;
    field_->GetText(text);
    return XiLeadingNumber(text.c_str());
}

XiString XiSliderImp::FieldText() const {
    XiString text;
    if (field_.IsSet())
        field_->GetText(text);
    return text;
}

int32_t XiSliderImp::GetValue() const {
    // The bar wins over the text. With a range of 0 to 100 and "150" just typed, the result is
    // 100.
    if (bar_.IsSet())
        return bar_->GetPosition();
    if (field_.IsSet())
        return FieldNumber();
    return 0;
}

void XiSliderImp::ShowValue(int32_t value) {
    if (field_.IsNull())
        return;
    XiString text;
    text.Format("%i", value);
    field_->SetText(text);
    // The field is told that it lost the focus itself, so that it treats the new text as a
    // finished entry and not as typing in progress.
    XiFocusEvent record;
    record.control = field_;
    field_->OnLoseFocus(record);
}

void XiSliderImp::SetValue(int32_t value) {
    // std::clamp requires minimum <= maximum, here and in the other handlers that clamp.
    if (bar_.IsSet())
        bar_->SetPosition(std::clamp(value, bar_->GetMinimum(), bar_->GetMaximum()));
    if (field_.IsSet())
        ShowValue(value);
}

void XiSliderImp::SetRange(int32_t minimum, int32_t maximum) {
    // The range is stored in the bar alone, so without one there is nothing to set.
    if (bar_.IsNull())
        return;
    bar_->SetRange(minimum, maximum);
    if (field_.IsSet())
        ShowValue(bar_->GetPosition());
}

bool XiSliderImp::OnTabChange(XiNotifyEvent& record) {
    // False is returned only for a scroll notice that was shown in the field; other notices, and a
    // slider without a field, give true.
    if ((record.code == kXiNotifyHScroll || record.code == kXiNotifyVScroll) && field_.IsSet()) {
        ShowValue(bar_.IsSet() ? bar_->GetPosition() : 0);
        return false;
    }
    return true;
}

void XiSliderImp::OnChange(const XiHandle<XiControlImp>& control) {
    (void)control;
    if (field_.IsNull())
        return;
    const int32_t number = FieldNumber();
    // Only the bar is clamped. With a minimum of 10, typing the "1" of "15" puts the bar at 10 and
    // leaves the text alone.
    if (bar_.IsSet())
        bar_->SetPosition(std::clamp(number, bar_->GetMinimum(), bar_->GetMaximum()));
}

bool XiSliderImp::OnLoseFocus(XiFocusEvent& record) {
    if (field_.IsSet() && record.control.Get() == field_.Get() && bar_.IsSet()) {
        const int32_t number = FieldNumber();
        const int32_t bound = std::clamp(number, bar_->GetMinimum(), bar_->GetMaximum());
        // Text whose number is in range is not rewritten, so "007" stays as typed, while "150" in
        // a range of 0 to 100 becomes "100". SetText is called directly because ShowValue would
        // send the field another lose-focus record.
        if (bound != number) {
            XiString text;
            text.Format("%i", bound);
            field_->SetText(text);
        }
    }
    return true;
}

void XiSliderImp::ApplyVisibility(bool shown) {
    // shown_ starts as true, so a first call with true does nothing.
    if (shown == shown_)
        return;
    if (field_.IsSet())
        field_->SetShown(shown);
    if (bar_.IsSet())
        bar_->SetShown(shown);
    shown_ = shown;
}

XiResSliderImp::XiResSliderImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent)
    : XiSliderImp(0) {
    // SetScrollBar makes a handle to this slider while it is still being built; the extra
    // reference keeps the count from falling to zero when that handle goes.
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next()) {
            if (!ReadSliderProperty(node, labelParent))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResSliderImp::ReadSliderProperty(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent) {
    switch (node.GetKeywordId()) {
    case 1050:
        SetId(node.GetInteger());
        return true;
    case kXiTypeScrollBar: {
        XiHandle<XiScrollBarImp> bar(new XiResScrollBarImp(node, labelParent));
        SetScrollBar(bar);
        if (labelParent.IsSet())
            labelParent->AddChild(XiHandle<XiControlImp>(bar.Get()));
        return true;
    }
    // False makes the constructor report the property as unknown.
    default:
        return false;
    }
}
