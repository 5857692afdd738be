// The bars drawn as boxes seen from the right and from above: a solid
// front face, and a hatched face along the bar and one at its end that
// recede by the box's depth up and to the right.

#include "graphs/bar_graphs.h"
#include "graphs/paint_tools.h"

using namespace xi_bg;

namespace {

void Quad(std::vector<XiPoint>& out, XiPoint a, XiPoint b, XiPoint c, XiPoint d) {
    out.assign({a, b, c, d});
}

} // namespace

bool XiBgBarFamilyImp::DrawBox(XiDrawContext& dc, int32_t mode, double v, int32_t from, int32_t to, int32_t d,
                               int32_t vp, int32_t zp, XiColor color, BoxRules rules, bool cap) {
    if (mode == 0 && v == 0.0)
        return false;
    const bool rising = mode == 1 || (mode == 0 && v > 0);
    XiRect front;
    if (!IsLying()) {
        // Upright: from .. to are the bar's left and right; the front face
        // ends d short of the right.
        const int32_t xl = from, xr = to, xf = xr - d;
        if (rising) {
            // The back top edge at the value; a box shorter than its depth
            // still reaches from the zero line.
            const int32_t base = mode == 1 ? bands_.plotBottom : zp;
            const int32_t t = vp + d > zp ? zp : vp + d;
            front = Box(t, xl, base, xf);
            Quad(along_, At(xf, base), At(xr, base - d), At(xr, t - d), At(xf, t));
            Quad(end_, At(xf, t), At(xr, t - d), At(xl + d, t - d), At(xl, t));
        } else {
            // Hanging from the zero line (both signs) or the plot's top.
            const int32_t top = mode == 0 ? zp : bands_.plotTop;
            int32_t b = vp - d;
            if (b < zp)
                b = mode == 0 ? zp : zp + rules.hangClamp;
            front = Box(top + d, xl, b + d, xf);
            Quad(along_, At(xf, b + d), At(xr, b), At(xr, top), At(xf, top + d));
            Quad(end_, At(xf, top + d), At(xr, top), At(xl + d, top), At(xl, top + d));
        }
    } else {
        // Lying: from .. to are the bar's top and bottom; the front face
        // starts d below the top.
        const int32_t yt = from, yb = to, yf = yt + d;
        if (rising) {
            const int32_t base = mode == 1 ? bands_.plotLeft : zp;
            front = Box(yf, base, yb, vp - d);
            Quad(along_, At(base, yf), At(base + d, yt), At(vp, yt), At(vp - d, yf));
            Quad(end_, At(vp, yt), At(vp - d, yf), At(vp - d, yb), At(vp, yb - d));
        } else {
            const int32_t x = rules.shiftNegative ? vp + d : vp;
            // The box ends at the zero line (both signs) or the plot's
            // right edge, its front face meeting the end face there.
            const int32_t edge = mode == 0 ? zp : bands_.right;
            front = Box(yf, x, yb, edge - d);
            Quad(along_, At(x, yf), At(x + d, yt), At(edge, yt), At(edge - d, yf));
            Quad(end_, At(edge - d, yf), At(edge, yt), At(edge, yb - d), At(edge - d, yb));
        }
    }
    DrawFaces(dc, front, color, cap);
    return true;
}

void XiBgBarFamilyImp::DrawFaces(XiDrawContext& dc, const XiRect& front, XiColor color, bool cap) {
    Brush(dc, color);
    Rect(dc, front);
    Brush(dc, color, kBrushDiagonalCross);
    dc.DrawPolygon(along_);
    if (cap)
        dc.DrawPolygon(end_);
}
