#pragma once

#include <cassert>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "runtime/controls/bound_control.h"
#include "xi/classes/bitmap.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/text.h"

class XiCvInterfaceImp;

// Colour expressions of texts and rectangles: parts 0 to 3.
constexpr XiResKeywordId kXiKwColor0 = 1525;
constexpr XiResKeywordId kXiKwColor1 = 1526;
constexpr XiResKeywordId kXiKwColor2 = 1527;
constexpr XiResKeywordId kXiKwColor3 = 1528;
constexpr XiResKeywordId kXiKwPicture = 1704;

constexpr XiResKeywordId kXiTypeText = 3000;
constexpr XiResKeywordId kXiTypeRectangle = 1629;
// The state node of a rectangle.
constexpr XiResKeywordId kXiStateRectangle = 3932;

// --- Text ------------------------------------------------------------------------

// A static text whose text, tool tip and first two colours follow
// expressions of the window: evaluated at every refresh and again when a
// variable they use changes. A literal text or tool tip is applied while
// the definition is read and forgotten; a literal colour at the first
// refresh. A colour set from outside (SetColor) replaces its expression for
// good.
class XiCvTextImp : public XiResTextImp {
    XI_TYPE_KIND(XiCvTextImp, XiResTextImp)

public:
    XiCvTextImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvTextImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void SetColor(int32_t part, XiColor color) override;

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Applies every expression, then drops the literal ones.
    void Refresh() override;
    // Applies every expression; nothing is dropped.
    void Update();
    void ObjectChanged(const XiHandleArray& changes);
    // 3000{1050 id, 1065 text}.
    void WriteState(XiResNodeBuilder& builder);

    // Whether the colour of the part still follows an expression.
    // REQUIRES: 0 <= part < 2 (only the first two colours have one).
    bool HasColorExpression(int32_t part) const {
        assert(part >= 0 && part < 2);
        return !(part == 0 ? color0_ : color1_).IsEmpty();
    }

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ApplyColors();

    ActionExpression text_;    // 1065
    ActionExpression toolTip_; // 1754
    ActionExpression color0_;  // 1525
    ActionExpression color1_;  // 1526
};
using XiCvTextHookImp = XiCvKindHook<XiCvTextImp>; // its hook

// --- Rectangle -------------------------------------------------------------------

// A rectangle frame whose four colour parts and picture may follow
// expressions; each is evaluated at every refresh and whenever a variable
// it uses changes (then all of them are). A colour set from outside
// replaces its expression for good.
class XiCvRectangleImp : public XiResRectangleImp {
    XI_TYPE_KIND(XiCvRectangleImp, XiResRectangleImp)

public:
    XiCvRectangleImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvRectangleImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void SetColor(int32_t part, XiColor color) override;

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void Refresh() override { Reevaluate(); }
    // Loads the picture and applies the colours 0, 2, 3 and 1, in this order.
    void Reevaluate();
    void ObjectChanged(const XiHandleArray& changes);
    // 3932{1050 id[, 1704 picture file]}.
    void WriteState(XiResNodeBuilder& builder);

    const XiHandle<XiBitmapImp>& GetPicture() const noexcept { return picture_; }
    // REQUIRES: 0 <= part < 4.
    bool HasColorExpression(int32_t part) const;

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    ActionExpression* ColorOf(int32_t part);

    XiHandle<XiBitmapImp> picture_; // 1704; an XiResBitmapImp when its name is an expression
    ActionExpression color0_;       // 1525
    ActionExpression color2_;       // 1527
    ActionExpression color3_;       // 1528
    ActionExpression color1_;       // 1526
};
using XiCvRectangleHookImp = XiCvKindHook<XiCvRectangleImp>; // its hook

// Registers the text (3000) and the rectangle (1629).
void RegisterRuntimeTexts();
