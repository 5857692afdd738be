#pragma once

#include "core/defs/scope.h"

class XiDbAccessRowImp;
class XiDbRowGroupImp;
class XiResourceImp;

// Reads a row-group definition at the reader's current composite into the
// group: foreign-key rows (2042 to one, 2129 to many), expression rows (2033
// then 2102), search rows (2200), key pairs (2203), field lists (2026) and
// nested rows (2130) under the current row. Rows follow the parent (may be
// null: then only search rows and key pairs of rows made here are read).
// Names that resolve to nothing are reported and passed over; a definition
// that makes no row reports 2140. Tables are looked up in the parent's
// database through the context's database context.
void XiDbReadRowGroupDefinition(XiDbRowGroupImp& group, XiResourceImp& reader, XiDbAccessRowImp* parent,
                                const XiResScope& context);
