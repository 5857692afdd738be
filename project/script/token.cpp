/*
 * Gives a token's text by asking its value for a string.
 */
#include "project/script/token.h"

XiString XiResTokenImp::ValueText() const {
    return value_.AsString();
}
