#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/interface.h"

namespace xi_test {

// One call on a control and what must hold after it: the XIN error it
// reports (0: none) and a check of the records.
struct StateCase {
    const char* name;
    std::function<void()> act;
    std::function<bool()> holds;
    int32_t error;
};

inline void RunStateCases(std::initializer_list<StateCase> cases) {
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.name);
        Errors().clear();
        k.act();
        EXPECT_TRUE(k.holds());
        EXPECT_EQ(Errors(), k.error ? std::vector<int32_t>{k.error} : std::vector<int32_t>{});
    }
}

// An interface over a definition tree, created offscreen on demand; its
// C-level interface goes with the window when the test ends.
class InterfaceTreeTest : public XiLibTest {
protected:
    void TearDown() override {
        if (itf.IsSet() && itf->GetCObject())
            made.push_back(itf->GetCObject()); // deleted with the window by the fixture
        itf.Reset();
        XiLibTest::TearDown();
    }
    // Creates the tree and delivers the creation event, which sets the
    // first focus; the errors start empty.
    void CreateIt() {
        ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
        XiFlushDeferredEvents();
        Errors().clear();
    }
    XiHandle<XiInterfaceImp> itf = XiMake<XiInterfaceImp>(ItfDef());
};

} // namespace xi_test
