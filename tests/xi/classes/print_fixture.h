#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/window/test_answerer.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/print_layout.h"
#include "xi/classes/print_run.h"
#include "xi/classes/window.h"
#include "xi/lib/def_builders.h"
#include "xin/app.h"

namespace xi_test {

// Made-up rows of a list: ids 1 to count, cell texts "r<row>c<column>"
// unless a test gives its own, every request and release recorded.
struct MadeUpRows {
    int32_t count = 0;
    std::set<uintptr_t> selected;
    std::vector<uintptr_t> released;
    int32_t requests = 0;
    std::string (*text)(uintptr_t row, int32_t column) = nullptr;
    XiFontHandle font; // handed back with every cell when set
    uint32_t fore = 0;
};

inline MadeUpRows& Rows() {
    static MadeUpRows rows;
    return rows;
}

inline std::string CellText(uintptr_t row, int32_t column) {
    if (Rows().text)
        return Rows().text(row, column);
    return "r" + std::to_string(row) + "c" + std::to_string(column);
}

inline void AnswerRows(XiObj*, XiEvent* e) {
    MadeUpRows& rows = Rows();
    auto answer = [&](uintptr_t id) {
        if (id < 1 || id > static_cast<uintptr_t>(rows.count)) {
            e->refused = 1;
            return;
        }
        e->v.record.second = id;
        e->v.record.third = rows.selected.count(id) ? kXiPrintRowSelected : 0;
    };
    switch (e->type) {
    case kXiPrintFirstRow:
        ++rows.requests;
        answer(1);
        break;
    case kXiPrintNextRow:
        ++rows.requests;
        answer(e->v.record.first + 1);
        break;
    case kXiPrintCell: {
        const std::string text = CellText(e->v.cell.first, e->v.cell.value);
        if (text.size() + 1 > e->v.cell.size) {
            // A longer text comes back in a block of its own.
            auto* block = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(text.size() + 1)));
            std::memcpy(block, text.c_str(), text.size() + 1);
            e->v.cell.text = block;
        } else if (e->v.cell.text) {
            std::memcpy(e->v.cell.text, text.c_str(), text.size() + 1);
        }
        break;
    }
    case kXiPrintReleaseRow:
        rows.released.push_back(static_cast<uintptr_t>(e->v.list.record));
        break;
    default:
        break;
    }
}

// The window of the printed interface: its row and cell requests answer
// the made-up rows.
class RowWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    bool OnRecordRequest19(const XiHandle<XiControlImp>&, XiRecordRequest& r) override {
        return Answer(1, r);
    }
    bool OnRecordRequest21(const XiHandle<XiControlImp>&, XiRecordRequest& r) override {
        return Answer(r.first + 1, r);
    }
    void OnCellRequest(const XiHandle<XiControlImp>&, XiCellRequest& r) override {
        const std::string text = CellText(r.first, r.value);
        r.text = XiString(text.c_str());
        if (static_cast<int32_t>(text.size()) > r.capacity)
            r.capacity = static_cast<int16_t>(text.size()); // the whole text comes back
        if (Rows().font.IsSet())
            r.SetCellObject(Rows().font);
        r.color1 = XiColor(Rows().fore);
    }
    void OnEvent34(const XiHandle<XiControlImp>&, XiEvent34Record& r) override {
        Rows().released.push_back(r.word);
    }

private:
    static bool Answer(uintptr_t id, XiRecordRequest& r) {
        ++Rows().requests;
        if (id < 1 || id > static_cast<uintptr_t>(Rows().count))
            return false;
        r.second = id;
        r.third = Rows().selected.count(id) ? kXiPrintRowSelected : 0;
        return true;
    }
};

// A window interface whose list (id 10) answers made-up rows, a static
// text (id 20) and a field (id 30); PDFs and exports go into a folder of
// the test's own, printers are stand-ins that write PDF files there.
class PrintTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Rows() = MadeUpRows();
        out_ = dir / "out";
        std::filesystem::create_directories(out_);
        plat::SetTestPrinters({{"Office", Out("printed.pdf"), 300}});
        Reaction() = AnswerRows;
        RegisterPrintObjectKinds();
        PrintSettingSet(kXiPrintSettingRowSpacing, 6);
    }
    void TearDown() override {
        ClearPrintObjectKinds();
        if (itf.IsSet() && itf->GetCObject())
            made.push_back(itf->GetCObject());
        if (itf.IsSet())
            itf->SetWindow(nullptr);
        window.Reset();
        itf.Reset();
        plat::SetTestPrinters({});
        plat::SetTestAnswerer({});
        ResourceTest::TearDown();
    }
    // The list with columns of the widths (form units, 8 a character) and headings.
    XiObjDef* AddList(const std::vector<std::pair<uint16_t, const char*>>& columns, uint16_t height = 100) {
        XiObjDef* list = xi_add_list_def(itf->GetDefinition(), 10, 8, 8, height, 65, XiColor(0), XiColor(0),
                                         XiColor(0), XiColor(0), XiColor(0), 10);
        int32_t id = 11;
        for (const auto& [width, heading] : columns) {
            xi_add_column_def(list, id, 65, static_cast<uint16_t>(id * 10), width, 40, heading);
            ++id;
        }
        return list;
    }
    void CreateIt() {
        window = XiMake<RowWindow>(itf);
        itf->SetWindow(window.Get());
        ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
        XiFlushDeferredEvents();
        Errors().clear();
    }
    std::string Out(const std::string& name) const { return (out_ / name).string(); }
    // The text of one page of a PDF, as pdftotext lays it out.
    static std::string PageText(const std::string& pdf, int page) {
        return qn_test::CommandOutput("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                      std::to_string(page) + " '" + pdf + "' - 2>/dev/null");
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    XiHandle<XiInterfaceImp> itf = XiMake<XiInterfaceImp>(ItfDef());
    XiHandle<RowWindow> window;
    std::filesystem::path out_;
};

} // namespace xi_test
