#pragma once

// A test controller whose state the test sets, for the runtime's own tests:
// the recorder itself lives in a layer above them. It notes what the
// application asked of it, shows the dialogs as the idle form does, and
// answers playback with a fixed answer.

#include <string>
#include <vector>

#include "db/core/database.h"
#include "runtime/app/application.h"
#include "runtime/app/test_controller.h"

namespace runtimetest {

class FixedStateController : public XiCvTestControllerBase {
public:
    int32_t GetState() const override { return state; }
    int32_t RecordAsk(const char* b1, const char* b2, const char* b3, const char* text) override {
        calls.push_back(std::string("record ") + text);
        return XiCvTestControllerBase::RecordAsk(b1, b2, b3, text);
    }
    void RecordNote(const char* text) override {
        calls.push_back(std::string("record ") + text);
        XiCvTestControllerBase::RecordNote(text);
    }
    int32_t PlayAsk(const char*, const char*, const char*, const char* text) override {
        calls.push_back(std::string("play ") + text);
        return playAnswer;
    }
    bool HoldsTestTable(const XiDbDatabaseImp& database) const override {
        XiHandle<XiDbTableImp> table;
        if (!heldTable.empty())
            database.FindTable(table, XiString(heldTable.c_str()));
        return table.IsSet();
    }

    int32_t state = kXiTestIdle;
    int32_t playAnswer = 0;
    std::string heldTable;          // the table whose database holds the controller's tables
    std::vector<std::string> calls; // "record <text>" or "play <text>", in order
};

// Installs the maker of the fixed-state controller while it lives; the
// application's controller is then one of them.
class FixedStateControllerScope {
public:
    FixedStateControllerScope() : previous_(SetTestControllerMaker(&Make)) {}
    ~FixedStateControllerScope() { (void)SetTestControllerMaker(previous_); }
    FixedStateControllerScope(const FixedStateControllerScope&) = delete;
    FixedStateControllerScope& operator=(const FixedStateControllerScope&) = delete;
    // The application's controller, made now when it has none.
    static FixedStateController& Of(XiCvApplication& application) {
        return static_cast<FixedStateController&>(application.GetTestController());
    }

private:
    static void Make(XiCvTestController& out) { out = XiMake<FixedStateController>(); }
    XiCvTestControllerMaker previous_;
};

} // namespace runtimetest
