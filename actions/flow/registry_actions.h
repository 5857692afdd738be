#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// RegistryRead: the value of a key of the settings tree. The key path is
// a root name ("HKEY_CURRENT_USER" …, letter case exact) and key names
// separated by '/'; the value name (none: the key's default value) lives
// in the last key. Kind 1 reads text (VarString), kinds 0 and 2 a number
// (LongInt); null when nothing could be read (106, 3113 to 3115 to the
// actions' error receiver). Never stops the script.
class XiCvActionRegistryReadImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionRegistryReadImp)

public:
    explicit XiCvActionRegistryReadImp(XiResourceImp& reader);
    XiCvActionRegistryReadImp(const XiCvActionRegistryReadImp& other) = default;
    ~XiCvActionRegistryReadImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRegistryReadImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression keyPath;
    ActionExpression valueName;
    int32_t kind = 0; // 0 not given, 1 text, 2 number

protected:
    // For the actions that read their own properties.
    XiCvActionRegistryReadImp() = default;
    // Reads one of RegistryRead's properties; false for another one.
    bool ReadProperty(XiResourceImp& reader);
};

// RegistryWrite: stores the value (text for kind 1, else a 32-bit number);
// with create-missing-keys the keys of the path that do not exist are
// made. Boolean: true when stored, null without a key path or value.
class XiCvActionRegistryWriteImp : public XiCvActionRegistryReadImp {
    XI_TYPE_KIND(XiCvActionRegistryWriteImp, XiCvActionRegistryReadImp)

public:
    explicit XiCvActionRegistryWriteImp(XiResourceImp& reader);
    XiCvActionRegistryWriteImp(const XiCvActionRegistryWriteImp& other) = default;
    ~XiCvActionRegistryWriteImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRegistryWriteImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression value;
    bool createMissing = false;
};

// RegistryDelete: deletes the key the path names (one without subkeys),
// else the value of that name in the key above it. Boolean: true when
// something was deleted; only a bad root name is reported.
class XiCvActionRegistryDeleteImp : public XiCvActionRegistryReadImp {
    XI_TYPE_OWN(XiCvActionRegistryDeleteImp)

public:
    explicit XiCvActionRegistryDeleteImp(XiResourceImp& reader);
    XiCvActionRegistryDeleteImp(const XiCvActionRegistryDeleteImp& other) = default;
    ~XiCvActionRegistryDeleteImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRegistryDeleteImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
