#include "runtime/data/editing_window.h"

XiCvEditingWindowImp::XiCvEditingWindowImp(XiResourceImp* definition, const XiString& name,
                                           const XiHandle<XiCvEditingImportDefinitionImp>& editing)
    : XiCvWindowImp(XiHandle<XiCvInterfaceImp>(XiMake<XiCvEditingInterfaceImp>(editing).Get())),
      definition_(editing), name_(name) {
    if (definition)
        ReadDefinition(definition);
}

XiCvEditingWindowImp* XiCvEditingWindowOf(const XiCvInterfaceImp* interface) {
    XiCvWindowImp* window = XiCvWindowOf(interface);
    if (!window || !window->IsKindOf(XiCvEditingWindowImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvEditingWindowImp*>(window);
}
