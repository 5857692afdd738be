#pragma once

// Controls made in an offscreen interface, definition text read through the
// project's reader with a schema of the control properties, and a window to
// measure in.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/xi/classes/interface_fixture.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"

namespace xi_test {

// A w x h packed DIB of one colour, 24 bits a pixel.
inline std::vector<uint8_t> PlainDib(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    const int32_t stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    dib[12] = 1;
    dib[14] = 24;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &dib[40 + static_cast<size_t>(y) * stride + x * 3];
            p[0] = b, p[1] = g, p[2] = r;
        }
    }
    return dib;
}

// A w x h 24-bit BMP file of one colour.
inline void WritePlainImage(const std::filesystem::path& path, int w, int h) {
    std::vector<uint8_t> dib = PlainDib(w, h, 0x80, 0x80, 0x80);
    plat::CBitmap* bitmap = XinBitmapFromDIB(0, dib.data());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(XinBitmapSave(bitmap, path.string().c_str(), 0), 1);
    bitmap->DeleteObject();
    delete bitmap;
}

class ControlsTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        WritePlainImage(dir / "b20x16.bmp", 20, 16);
        itf = XiMake<XiInterfaceImp>(ItfDef());
    }
    void TearDown() override {
        if (itf.IsSet() && itf->GetCObject())
            made.push_back(itf->GetCObject()); // deleted with the window by the fixture
        window.Reset();
        itf.Reset();
        ResourceTest::TearDown();
    }
    // Adds the controls, creates the interface and a window object over it;
    // the errors start empty.
    void CreateWith(std::initializer_list<XiHandle<XiControlImp>> controls) {
        for (const auto& c : controls)
            itf->AddChild(c);
        ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
        XiFlushDeferredEvents();
        window = XiMake<XiWindowImp>(XiItfDataOf(itf->GetCObject())->window);
        Errors().clear();
    }
    // The default font's text width and ascent + descent.
    static int32_t TextWidth(const char* text) {
        XiFontHandle font;
        XiFontGetDefault(font);
        return font->TextWidth(text, -1);
    }
    static int32_t TextHeight() {
        XiFontHandle font;
        XiFontGetDefault(font);
        int32_t leading = 0, ascent = 0, descent = 0;
        font->GetMetrics(&leading, &ascent, &descent);
        return ascent + descent;
    }
    // The default font's line height: its leading, ascent and descent.
    static int32_t LineHeight() {
        XiFontHandle font;
        XiFontGetDefault(font);
        int32_t leading = 0, ascent = 0, descent = 0;
        font->GetMetrics(&leading, &ascent, &descent);
        return leading + ascent + descent;
    }
    // The test schema with the keywords of the control kinds added.
    static XiHandle<XiResCompositePropertyImp> ControlSchema() {
        auto root = TestSchema();
        Add(root, Simple("Default", 1543, kXiKindBoolean));
        Add(root, Keywords("Style", 1551, {{"Raised", 1747}, {"Flat", 1810}, {"Thin", 1683}, {"Thick", 1684}, {"Odd", 1998}}));
        AddSimple(root, {{"Cancel", 1692, kXiKindBoolean},
                         {"Checked", 1506, kXiKindBoolean},
                         {"Color10", 1785, kXiKindLong},
                         {"Color11", 1786, kXiKindLong},
                         {"MinHMargin", 1886, kXiKindInteger},
                         {"MaxHMargin", 1887, kXiKindInteger},
                         {"HMargins", 1899, kXiKindInteger},
                         {"VMargins", 1900, kXiKindInteger},
                         {"MinVMargin", 1901, kXiKindInteger},
                         {"MaxVMargin", 1902, kXiKindInteger},
                         {"HoverSound", 1835, kXiKindString},
                         {"Junk", 1999, kXiKindInteger}});
        auto font = Group("KindFont", 1557);
        Add(font, Simple("Size", 1518, kXiKindInteger));
        Add(font, Simple("Bold", 1523, kXiKindBoolean));
        Add(root, font);
        auto image = [](const char* name, XiResKeywordId id) {
            auto group = Group(name, id);
            Add(group, Simple("File", 1697, kXiKindString));
            return group;
        };
        Add(root, image("Normal", 1705));
        Add(root, image("Pressed", 1706));
        Add(root, image("Disabled", 1707));
        Add(root, image("Hover", 1834));
        return root;
    }
    XiResource ControlReader(const std::string& text) { return Reader(text, ControlSchema()); }

    XiHandle<XiInterfaceImp> itf;
    XiHandle<XiWindowImp> window;
};

} // namespace xi_test
