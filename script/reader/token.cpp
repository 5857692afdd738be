#include "script/reader/token.h"

XiString XiResTokenImp::ValueText() const {
    return value_.AsString();
}
