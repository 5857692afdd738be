#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/xi_obj.h"

// The builders of definition trees: each makes one node and its type part
// in tree memory under the parent definition, checks the parent's type and
// appends the node to the parent's children (grown ten slots at a time).
// A builder whose check fails reports its error (XinError, severity 1) and,
// when the error handler lets it return, builds nothing and answers null.
// Texts are copied into the tree; fonts start empty. GUI thread only.

constexpr int32_t kXiErrFormParent = 20101;
constexpr int32_t kXiErrListParent = 20102;
constexpr int32_t kXiErrColumnParent = 20103;
constexpr int32_t kXiErrFieldParent = 20104;
constexpr int32_t kXiErrContainerParent = 20105;
constexpr int32_t kXiErrButtonParent = 20106;
constexpr int32_t kXiErrTextParent = 20107;
constexpr int32_t kXiErrLineParent = 20108;
constexpr int32_t kXiErrGroupEmpty = 20109;
constexpr int32_t kXiErrGroupParent = 20110;
constexpr int32_t kXiErrRectParent = 20111;
constexpr int32_t kXiErrFieldBufSize = 20112;

// A root interface definition; rect (copied) may be null, the title is not copied.
XiObjDef* xi_create_itf_def(int32_t cid, XiItfCallback callback, const XiRect* rect, char* title,
                            uintptr_t app_data);
XiObjDef* xi_add_form_def(XiObjDef* itf, int32_t cid, int32_t form_word);
XiObjDef* xi_add_line_def(XiObjDef* itf, int32_t cid, const XiPoint* point1, const XiPoint* point2,
                          uint32_t attrib, XiColor fore_color, XiColor back_color, uint16_t option);
XiObjDef* xi_add_list_def(XiObjDef* itf, int32_t cid, int32_t v, int32_t h, uint16_t height, uint32_t attrib,
                          XiColor fore_color, XiColor back_color, XiColor disabled_fore_color,
                          XiColor disabled_back_color, XiColor active_fore_color, int32_t next_cid);
XiObjDef* xi_add_column_def(XiObjDef* list, int32_t cid, uint32_t attrib, uint16_t order, uint16_t width,
                            uint16_t buf_size, const char* heading);
XiObjDef* xi_add_field_def(XiObjDef* form, int32_t cid, int32_t v, int32_t h, uint16_t width, uint32_t attrib,
                           int32_t next_cid, uint16_t buf_size, XiColor fore_color, XiColor back_color,
                           XiColor disabled_fore_color, XiColor disabled_back_color, XiColor active_fore_color);
XiObjDef* xi_add_container_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t orientation,
                               int32_t next_cid, uint16_t overflow_ok);
// Under an interface or a container; rect may be null.
XiObjDef* xi_add_button_def(XiObjDef* parent, int32_t cid, const XiRect* rect, uint32_t attrib, const char* text,
                            int32_t next_cid);
XiObjDef* xi_add_text_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib, const char* text);
XiObjDef* xi_add_rect_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib, XiColor fore_color,
                          XiColor back_color);
XiObjDef* xi_add_self_drawn_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib);
// The member ids are copied; a group needs at least one.
XiObjDef* xi_add_group_def(XiObjDef* itf, int32_t cid, int32_t count, const int32_t* members);

// A new root definition describing a live button, field, line, rect, text,
// column or list (with its columns); null for other types.
XiObjDef* xi_get_def(XiObj* obj);
// Releases what the tree's nodes hold (fonts, bitmaps) and frees the root.
void xi_def_free(XiObjDef* def);
// Makes the button its interface's only default button (on), or clears the
// default flag in obj's subtree (off). 1, or 0 for null or a non-button asked
// to become default.
int16_t xi_button_set_default(XiObj* obj, uint16_t on);
