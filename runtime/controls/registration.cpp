/*
 * Connects the runtime's control classes to the places that create controls from definitions. One
 * entry point installs the maker functions for forms and sections, the other runs the registration
 * function of each control family included above.
 */
#include "runtime/controls/registration.h"

#include "runtime/controls/activex_host.h"
#include "runtime/controls/box_controls.h"
#include "runtime/controls/buttons.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/field_filter.h"
#include "runtime/controls/form.h"
#include "runtime/controls/graph_control.h"
#include "runtime/controls/image_control.h"
#include "runtime/controls/query_field.h"
#include "runtime/controls/resource_editor.h"
#include "runtime/controls/section.h"
#include "runtime/controls/shortcut_bar.h"
#include "runtime/controls/slider_control.h"
#include "runtime/controls/tab_control.h"
#include "runtime/controls/text_controls.h"
#include "runtime/windows/interface.h"

namespace {

XiFormImp* MakeForm() {
    return new XiCvFormImp;
}

// Unlike a form, which is made empty, a section gets its definition node and interface at
// construction.
XiCvSectionBase* MakeSection(XiResourceImp& node, XiCvInterfaceImp& interface) {
    return new XiCvSectionImp(node, interface);
}

} // namespace

void RegisterRuntimeControlMakers() {
    SetFormMaker(&MakeForm);
    SetSectionMaker(&MakeSection);
}

// A new control family needs its call here. RegisterRuntimeImages, for example, ties definition
// type 3940 to the maker of XiCvImageImp.
void RegisterRuntimeControls() {
    RegisterRuntimeButtons();
    RegisterRuntimeGraph();
    RegisterRuntimeTexts();
    RegisterRuntimeSliders();
    RegisterRuntimeBoxes();
    RegisterRuntimeFolderTabs();
    RegisterRuntimeImages();
    RegisterRuntimeActiveX();
    RegisterRuntimeForms();
    RegisterRuntimeFields();
    RegisterRuntimeQueryFields();
    RegisterRuntimeFieldFilters();
    RegisterRuntimeShortcutBars();
    RegisterResourceEditor();
}
