#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"

class XiControlImp;
class XiCvInterfaceImp;
class XiPrintImp;
class XiResVariableContextImp;

// A window's print layouts, in definition order, bound with the window's
// names; the first, or one by its name (case ignored), is what the print
// statements print. Owned by the window's runtime interface, which reads
// them from its definition and binds them; reached through
// XiCvInterfaceImp::PrintLayouts(). GUI thread only.
class XiCvPrintLayouts {
public:
    XiCvPrintLayouts() = default;
    XiCvPrintLayouts(const XiCvPrintLayouts&) = delete;
    XiCvPrintLayouts& operator=(const XiCvPrintLayouts&) = delete;

    int32_t GetCount() const noexcept { return layouts_.GetCount(); }
    // The layout at the position; empty past the end.
    void Get(XiHandle<XiPrintImp>& out, int32_t index) const;
    // The first layout of the name, case ignored; empty when none matches.
    void Find(XiHandle<XiPrintImp>& out, const XiString& name) const;

private:
    friend class XiCvInterfaceImp; // reads and binds them

    void Add(const XiHandle<XiPrintImp>& layout) { layouts_.Append(layout); }
    // Binds every layout with the names of the context, for the owner.
    void Bind(const XiHandle<XiResVariableContextImp>& context, const XiHandle<XiControlImp>& owner);

    XiHandleArray layouts_{10}; // XiPrintImp, in definition order
};
