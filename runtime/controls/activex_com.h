#pragma once

#include "core/string.h"
#include "core/values/value.h"

// The ActiveX host's two steps that meet the script's COM objects, kept
// apart from the window headers (the automation and window layers' names
// clash): the program id of the COM object the value holds (false for any
// other value), and the object connected to the dispatch interface, lent
// to it (false when the value holds no COM object).
bool XiCvComObjectProgId(const XiValue& value, XiString& out);
bool XiCvConnectComObject(const XiValue& value, void* dispatch);
