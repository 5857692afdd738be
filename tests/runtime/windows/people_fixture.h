#pragma once

// A fixture of the list statements' tests: the runtime application over
// the offscreen main frame with a memory table People (Id, Age = 10 * Id)
// of four rows in the work database, and a helper that makes a statement
// from its properties and binds it in a context.

#include <gtest/gtest.h>

#include <vector>

#include "db/core/table.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace wintest {

class PeopleWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        application->GetRootContext()->GetWorkDatabase(work);
        people = runtimetest::MemoryTable("People", {"Id", "Age"}, work.Get());
        ASSERT_TRUE(work->AddTable(people));
        (void)work->BeginTransaction(false);
        for (int32_t id = 1; id <= 4; ++id)
            ASSERT_TRUE(people->InsertRecord(*Person(id), false));
        (void)work->EndTransaction(true);
    }
    void TearDown() override {
        people.Reset();
        work.Reset();
        WindowTest::TearDown();
    }
    // A row of People: the id and ten times it.
    XiDbRow Person(int32_t id) const {
        XiDbRow row(new XiDbRowImp(*people));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(id * 10));
        return row;
    }
    // The statement of the code with the properties, made and bound in the context.
    XiResAction MakeStatement(XiResKeywordId code, std::vector<Prop> properties, const XiCvContext& context) {
        XiResource reader = PropertyReader(Composite(code, std::move(properties)), readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(context));
        EXPECT_TRUE(made.IsSet());
        if (made.IsSet())
            made->Bind(XiResVariableContext(context));
        return made;
    }

    XiDbDatabase work;
    XiHandle<XiDbTableImp> people;
};

} // namespace wintest
