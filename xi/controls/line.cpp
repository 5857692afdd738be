/*
 * Implements a separator line that takes part in layout, and builds one from a resource node.
 * RegisterResLine ties the type code to XiMakeResLine, whose constructor walks the node's
 * properties and hands those that are not the style to the common control reader. The layout
 * measures the line first and then arranges it, with both steps following vertical_.
 */
#include "xi/controls/line.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/lib/def_builders.h"
#include "xin/app.h"

namespace {

constexpr XiResKeywordId kXiKwStyle = 1551;
constexpr int32_t kXiKwLineStyle0 = 1683;
constexpr int32_t kXiKwLineStyle1 = 1684;

} // namespace

XiLineImp::XiLineImp(int32_t id, const XiPoint& first, const XiPoint& second)
    : XiControlImp(xi_add_line_def(nullptr, id, &first, &second, kXiAttrVisible, XiColor(0), XiColor(0), 1)) {}

void XiLineImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    (void)window;
    XiLayoutSizes& s = GetLayoutSizes();
    // Clears what an earlier measure left, so after a change of direction the old axis does not
    // keep its 2 pixels.
    s = XiLayoutSizes{};
    if (vertical_)
        s.preferred_width = s.minimum_width = s.maximum_width = 2;
    else
        s.preferred_height = s.minimum_height = s.maximum_height = 2;
}

void XiLineImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    XiRect r = XiFitToMaximum(*this, rect);
    if (vertical_)
        r.right = r.left;
    else
        r.bottom = r.top;
    SetLayoutRect(r);
}

void XiLineImp::SetVertical(int32_t vertical) {
    // Stored in either state; before creation the next measure picks it up without a relayout.
    vertical_ = vertical;
    if (!IsCreated())
        return;
    XiRelayoutInterfaceOf(*this);
}

void XiLineImp::SetStyle(uint16_t style) {
    if (IsCreated()) {
        XinError(kXiErrLineStyleCreated, 0, GetId());
        return;
    }
    if (XiObjDef* def = GetDefinition())
        static_cast<XiLineDef*>(def->type_def)->option = style;
}

XiResLineImp::XiResLineImp() : XiLineImp(0, XiPoint{}, XiPoint{}) {}

XiResLineImp::XiResLineImp(XiResourceImp& node) : XiResLineImp() {
    IncRef(); // the handles made while reading must not end the line
    {
        // This handle has to end with the block, before DecRef gives back the count taken above.
        XiHandle<XiControlImp> self(this);
        if (node.ExpectComposite()) {
            while (node.NextInOrder()) {
                if (node.GetKeywordId() == kXiKwStyle) {
                    const int32_t value = node.GetKeyword();
                    // Keyword 1683 stores style 0 and 1684 stores style 1; another value is
                    // reported and leaves the style as it was.
                    if (value == kXiKwLineStyle0 || value == kXiKwLineStyle1)
                        SetStyle(value == kXiKwLineStyle0 ? 0 : 1);
                    else
                        node.ReportInvalidValue();
                } else if (!ReadControlProperty(node, self)) {
                    node.ReportUnknownProperty();
                }
            }
        }
    }
    DecRef();
}

XiHandle<XiImp>& XiMakeResLine(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    out = XiHandle<XiImp>(new XiResLineImp(node));
    return out;
}

void RegisterResLine() {
    RegisterResMakeInfo(kXiTypeLine, XiMakeResLine);
}
