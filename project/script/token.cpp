#include "project/script/token.h"

XiString XiResTokenImp::GetText() const {
    if (kind_ == kXiTokenName && value_.IsEmpty())
        return name_;
    if (value_.IsEmpty())
        return XiString();
    return value_.AsString();
}
