// The edit-template target: keys typed into a control under a template
// mask, as a user types a date, a number or a text, then the entry checked,
// taken as a value and formatted again. Relative date entries ("+3W",
// "=-1M") take their counts from the keys.
#include <string>

#include "db/fileeng/validation.h"
#include "db/rules/validation/template_rule.h"
#include "fuzz/fuzz_entries.h"

namespace {

// The control as far as the rule sees it.
class FuzzControl : public XiDbStringControlSelectionImp {
public:
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    void MarkChanged(bool) override {}
    bool IsAutoTab() const override { return false; }
};

// Keys a byte of 0xF0 and above stands for: editing keys, and a selection
// of the whole text.
constexpr int32_t kSelectAll = -1;
constexpr int32_t kSpecialKeys[] = {8, 9, 27, 127, 303, 304, 307, kSelectAll};

} // namespace

int FuzzEditTemplate(const uint8_t* data, size_t size) {
    // A length byte and the mask, a byte of the value's type, the keys.
    if (size < 2)
        return 0;
    const size_t maskLength = data[0] < size - 1 ? data[0] : size - 1;
    const XiString mask(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(maskLength));
    size_t at = 1 + maskLength;
    const int32_t types[] = {kXiTypeDate, kXiTypeDateTime, kXiTypeVarString, kXiTypeLongInt};
    const int32_t code = at < size ? types[data[at++] % 4] : kXiTypeVarString;
    XiHandle<XiDbValidateDefTemplateImp> rule(new XiDbValidateDefTemplateImp());
    rule->SetTemplateText(mask);
    XiHandle<FuzzControl> control(new FuzzControl());
    XiDbValidate validator;
    rule->CreateValidator(validator, XiDbTextControl(control));
    if (validator.IsEmpty())
        return 0;
    XiValue shown(XiValueType(new XiValueTypeImp(code)));
    if (code == kXiTypeDate || code == kXiTypeDateTime)
        shown.AssignValue(XiValue(XiDateTime(new XiDateTimeImp(2024, 3, 15, 10, 20, 30, 0))));
    else
        shown.AssignValue(XiValue("12345"));
    validator->SetValue(shown);
    for (; at < size; ++at) {
        if (data[at] >= 0xF0) {
            const int32_t key = kSpecialKeys[(data[at] - 0xF0) % std::size(kSpecialKeys)];
            if (key == kSelectAll)
                control->SetSelection(0, control->GetText().GetLength());
            else {
                int32_t typed = key;
                (void)validator->FilterKey(0, typed);
            }
            continue;
        }
        int32_t key = data[at];
        (void)validator->FilterKey(0, key);
    }
    (void)validator->CheckText();
    XiValue value(XiValueType(new XiValueTypeImp(code)));
    value->SetNull(true);
    validator->GetValue(value);
    XiString text;
    rule->Format(text, value);
    return 0;
}
