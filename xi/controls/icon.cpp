/*
 * Draws one icon resource inside a self-drawn rectangle and builds such a control from a
 * definition node. RegisterIconMaker ties the icon type code to MakeIcon, which constructs a
 * XiResIconImp; its constructor pulls the properties out of the node, and OnPaint later draws
 * whatever id was stored last.
 */
#include "xi/controls/icon.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/progress_bar.h"
#include "xin/drawing.h"

XiIconImp::XiIconImp(int32_t id, uint32_t iconId, const XiRect& rect)
    : XiSelfDrawnImp(id, rect), iconId_(iconId) {}

void XiIconImp::OnPaint(const XiRect& update) {
    XiRect r;
    GetRect(r);
    // Edges that only touch do not meet: with r.right at 50, an update starting at 50 draws
    // nothing.
    const bool meets =
        update.left < r.right && r.left < update.right && update.top < r.bottom && r.top < update.bottom;
    if (!meets)
        return;
    XinWindow* w = XiControlWindow(*this);
    if (!w)
        return;
    XinWindowClipSet(w, &r);
    XinWindowIconDraw(w, r.left, r.top, iconId_);
}

namespace {

constexpr int32_t kKwIconId = 1570;

} // namespace

XiResIconImp::XiResIconImp(XiResourceImp& node) : XiIconImp(0, 0, XiRect{}) {
    // The extra count keeps the object alive while self, a counted handle to an object still under
    // construction, comes and goes. It is given back only after the inner scope has ended and self
    // is gone.
    IncRef();
    {
        XiHandle<XiControlImp> self(this);
        if (node.ExpectComposite()) {
            while (node.Next()) {
                switch (node.GetKeywordId()) {
                case kXiKwControlHidden:
                    SetShown(!node.GetBoolean());
                    break;
                case kKwIconId:
                    SetIconId(static_cast<uint32_t>(node.GetInteger()));
                    break;
                default:
                    if (!ReadControlProperty(node, self))
                        node.ReportUnknownProperty();
                    break;
                }
            }
        }
    }
    DecRef();
}

namespace {

XiHandle<XiImp>& MakeIcon(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                          const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    out = XiHandle<XiImp>(new XiResIconImp(node));
    return out;
}

} // namespace

void RegisterIconMaker() {
    RegisterResMakeInfo(kXiTypeIcon, MakeIcon);
}
