#include "script/model/com_types.h"

#include <cctype>
#include <string_view>

#include "core/xin_services.h"

XiCOMIdImp::~XiCOMIdImp() {
    if (interface_ && owned_)
        interface_->Release();
}

void XiCOMIdImp::SetTypeInformation(const XiHandle<XiResCOMObjectStructureImp>& info) {
    typeInfo_ = info;
}

void XiResCOMObjectStructureImp::SetClassName(const XiString& text) {
    const XiString before = className_;
    std::string built;
    for (const char* p = text.c_str(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80 && (std::isalpha(c) || c == '_'))
            built.push_back(static_cast<char>(c));
        else if (c < 0x80 && std::isdigit(c) && !built.empty())
            built.push_back(static_cast<char>(c));
    }
    className_ = built.empty() ? before : XiString(built.c_str());
}

namespace {

bool FitsKind(const XiResCOMMethodImp& method, int32_t invokeKind) {
    switch (invokeKind) {
    case plat::DISPATCH_METHOD:
        return true;
    case plat::DISPATCH_PROPERTYGET:
        return method.IsPropertyGet();
    case plat::DISPATCH_PROPERTYPUT:
        return method.IsPropertyPut();
    default:
        return false;
    }
}

} // namespace

void XiResCOMObjectStructureImp::FindMethod(XiHandle<XiResCOMMethodImp>& out, const XiString& name,
                                            int32_t invokeKind) const {
    out.Reset();
    for (int32_t i = 0; i < methods_.GetCount(); ++i) {
        XiResCOMMethodImp* method = GetMethod(i);
        if (method->GetName().Equals(name) && FitsKind(*method, invokeKind)) {
            out = XiHandle<XiResCOMMethodImp>(method);
            return;
        }
    }
}

void XiResCOMObjectStructureImp::FindMethodById(XiHandle<XiResCOMMethodImp>& out, int32_t memberId,
                                                int32_t invokeKind) const {
    out.Reset();
    for (int32_t i = 0; i < methods_.GetCount(); ++i) {
        XiResCOMMethodImp* method = GetMethod(i);
        if (method->GetMemberId() == memberId && FitsKind(*method, invokeKind)) {
            out = XiHandle<XiResCOMMethodImp>(method);
            return;
        }
    }
}

void XiResCOMObjectStructureImp::FindProperty(XiHandle<XiResCOMMemberImp>& out, const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < properties_.GetCount(); ++i) {
        if (GetProperty(i)->GetName().Equals(name)) {
            out = XiHandle<XiResCOMMemberImp>(GetProperty(i));
            return;
        }
    }
}

void XiResCOMObjectStructureImp::DumpText(XiString& out) const {
    std::string text = "Members:\n";
    for (int32_t i = 0; i < GetPropertyCount(); ++i)
        text += std::string(GetProperty(i)->GetName().c_str()) + "\n";
    text += "Methods:\n";
    for (int32_t i = 0; i < GetMethodCount(); ++i) {
        const XiResCOMMethodImp* method = GetMethod(i);
        text += std::string(method->GetName().c_str()) + "(";
        for (int32_t k = 0; k < method->GetParameterCount(); ++k)
            text += std::string(k ? ", " : " ") + method->GetParameter(k)->GetName().c_str();
        text += " )\n";
    }
    out = XiString(text.c_str());
}

void XiResCOMObjectStructureImp::DumpToDebugLog() const {
    XiString text;
    DumpText(text);
    // The log adds each line's break itself.
    std::string_view rest(text.c_str());
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        XinDebugLog("%.*s", static_cast<int>(line.size()), line.data());
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

void XiCOMTypeText(XiString& out, uint16_t vt, bool& byReference) {
    byReference = false;
    out.Empty();
    if (vt & (plat::VT_VECTOR | plat::VT_ARRAY | plat::VT_RESERVED))
        return;
    byReference = (vt & plat::VT_BYREF) != 0;
    const char* text = "Unrecognized Type";
    switch (vt & ~plat::VT_BYREF) {
    case 0:
        text = "Nothing";
        break;
    case 1:
        text = "SQL Null";
        break;
    case 2:
    case 18:
        text = "Short Integer";
        break;
    case 3:
    case 19:
    case 22:
    case 23:
        text = "Long Integer";
        break;
    case 4:
        text = "Float";
        break;
    case 5:
        text = "Double";
        break;
    case 6:
        text = "Numeric";
        break;
    case 7:
        text = "Date";
        break;
    case 8:
    case 30:
    case 31:
        text = "String";
        break;
    case 11:
        text = "Boolean";
        break;
    case 12:
        text = "VARIANT Reference";
        break;
    case 14:
        text = "16 Byte Decimal";
        break;
    case 16:
    case 17:
        text = "Character";
        break;
    case 20:
    case 21:
        text = "64 Bit Integer";
        break;
    case 24:
        text = "VOID";
        break;
    case 26:
        text = "Pointer";
        break;
    default:
        break;
    }
    std::string result = text;
    if (byReference)
        result += " Reference";
    out = XiString(result.c_str());
}
