#pragma once

#include <cstdint>

#include "xi/lib/interface.h"
#include "xi/lib/xi_obj.h"

// The least of XI's own handling of native events and of the fields'
// editors: a field gets its editor box when it is created, loses it when it
// is deleted, and an interface's native events reach its fields (paints all
// of them, mouse presses the one under the pointer, other mouse events and
// keys the focus field). A field asking for the focus gets it. GUI thread only.

// Makes the editor box of a new field from its definition.
void XiFieldEditorCreate(XiObj* field, const XiFieldDef* def);
// Deletes the field's editor box; while its window dies nothing is redrawn.
void XiFieldEditorDelete(XiObj* field, bool window_dying);
// Places a field without a font of its own again with the interface's
// font, from its form-unit rectangle.
void XiFieldEditorRelayout(XiObj* field);
// Hands a native event of the interface's window to its fields; true when
// one of them handled it.
bool XiFieldsEvent(XiObj* itf, XinEvent* event);
