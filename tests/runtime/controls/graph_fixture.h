#pragma once

// Graph controls in runtime windows over a real file database: a table of
// points whose rows the tests write, the graph's definition written as a
// table of properties, and the graph's last data set shown as text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/core/database.h"
#include "db/core/table.h"
#include "runtime/controls/graph_control.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/interface.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace graphtest {

using namespace wintest;

// Points( Id LongInt key, X LongInt, Y Double, Name VarString, Day Date,
// Other LongInt ).
inline const char* kPointsSchema =
    "Name( Shop ) Version( \"1.0\" ) Table { Name( Points ) "
    "Field { Name( Id ) DataType( LongInt ) } Field { Name( X ) DataType( LongInt ) } "
    "Field { Name( Y ) DataType( Double ) } Field { Name( Name ) DataType( VarString ) } "
    "Field { Name( Day ) DataType( Date ) } Field { Name( Other ) DataType( LongInt ) } "
    "Key { Part( Id ) } }";

// One row of Points; a missing Day is null.
struct PointRow {
    int32_t id;
    int32_t x;
    double y;
    const char* name = "";
    int32_t day = 0; // day of January 2024; 0: null
    int32_t other = 0;
};

// "gap:" before an empty point, "-" after a hidden one's value; the
// category then the value, and "@series" when the series has a name.
inline std::string PointText(const XiBgDataPointImp& point, int32_t xClass) {
    std::string out = point.IsNullRef() ? "gap:" : "";
    double value = 0;
    XiString series;
    if (xClass == 0) {
        XiString label;
        point.GetLabelValue(label, value, series);
        out += label.c_str();
    } else if (xClass == 1) {
        int32_t index = 0;
        point.GetIndexValue(index, value, series);
        out += std::to_string(index);
    } else {
        XiHandle<XiDateTimeImp> date;
        point.GetKeyValue(date, value, series);
        out += date.IsSet() ? std::to_string(date->GetDay()) : "nodate";
    }
    if (!point.IsNullRef()) {
        char number[32];
        std::snprintf(number, sizeof(number), "=%g", value);
        out += number;
    }
    if (!point.GetShowValue())
        out += "-";
    if (!series.IsEmpty())
        out += std::string("@") + series.c_str();
    return out;
}

inline std::string DataText(const XiHandle<XiBgDataSetImp>& data, int32_t xClass) {
    if (data.IsEmpty())
        return "<not built>";
    std::string out;
    for (int32_t i = 0; i < data->GetCount(); ++i)
        out += (i ? " " : "") + PointText(*data->PointAt(i), xClass);
    return out;
}

class GraphTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        static const bool registered = (RegisterRuntimeGraph(), true);
        (void)registered;
    }
    void SetUp() override {
        WindowTest::SetUp();
        project = XiMake<TableProject>(XiError(errors));
        application->Projects().SetMainProject(project);
        RegisterKFS2Database(kXiDbTypeFile);
        dir = std::filesystem::temp_directory_path() /
              ("graph_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shop = runtimetest::NewFileDatabase(*application, kPointsSchema, fileengtest::FileDatabaseSchema(),
                                            dir / "shop", dbErrors);
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AddDatabase(shop);
        XiDbTable found;
        shop->FindTable(found, XiString("Points"));
        ASSERT_TRUE(found.IsSet());
        table = found.Get();
    }
    void TearDown() override {
        // The windows' views hold rows of the tables: they go first.
        window.Reset();
        graph.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w);)
            w->OnDestroy();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        WindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    void Insert(const std::vector<PointRow>& rows) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const PointRow& r : rows) {
            XiDbRow row(new XiDbRowImp(*table));
            auto set = [&](int32_t column, const XiValue& value) {
                XiValue(row->ColumnAt(column)->GetValue()).AssignValue(value);
            };
            set(0, XiValue(r.id));
            set(1, XiValue(r.x));
            set(2, XiValue(r.y));
            set(3, XiValue(r.name));
            if (r.day > 0)
                set(4, XiValue(XiMake<XiDateTimeImp>(2024, 1, r.day, -1, -1, -1, -1)));
            else
                row->ColumnAt(4)->GetValue()->SetNull(true);
            set(5, XiValue(r.other));
            ASSERT_TRUE(table->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }

    // The view over Points, sorted by the column when one is named.
    static Prop PointsView(const char* sortColumn = nullptr) {
        std::vector<Prop> view{Text(2033, "Shop.Points")};
        if (sortColumn)
            view.push_back(Composite(2077, {Text(2026, sortColumn)}));
        return Composite(3152, view);
    }
    // A window holding the graph of id 5 with the properties, opened; the
    // graph is kept in graph (also when opening reports errors and closes
    // the window again), the answer is null then.
    XiCvGraphImp* OpenGraph(const std::vector<Prop>& properties,
                            const std::vector<std::pair<const char*, XiValue>>& variables = {}) {
        std::vector<Prop> definition{Int(1050, 5)};
        definition.insert(definition.end(), properties.begin(), properties.end());
        window = Build({Composite(kXiTypeGraph, definition)});
        for (const auto& [variable, value] : variables)
            AddVariable(window->GetContext(), variable, value);
        XiHandle<XiControlImp> found;
        window->GetCvInterface().FindById(found, 5);
        graph = XiHandle<XiCvGraphImp>(dynamic_cast<XiCvGraphImp*>(found.Get()));
        EXPECT_TRUE(graph.IsSet());
        return window->Show() ? graph.Get() : nullptr;
    }

    XiHandle<TableProject> project;
    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTableImp* table = nullptr;
    XiHandle<XiCvWindowImp> window;
    XiHandle<XiCvGraphImp> graph;
};

} // namespace graphtest
