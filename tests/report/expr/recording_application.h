#pragma once

// The runtime application of the report tests, its warnings recorded
// instead of shown in a dialog.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/app/application.h"

namespace reporttest {

// The application, with its warning dialog replaced by a record.
class RecordingApplication : public XiCvApplication {
public:
    void Warning(const char* format, ...) override {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        warnings.emplace_back(text);
    }
    std::vector<std::string> warnings;
};

} // namespace reporttest
