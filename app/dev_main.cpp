// The qncorvel-dev executable: the runtime application itself, for the
// people who build projects. It opens script projects directly and runs in
// test mode (--test-mode), where the test suite's menu records what the
// user does into the project's test-suite database. Otherwise it starts as
// qncorvel does, with the same options and registrations.
//
//   qncorvel-dev [options] [PROJECT]

#include "app/run_corvel.h"
#include "host/demo_application.h"

namespace {

// The shipped application's start and command line, with test mode allowed.
class DevApplication : public DemoApplication {
public:
    bool SupportsTestMode() const override { return true; }
};

DemoApplication* MakeDevApplication() {
    return new DevApplication;
}

} // namespace

int main(int argc, char** argv) {
    return RunCorvel(argc, argv, CorvelProgram{"qncorvel-dev", &MakeDevApplication, true});
}
