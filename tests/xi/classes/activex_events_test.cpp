#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "platform/automation/automation.h"
#include "script/model/com_class.h"
#include "xi/classes/activex_events.h"

namespace {

XinActiveXArg Arg(const char* name, uint32_t kind) {
    XinActiveXArg arg{};
    arg.name = name;
    arg.kind = kind;
    return arg;
}

XiHandle<XiVariableImp> Variable(const char* name, int32_t code) {
    return XiMake<XiVariableImp>(XiString(name), XiMake<XiValueTypeImp>(code));
}

std::string TextOf(const XiHandle<XiVariableImp>& variable) {
    XiHandle<XiValueImp> value;
    variable->GetValue(value);
    XiString text;
    value->ToString(text);
    return text.c_str();
}

TEST(ActiveXEventTest, ArgumentsReachTheVariableOfTheirName) {
    std::vector<XinActiveXArg> args;
    args.push_back(Arg("x", kXiTypeLongInt));
    args.back().long_value = 42;
    args.push_back(Arg("X", kXiTypeVarString));
    args.back().string = "text";
    args.push_back(Arg("X", kXiTypeVarString)); // a second of the name: not taken
    args.back().string = "second";
    args.push_back(Arg("f", kXiTypeFloat));
    args.back().float_value = 1.5f;
    args.push_back(Arg("d", kXiTypeDouble));
    args.back().double_value = 2.25;
    args.push_back(Arg("s", kXiTypeShortInt));
    args.back().short_value = -7;
    args.push_back(Arg("b", kXiTypeBoolean));
    args.back().bool_value = -1;
    args.push_back(Arg("when", kXiTypeDateTime));
    const XiActiveXEvent event(XiString("Click"), static_cast<int32_t>(args.size()), args.data());

    struct Case {
        const char* name;
        int32_t code;
        const char* expected;
    } const cases[] = {
        {"X", kXiTypeVarString, "text"}, // names compare exactly: not x's 42
        {"x", kXiTypeLongInt, "42"},     {"f", kXiTypeFloat, "1.500000"}, {"d", kXiTypeDouble, "2.250000"},
        {"s", kXiTypeShortInt, "-7"},    {"x", kXiTypeVarString, "42"}, // converted to the variable's type
    };
    for (const Case& c : cases) {
        XiHandle<XiVariableImp> v = Variable(c.name, c.code);
        event.AssignArgument(v);
        EXPECT_EQ(TextOf(v), c.expected) << c.name;
    }

    XiHandle<XiVariableImp> flag = Variable("b", kXiTypeBoolean);
    event.AssignArgument(flag);
    XiHandle<XiValueImp> value;
    flag->GetValue(value);
    bool set = false;
    ASSERT_TRUE(value->ConvertTo(kXiTypeBoolean, &set, sizeof set));
    EXPECT_TRUE(set);

    // A DateTime argument carries nothing: the variable ends unset.
    XiHandle<XiVariableImp> when = Variable("when", kXiTypeDateTime);
    event.AssignArgument(when);
    when->GetValue(value);
    EXPECT_TRUE(value->IsNull());

    // A variable that no argument names keeps its value.
    XiHandle<XiVariableImp> other = Variable("other", kXiTypeLongInt);
    XiHandle<XiValueImp> stored;
    other->SetValue(stored, XiMake<XiValueImp>(int32_t{5}));
    event.AssignArgument(other);
    EXPECT_EQ(TextOf(other), "5");
}

TEST(ActiveXEventTest, AFloatArgumentKeepsItsValue) {
    XinActiveXArg arg = Arg("f", kXiTypeFloat);
    arg.float_value = 1.5f;
    const XiActiveXEvent event(XiString("Moved"), 1, &arg);
    XiHandle<XiVariableImp> v = Variable("f", kXiTypeFloat);
    event.AssignArgument(v);
    XiHandle<XiValueImp> value;
    v->GetValue(value);
    double number = 0;
    ASSERT_TRUE(value->ConvertTo(kXiTypeDouble, &number, sizeof number));
    EXPECT_DOUBLE_EQ(number, 1.5);
}

// A dispatch object that counts its references.
class FakeDispatch : public plat::IDispatch {
public:
    plat::HRESULT QueryInterface(const plat::IID&, void** out) override {
        *out = nullptr;
        return plat::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t Release() override { return static_cast<uint32_t>(--refs); }
    plat::HRESULT GetIDsOfNames(const plat::IID&, const char16_t* const*, uint32_t, plat::LCID,
                                plat::DISPID*) override {
        return plat::E_NOTIMPL;
    }
    plat::HRESULT Invoke(plat::DISPID, const plat::IID&, plat::LCID, uint16_t, plat::DISPPARAMS*,
                         plat::VARIANT*, plat::EXCEPINFO*, uint32_t*) override {
        return plat::E_NOTIMPL;
    }
    int refs = 0;
};

TEST(ActiveXEventTest, AnObjectArgumentAttachesToTheObjectTheVariableHolds) {
    auto cls = XiMake<XiResCOMClassDefImp>(XiString("Thing"));
    XiHandle<XiValueObjectImp> object;
    cls->CreateInstance(object);
    ASSERT_TRUE(object.IsSet());
    auto type = XiMake<XiValueTypeImp>(kXiTypeObject);
    auto value = XiMake<XiValueImp>(type);
    value->SetObject(object);
    auto variable = XiMake<XiVariableImp>(XiString("sender"), value);

    FakeDispatch dispatch;
    XinActiveXArg arg = Arg("sender", kXiTypeObject);
    arg.object = &dispatch;
    const XiActiveXEvent event(XiString("Click"), 1, &arg);
    event.AssignArgument(variable);

    XiHandle<XiValueImp> now;
    variable->GetValue(now);
    EXPECT_EQ(now.Get(), value.Get()) << "the value stays in place";
    EXPECT_EQ(now->GetObject().Get(), object.Get());
    EXPECT_EQ(static_cast<XiResCOMObjectImp*>(object.Get())->GetInterface(), &dispatch);

    // A variable whose value holds no object takes nothing.
    XiHandle<XiVariableImp> plain = Variable("sender", kXiTypeLongInt);
    XiHandle<XiValueImp> stored;
    plain->SetValue(stored, XiMake<XiValueImp>(int32_t{3}));
    event.AssignArgument(plain);
    EXPECT_EQ(TextOf(plain), "3");
}

} // namespace
