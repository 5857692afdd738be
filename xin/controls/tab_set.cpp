#include "xin/controls/tab_set.h"

using namespace plat;

bool XinTabSetInsertAll(XinWindow* window, XinTabControlDef* set) {
    if (!set)
        return false;
    if (!XinTabControlFind(window, set->id))
        return XinTabControlCreate(window, set) != 0;
    return XinTabControlFill(window, set) != 0;
}

bool XinTabSetGetDisplayRect(XinWindow* window, XinTabControlDef* set, XiRect* insets) {
    CXinTabControl* control = set ? XinTabControlFind(window, set->id) : nullptr;
    RECT page{}, client{};
    if (!control || !insets || !control->PageRectGet(&page))
        return false;
    control->GetClientRect(&client);
    *insets = XiRect{page.top - client.top, page.left - client.left, client.bottom - page.bottom,
                     client.right - page.right};
    return true;
}
