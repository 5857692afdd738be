// The ActiveX host's steps on the script's COM objects. This file includes
// no window header: the automation layer's names clash with the window
// layer's.

#include "runtime/controls/activex_com.h"

#include "script/model/com_class.h"
#include "script/model/com_types.h"

namespace {

XiResCOMObjectImp* ComObjectOf(const XiValue& value) {
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
        return nullptr;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    return object.IsSet() && object->IsKindOf(XiResCOMObjectImp::StaticTypeId())
               ? static_cast<XiResCOMObjectImp*>(object.Get())
               : nullptr;
}

} // namespace

bool XiCvComObjectProgId(const XiValue& value, XiString& out) {
    XiResCOMObjectImp* com = ComObjectOf(value);
    if (!com)
        return false;
    out = com->GetProgId();
    return true;
}

bool XiCvConnectComObject(const XiValue& value, void* dispatch) {
    XiResCOMObjectImp* com = ComObjectOf(value);
    if (!com)
        return false;
    auto holder = XiMake<XiCOMIdImp>(static_cast<plat::IDispatch*>(dispatch));
    holder->SetOwned(); // lent: the hosted control keeps its interface
    com->SetHolder(holder);
    return true;
}
