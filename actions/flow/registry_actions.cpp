#include "actions/flow/registry_actions.h"

#include <cassert>
#include <cstring>
#include <string>

#include "actions/flow/action_support.h"
#include "platform/os/registry.h"
#include "script/model/action_factory.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwKeyPath = 3737;
constexpr XiResKeywordId kKwValueName = 3738;
constexpr XiResKeywordId kKwKind = 3309;
constexpr XiResKeywordId kKwValue = 3028;
constexpr XiResKeywordId kKwCreateMissing = 3056;
constexpr int32_t kKeywordText = 3055;
constexpr int32_t kKeywordNumber = 3739;

constexpr XiStringId kMsgBadRoot = 3113;
constexpr XiStringId kMsgNoKey = 3114;
constexpr XiStringId kMsgNoValue = 3115;
constexpr XiStringId kMsgNotStored = 3116;

constexpr size_t kReadLimit = 1000; // bytes a read takes, a text's zero included

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS"};

// Takes the next component off the path: one leading '/' is dropped, then
// the text up to the next '/'. A backslash stays inside the component.
std::string TakeComponent(std::string& rest) {
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    const size_t slash = rest.find('/');
    std::string component = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    return component;
}

// A walk down the key path from its root: the current key and its name.
struct Walk {
    std::string rest;
    plat::SettingsKey key;
    std::string name;
    std::string component; // the component being opened

    // Opens the root that the first component names; reports 3113 when it
    // names none.
    bool OpenRoot(const XiString& path) {
        rest = path.c_str();
        name = TakeComponent(rest);
        for (int32_t root = 0; root < 4; ++root)
            if (name == kRootNames[root])
                return plat::SettingsRootKey(root, key);
        ReportActionError(kMsgBadRoot, XiString(name.c_str()));
        return false;
    }
    // Opens each further component in turn (creating the missing ones when
    // asked); reports 3114 at the first that fails.
    bool Down(bool create) {
        bool creating = false;
        for (component = TakeComponent(rest); !component.empty(); component = TakeComponent(rest)) {
            plat::SettingsKey below;
            bool opened = !creating && plat::SettingsOpen(key, component, below);
            if (!opened && create) {
                creating = true;
                opened = plat::SettingsCreate(key, component, below);
            }
            if (!opened) {
                ReportActionError(kMsgNoKey, XiString(component.c_str()), XiString(name.c_str()));
                return false;
            }
            key = below;
            name = component;
        }
        return true;
    }
};

} // namespace

// --- RegistryRead --------------------------------------------------------------------

XiCvActionRegistryReadImp::XiCvActionRegistryReadImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeVarString));
    ReadProperties(reader, [&](XiResKeywordId) { return ReadProperty(reader); });
}

bool XiCvActionRegistryReadImp::ReadProperty(XiResourceImp& reader) {
    const XiResKeywordId id = reader.GetKeywordId();
    if (ReadArgument(reader, id, {{kKwKeyPath, &keyPath}, {kKwValueName, &valueName}}))
        return true;
    if (id != kKwKind)
        return false;
    const int32_t keyword = reader.GetKeyword();
    if (keyword == kKeywordText)
        kind = 1;
    else if (keyword == kKeywordNumber)
        kind = 2;
    else
        reader.ReportInvalidValue();
    return true;
}

void XiCvActionRegistryReadImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&keyPath, &valueName});
}

ExecuteStatus XiCvActionRegistryReadImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const auto null = [&] {
        if (result.IsSet())
            result->SetNull(true);
    };
    Walk walk;
    if (keyPath.IsEmpty() || !walk.OpenRoot(TextOf(keyPath, context)) || !walk.Down(false)) {
        null();
        return kXiExecuteGoOn;
    }
    const std::string name = TextOf(valueName, context).c_str();
    const uint32_t expected = kind == 1 ? plat::kSettingsText : plat::kSettingsNumber;
    uint32_t stored = 0;
    std::string data;
    if (!plat::SettingsQuery(walk.key, name, stored, data) || stored != expected ||
        data.size() > kReadLimit || (expected == plat::kSettingsNumber && data.size() != 4)) {
        ReportActionError(kMsgNoValue, XiString(name.c_str()), XiString(walk.name.c_str()));
        null();
        return kXiExecuteGoOn;
    }
    if (kind == 1) {
        Answer(result, XiValue(std::string(data.c_str(), strnlen(data.data(), data.size())).c_str()));
    } else {
        assert(data.size() == 4); // a stored number was refused unless it has four bytes
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(data[i]);
        Answer(result, XiValue(static_cast<int32_t>(number)));
    }
    return kXiExecuteGoOn;
}

bool XiCvActionRegistryReadImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionRegistryReadImp>);
}

// --- RegistryWrite -------------------------------------------------------------------

XiCvActionRegistryWriteImp::XiCvActionRegistryWriteImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwValue) {
            value.Read(reader);
            return true;
        }
        if (id == kKwCreateMissing) {
            createMissing = reader.GetBoolean();
            return true;
        }
        return ReadProperty(reader);
    });
}

void XiCvActionRegistryWriteImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&keyPath, &valueName, &value});
}

ExecuteStatus XiCvActionRegistryWriteImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    if (keyPath.IsEmpty() || value.IsEmpty()) {
        if (result.IsSet())
            result->SetNull(true);
        return kXiExecuteGoOn;
    }
    Walk walk;
    if (!walk.OpenRoot(TextOf(keyPath, context)) || !walk.Down(createMissing)) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const std::string name = TextOf(valueName, context).c_str();
    bool stored = false;
    if (kind == 1) {
        const XiString text = TextOf(value, context);
        stored = plat::SettingsSet(walk.key, name, plat::kSettingsText, std::string(text.c_str()) + '\0');
    } else {
        const uint32_t number = static_cast<uint32_t>(IntegerOf(value, context, 0));
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
        stored = plat::SettingsSet(walk.key, name, plat::kSettingsNumber, bytes);
    }
    if (!stored)
        ReportActionError(kMsgNotStored, XiString(name.c_str()), XiString(walk.name.c_str()));
    Answer(result, stored);
    return kXiExecuteGoOn;
}

bool XiCvActionRegistryWriteImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionRegistryWriteImp>);
}

// --- RegistryDelete ------------------------------------------------------------------

XiCvActionRegistryDeleteImp::XiCvActionRegistryDeleteImp(XiResourceImp& reader)
    : XiCvActionRegistryReadImp(reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionRegistryDeleteImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    Answer(result, false);
    Walk walk;
    if (keyPath.IsEmpty() || !walk.OpenRoot(TextOf(keyPath, context)))
        return kXiExecuteGoOn;
    bool deleted = false;
    for (std::string component = TakeComponent(walk.rest); !component.empty();) {
        plat::SettingsKey below;
        const bool opened = plat::SettingsOpen(walk.key, component, below);
        const bool last = walk.rest.empty();
        if (opened && last) {
            deleted = plat::SettingsDeleteKey(walk.key, component);
            break;
        }
        if (opened) {
            walk.key = below;
            component = TakeComponent(walk.rest);
            continue;
        }
        // Values straight in a root key cannot be deleted.
        if (last && !walk.key.IsRoot())
            deleted = plat::SettingsDeleteValue(walk.key, component);
        break;
    }
    Answer(result, deleted);
    return kXiExecuteGoOn;
}

bool XiCvActionRegistryDeleteImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionRegistryDeleteImp>);
}
