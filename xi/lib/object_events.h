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

// The geometry of a field's button, for a character cell cw x ch pixels and
// a button bh pixels high. field is the field's pixel rectangle (it moves
// when an inside button pushes the text right); the button's rectangle goes
// to *button. button_width below 1 takes the default width; spacing 0 the
// default gap. text_moves: the text gives way to an inside button.
void XiFieldButtonRect(int32_t cw, int32_t ch, int32_t bh, bool inside, bool text_moves, int32_t button_width,
                       int32_t spacing, XiRect* field, XiRect* button);
