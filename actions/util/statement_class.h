#pragma once

#include "core/defs/keyword.h"
#include "script/actions/statement_results.h"
#include "script/model/action.h"
#include "script/model/action_factory.h"

// Declares the usual members of a utility statement class: made from its
// definition node, copied member by member, run with the run-time context,
// registered under a type code.
#define UTIL_STATEMENT(Class)                                                                                \
public:                                                                                                      \
    explicit Class(XiResourceImp& reader);                                                                   \
    Class(const Class& other) = default;                                                                     \
    ~Class() override = default;                                                                             \
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override; \
    void Clone(XiResAction& out) const override {                                                            \
        out = XiMake<Class>(*this);                                                                          \
    }                                                                                                        \
    [[nodiscard]] static bool Register(XiResKeywordId typeCode)

// Defines Register of a class made from the reader alone.
#define UTIL_REGISTER(Class)                                                                                 \
    bool Class::Register(XiResKeywordId typeCode) {                                                          \
        return RegisterAction(typeCode, XiCreateStatement<Class>);                                           \
    }
