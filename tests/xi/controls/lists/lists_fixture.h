#pragma once

// Lists in an offscreen interface, a record source of numbered rows held in
// memory, and a schema of the list and column properties.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/lists/list_v2.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xin/drawing.h"

namespace xi_test {

// A row of record `number`: its cells read "r<number>c<column>"; with a
// fixed height it does not measure its cells.
class NumberRow : public XiRowV2Imp {
public:
    NumberRow(int32_t number, int32_t height) : number(number), fixedHeight(height) {}
    void LoadCell(int32_t index, XiCellSourceImp& column) override {
        (void)column;
        if (XiCellV2Imp* cell = GetCell(index)) {
            cell->text = XiString(("r" + std::to_string(number) + "c" + std::to_string(index)).c_str());
            cell->loaded = true;
        }
    }
    void Measure(const XiHandle<XiWindowImp>& window, XiListV2Imp& list, int32_t maximum) override {
        if (fixedHeight == 0)
            XiRowV2Imp::Measure(window, list, maximum);
        else
            SetHeight(fixedHeight);
    }
    int32_t number;
    int32_t fixedHeight;
};

// Records 0 .. count - 1, each a row of its height (0: measured).
class MemorySource : public XiRecordSourceImp {
public:
    explicit MemorySource(std::vector<int32_t> heights) : heights(std::move(heights)) {}
    void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                int32_t position) override {
        int32_t n = -1;
        const int32_t count = static_cast<int32_t>(heights.size());
        const int32_t ref = reference.IsSet() ? NumberOf(*reference) : -1;
        switch (relation) {
        case kFirst:
            n = 0;
            break;
        case kLast:
            n = count - 1;
            break;
        case kAfter:
            n = ref + 1;
            break;
        case kBefore:
            n = ref - 1;
            break;
        default:
            n = position;
            break;
        }
        out.Reset();
        if (n >= 0 && n < count) {
            out = XiMake<NumberRow>(n, heights[static_cast<size_t>(n)]);
            ++made;
        }
    }
    int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) override {
        const int32_t x = NumberOf(a), y = NumberOf(b);
        return x == y ? kSame : x < y ? kComesFirst : kComesAfter;
    }
    int32_t GetCount() override { return static_cast<int32_t>(heights.size()); }
    int32_t GetPosition(const XiRowV2Imp& row) override { return NumberOf(row); }
    static int32_t NumberOf(const XiRowV2Imp& row) { return static_cast<const NumberRow&>(row).number; }

    std::vector<int32_t> heights;
    int32_t made = 0;
};

inline XiHandle<XiCellSourceImp> Column(int32_t id, int32_t width) {
    auto c = XiMake<XiCellSourceImp>(id);
    c->width = width;
    return c;
}

class ListsTest : public ControlsTest {
protected:
    void TearDown() override {
        if (w)
            XinWindowDrawClose(w);
        ControlsTest::TearDown();
    }
    // Opens the interface window's drawing on a white page.
    void OpenDrawing() {
        w = itf->GetWindowHandle();
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        const plat::RECT all{0, 0, 600, 400};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    XiColor At(int32_t v, int32_t h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }
    // The numbers of the rows a list holds, in cache order.
    static std::vector<int32_t> Cached(XiListV2Imp& list) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list.GetRowCount(); ++i) {
            XiHandle<XiRowV2Imp> row;
            list.RowAt(row, i);
            out.push_back(MemorySource::NumberOf(*row));
        }
        return out;
    }

    XinWindow* w = nullptr;
    plat::HDC dc = nullptr;
};

} // namespace xi_test
