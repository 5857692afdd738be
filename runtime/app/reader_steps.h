#pragma once

#include "core/defs/resource_reader.h"

// Steps the runtime's definition readers share. Definitions are walked in
// source order, where the order of properties counts.

// Passes over the contents of a current composite without a report.
inline void XiCvPassOver(XiResourceImp& reader) {
    if (reader.GetCurrent().IsEmpty() || reader.GetCurrent()->GetKind() != kXiKindComposite)
        return;
    if (reader.NextInOrder()) {
        reader.SkipRest();
        reader.NextInOrder();
    }
}

// A reader of its own over the current composite, so that a nested reader
// walks it without moving the outer walk; the outer reader then passes over
// the composite.
inline XiResource XiCvSubReader(XiResourceImp& reader) {
    return XiMake<XiResourceImp>(reader.GetCurrent(), reader.GetErrors());
}
