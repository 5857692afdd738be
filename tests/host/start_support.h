#pragma once

#include <string>
#include <vector>

#include "host/demo_application.h"

namespace hosttest {

// Arguments as the set-up record holds them.
struct Argv {
    explicit Argv(std::vector<std::string> args) : texts(std::move(args)) {
        for (auto& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    int32_t Count() const { return static_cast<int32_t>(texts.size()); }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Reads the command line (without the runtime's start).
inline void ReadArguments(DemoApplication& application, std::vector<std::string> args) {
    Argv argv(std::move(args));
    XinSystemSetup setup;
    setup.argc = argv.Count();
    setup.argv = argv.pointers.data();
    application.ReadCommandLine(setup);
}

// "code: message" of each error the start collected.
inline std::vector<std::string> Collected(const DemoApplication& application) {
    std::vector<std::string> out;
    const auto& group = application.ErrorHandlers().GetCollectHandler();
    for (int32_t i = 0; i < group->GetErrorCount(); ++i)
        out.push_back(std::to_string(group->GetErrorAt(i)->GetCode()) + ": " +
                      group->GetErrorAt(i)->GetMessage().c_str());
    return out;
}

} // namespace hosttest
