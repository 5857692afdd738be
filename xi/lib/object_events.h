#pragma once

#include <cstdint>

#include "xi/lib/interface.h"
#include "xi/lib/xi_obj.h"

// The editor boxes of fields: a field gets its editor box when it is
// created and loses it when it is deleted; a field whose editor asks for
// the focus gets it. GUI thread only.

// Makes the editor box of a new field from its definition.
void XiFieldEditorCreate(XiObj* field, const XiFieldDef* def);
// Deletes the field's editor box; while its window dies nothing is redrawn.
void XiFieldEditorDelete(XiObj* field, bool window_dying);
// Places a field without a font of its own again with the interface's
// font, from its form-unit rectangle.
void XiFieldEditorRelayout(XiObj* field);
