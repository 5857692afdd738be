#pragma once

// What the Xvfb probes of the first-generation tree share beside the
// runtime probes' steps: a level of row nodes in a definition, and where a
// node's row stands in its window.

#include "runtime/trees/tree.h"
#include "tests/runtime/controls/probe_support.h"

namespace treeprobe {

// The node's row in the window's coordinates: its place in the tree moved
// by the visible area's corner less the tree's scroll.
inline XiRect RowOf(XiCvTreeImp& tree, const XiCvTreeAbstractNodeImp& node) {
    const XiRect area = tree.GetVisibleArea();
    const int32_t dv = area.top - tree.GetPaneScroll(), dh = area.left - tree.GetHorizontalScroll();
    const XiRect& r = node.GetRect();
    return XiRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh};
}

// Opens a level of row nodes (3608) over the records of the table, each
// node's text the identifier's value; the caller adds the level's other
// properties and ends it.
inline void OpenRowLevel(XiResNodeBuilder& b, const char* table, const char* text) {
    b.AddProperty(3608, kXiKindComposite);
    b.AddProperty(3152, kXiKindComposite);
    ctlprobe::Name(b, 2033, table);
    b.EndComposite(3152);
    ctlprobe::Expression(b, 3000, ctlprobe::Ident(text));
}

// The whole run of a probe of one tree over Items: the application started
// with the group creator, the tree registered, Items (Id) of the records 1
// to count in the work database, and the window "Tree" of the definition
// with its tree (id 5) in tree, run for 20 seconds. Answers the exit code.
inline int RunOverItems(const char* appName,
                        XiResActionImp* (*groups)(XiResourceImp&, const XiHandle<XiResVariableContextImp>&),
                        int32_t count, XiResNode (*definition)(), plat::TIMERPROC watch,
                        XiHandle<XiCvWindowImp>& window, XiCvTreeImp*& tree) {
    XinAppBase app(appName);
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", groups))
        return 1;
    RegisterRuntimeTree();
    const int code = ctlprobe::RunControlWindow(app, probe,
                                                {.table = ctlprobe::NumberedTable("Items", count),
                                                 .definition = definition(),
                                                 .windowName = "Tree",
                                                 .controlId = 5,
                                                 .missing = "no tree",
                                                 .watch = watch},
                                                window, tree);
    probe.End();
    return code;
}

} // namespace treeprobe
