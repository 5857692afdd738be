#pragma once

#include <cstdint>
#include <memory>

#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/controls/field.h"
#include "xi/controls/text.h"

class XiResourceImp;

// Message ids of the field reader.
constexpr int32_t kXiMsgFlatFieldNo3D = 688;          // 1550 false while the 3-D look is off
constexpr int32_t kXiMsgPromptWithPixelOrigin = 3127; // a prompt for a field placed in pixels

// The prompt of a field as its definition gives it, until the prompt is
// built. Setting the text re-estimates the width unless one was given.
struct FieldPromptDef {
    int32_t id = 0;
    XiString text;
    int32_t width = 0;
    bool width_given = false;
    bool right_aligned = true;
    int32_t gap = 8;
    XiColor color{0}; // 0: none
    XiFontHandle font;
    int32_t font_given = 0;

    FieldPromptDef();
    void SetText(const XiString& value);
};

// The width a prompt text is given before it is measured: 18 for each
// upper-case letter, 14 for each digit, 10 for anything else.
int32_t XiPromptWidthEstimate(const XiString& text);

// The process-wide switch that lets fields build their prompts; on at start.
// The control-creation statement turns it off while it builds a control.
void SetFieldPromptsEnabled(bool on) noexcept;
bool XiFieldPromptsEnabled() noexcept;

// An edit field read from its definition, with an optional prompt: a text
// left of the field, built when the runtime field asks for it. Inside a
// layout box the prompt, a spacer and the field form a horizontal box of
// their own.
class XiResFieldImp : public XiFieldImp {
    XI_TYPE_KIND(XiResFieldImp, XiFieldImp)

public:
    XiResFieldImp();
    ~XiResFieldImp() override = default;

    // One property of the field's definition; true when it was taken
    // (also when its value was refused and reported).
    bool ReadFieldProperty(XiResourceImp& node);
    // Builds the prompt under the parent (once; nothing while prompts are
    // switched off), and drops the prompt definition.
    void BuildPrompt(const XiHandle<XiControlImp>& parent);

    // The label and the spacer follow the field.
    void SetShown(bool shown) override;
    void SetContainerShown(bool shown) override;
    void SetEnabled(bool on) override;
    // A built prompt outside a layout box moves with the field.
    void SetRect(const XiRect& rect, bool redraw) override;
    // With a prompt: a horizontal box of the label, a spacer and the field,
    // added to the parent; without one the field itself.
    void GetFocusTarget(XiHandle<XiControlImp>& out, const XiHandle<XiControlImp>& parent) override;

    // The field number (1795); -1 when the definition gives none. The
    // control-creation statement sets it.
    int32_t GetFieldNumber() const noexcept { return GetInnerId(); }
    void SetFieldNumber(int32_t number) noexcept { SetInnerId(number); }

    bool HasPrompt() const noexcept { return hasPrompt_; }
    // The text of a prompt not yet built, in place of the text or
    // expression its definition gave; nothing for a field without one.
    void SetPromptText(const XiString& text) {
        if (!hasPrompt_ || !prompt_)
            return;
        prompt_->SetText(text);
        promptExpression_.Set(XiExpr());
    }
    bool IsPromptBuilt() const noexcept { return promptBuilt_; }
    // Null once the prompt is built or dropped.
    const FieldPromptDef* GetPromptDef() const noexcept { return prompt_.get(); }
    const XiHandle<XiTextImp>& GetLabel() const noexcept { return label_; }
    const XiHandle<XiSpaceHolderImp>& GetSpacer() const noexcept { return spacer_; }

protected:
    // The prompt's text expression, and the prompt record while the prompt
    // is not built (null afterwards).
    ActionExpression& PromptExpression() noexcept { return promptExpression_; }
    FieldPromptDef* MutablePromptDef() noexcept { return prompt_.get(); }

private:
    // The properties of the prompt composite.
    void ReadPrompt(XiResourceImp& node);
    bool ReadPromptProperty(XiResourceImp& node);

    std::unique_ptr<FieldPromptDef> prompt_ = std::make_unique<FieldPromptDef>();
    XiHandle<XiTextImp> label_;
    XiHandle<XiSpaceHolderImp> spacer_;
    bool hasPrompt_ = false;
    bool promptBuilt_ = false;
    ActionExpression promptExpression_;
};

// The definition-built field's creator (it reads every property of the
// node), and its registration under the type code given.
XiHandle<XiImp>& XiMakeResField(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                const XiHandle<XiResInterfaceImp>& second);
void RegisterResField(XiResKeywordId typeCode);
