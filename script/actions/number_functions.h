#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the arguments of the power.
enum XiResPowerKeyword : XiResKeywordId {
    kXiKwPowerBase = 1068,
    kXiKwPowerExponent = 1069,
};

// The base raised to the exponent as the C library's pow gives it (not a
// number for a negative base with a fractional exponent), as a Double; 0.0
// when either is missing. Used as a function; always 0.
class XiResActionPowerImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionPowerImp, XiResActionImp)

public:
    explicit XiResActionPowerImp(XiResourceImp& reader);
    XiResActionPowerImp(const XiResActionPowerImp& other) = default;
    ~XiResActionPowerImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionPowerImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression base_;
    ActionExpression exponent_;
};

// Modes of the logarithm.
inline constexpr int32_t kXiLogNatural = 0;
inline constexpr int32_t kXiLogBase10 = 1;

// The natural or base-10 logarithm of its one argument (the statement's own
// value) as the C library gives it (minus infinity for 0, not a number below
// 0), as a Double; 0.0 without an argument. Always 0.
class XiResActionLogImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionLogImp, XiResActionImp)

public:
    XiResActionLogImp(XiResourceImp& reader, int32_t mode);
    XiResActionLogImp(const XiResActionLogImp& other) = default;
    ~XiResActionLogImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionLogImp>(*this); }

    int32_t GetMode() const noexcept { return mode_; }
    // Registers the natural logarithm under the code.
    [[nodiscard]] static bool RegisterNatural(XiResKeywordId typeCode);
    // Registers the base-10 logarithm under the code.
    [[nodiscard]] static bool RegisterBase10(XiResKeywordId typeCode);

private:
    ActionExpression number_; // the statement's own value
    int32_t mode_;            // kXiLogNatural or kXiLogBase10
};

// A pseudo-random integer from 0 to below its bound (the statement's own
// value), at most 32767 whatever the bound; 0 for a bound of 0 or less and
// without an argument. The generator is seeded with the time at the first
// run in the process and never again. Always 0.
class XiResActionRandomImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionRandomImp, XiResActionImp)

public:
    explicit XiResActionRandomImp(XiResourceImp& reader);
    XiResActionRandomImp(const XiResActionRandomImp& other) = default;
    ~XiResActionRandomImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionRandomImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression bound_; // the statement's own value
};
