#include "runtime/windows/master_window.h"

void XiCvMasterWindowImp::RemoveDetail(const XiCvWindowImp* detail) {
    for (int32_t i = details_.GetCount() - 1; i >= 0; --i) {
        if (details_.At(i) == detail)
            (void)details_.RemoveAt(i);
    }
}

XiCvDetailWindowImp::~XiCvDetailWindowImp() {
    if (master_.IsSet() && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
}
