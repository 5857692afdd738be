#pragma once

// Definition text read through the project's reader for the tests of the
// definition readers, bitmaps, menus and toolbars: a schema of the keywords
// they take, message texts that show their id and arguments, a test image
// in a temporary folder that the image cache searches.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/base/font.h"
#include "xin/image.h"
#include "xin/image_cache.h"

namespace xi_test {

// "#<id> <arg>|<arg>" for every message id.
class IdTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        XiString text;
        text.Format("#%d %%s|%%s", static_cast<int>(id));
        return text;
    }
};

inline XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    property->SetRepeatable(true);
    return property;
}

inline XiHandle<XiResCompositePropertyImp> Group(const char* name, XiResKeywordId id) {
    auto group = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    group->SetRepeatable(true);
    return group;
}

inline XiResProperty Keywords(const char* name, XiResKeywordId id,
                              std::vector<std::pair<const char*, int32_t>> words) {
    auto property = XiMake<XiResKeywordPropertyImp>(XiString(name), id);
    for (auto& [word, value] : words)
        property->AddKeyword(XiMake<XiResKeywordImp>(XiString(word), value));
    property->SetRepeatable(true);
    return property;
}

inline void Add(const XiHandle<XiResCompositePropertyImp>& group, const XiResProperty& property) {
    group->AddProperty(property, 0);
}

// A simple property as a schema table names it: its name, keyword id and kind.
struct SimpleProperty {
    const char* name;
    XiResKeywordId id;
    XiResPropertyKind kind;
};

// Adds a repeatable simple property (Simple) for each entry, in order.
inline void AddSimple(const XiHandle<XiResCompositePropertyImp>& group,
                      std::initializer_list<SimpleProperty> properties) {
    for (const SimpleProperty& property : properties)
        Add(group, Simple(property.name, property.id, property.kind));
}

// The side keywords that alignments and toolbar sides take.
inline std::vector<std::pair<const char*, int32_t>> Sides() {
    return {{"Top", 1513},   {"Left", 1514}, {"Bottom", 1515},   {"Right", 1516},    {"Centre", 1743},
            {"Every", 1777}, {"None", 1561}, {"Floating", 1561}, {"Elsewhere", 1999}};
}

// The schema of the tests: the common control properties, a font and a
// bitmap composite, a menu with items and a toolbar group.
inline XiHandle<XiResCompositePropertyImp> TestSchema() {
    auto font = Group("Font", 1555);
    Add(font, Keywords("Family", 1517,
                       {{"System", 1519},
                        {"Courier", 1520},
                        {"Times", 1521},
                        {"Arial", 1522},
                        {"Verdana", 1536},
                        {"Default", 1543},
                        {"Odd", 1998}}));
    AddSimple(font, {{"Size", 1518, kXiKindInteger},
                     {"Bold", 1523, kXiKindBoolean},
                     {"Italic", 1524, kXiKindBoolean},
                     {"Underline", 1797, kXiKindBoolean},
                     {"Junk", 1999, kXiKindInteger}});

    auto bitmap = Group("Bitmap", 1556);
    Add(bitmap, Simple("File", 1697, kXiKindString));
    Add(bitmap, Simple("Expression", 1813, kXiKindExpression));
    Add(bitmap,
        Keywords("Placement", 1064, {{"Offset", 1558}, {"Stretch", 1699}, {"Tile", 1700}, {"Odd", 1998}}));
    AddSimple(bitmap, {{"Background", 1701, kXiKindExpression},
                       {"Transparent", 1836, kXiKindLong},
                       {"OffsetX", 1702, kXiKindInteger},
                       {"OffsetY", 1703, kXiKindInteger},
                       {"CenterH", 1667, kXiKindBoolean},
                       {"CenterV", 1668, kXiKindBoolean},
                       {"Map3D", 1787, kXiKindBoolean},
                       {"Junk", 1999, kXiKindInteger}});

    auto root = Group("Root", 1);
    AddSimple(root, {{"Id", 1050, kXiKindInteger},
                     {"Text", 1065, kXiKindExpression},
                     {"Disabled", 1504, kXiKindBoolean},
                     {"Hidden", 1510, kXiKindBoolean},
                     {"NextFocus", 1512, kXiKindInteger},
                     {"Top", 1513, kXiKindInteger},
                     {"Left", 1514, kXiKindInteger},
                     {"Bottom", 1515, kXiKindInteger},
                     {"Right", 1516, kXiKindInteger}});
    for (int part = 0; part < 8; ++part) {
        static const char* const names[] = {"Color0", "Color1", "Color2", "Color3",
                                            "Color4", "Color5", "Color6", "Color7"};
        Add(root, Simple(names[part], 1525 + part, kXiKindLong));
    }
    AddSimple(root, {{"HelpText", 1722, kXiKindString},
                     {"PixelTop", 1727, kXiKindInteger},
                     {"PixelLeft", 1728, kXiKindInteger},
                     {"PixelBottom", 1729, kXiKindInteger},
                     {"PixelRight", 1730, kXiKindInteger},
                     {"Color8", 1752, kXiKindLong},
                     {"ToolTip", 1754, kXiKindExpression},
                     {"Color9", 1798, kXiKindLong}});
    Add(root, Keywords("VAlign", 1888, Sides()));
    Add(root, Keywords("HAlign", 1889, Sides()));
    Add(root, Simple("Reserve", 1903, kXiKindBoolean));
    Add(root, font);
    Add(root, bitmap);
    return root;
}

// The schema of menu definitions: items (nested), accelerators and a
// toolbar group with picture buttons.
// Menu items nest to the depth given (a schema holds no cycles).
inline XiHandle<XiResCompositePropertyImp> ItemSchema(int depth) {
    auto accelerator = Group("Accelerator", 1805);
    AddSimple(accelerator, {{"Key", 1806, kXiKindInteger},
                            {"Control", 1807, kXiKindBoolean},
                            {"Alt", 1808, kXiKindBoolean},
                            {"Shift", 1809, kXiKindBoolean},
                            {"Junk", 1999, kXiKindInteger}});

    auto item = Group("Item", 1501);
    AddSimple(item, {{"Text", 1065, kXiKindString},
                     {"Help", 1762, kXiKindString},
                     {"Id", 1503, kXiKindInteger},
                     {"Disabled", 1504, kXiKindBoolean},
                     {"Checkable", 1505, kXiKindBoolean},
                     {"Checked", 1506, kXiKindBoolean},
                     {"Separator", 1507, kXiKindNone},
                     {"Junk", 1999, kXiKindInteger}});
    Add(item, accelerator);
    if (depth > 1)
        Add(item, ItemSchema(depth - 1));
    return item;
}

inline XiHandle<XiResCompositePropertyImp> MenuSchema() {
    auto item = ItemSchema(3);
    auto button = [](const char* name, XiResKeywordId id) {
        auto b = Group(name, id);
        AddSimple(b, {{"Text", 1765, kXiKindString},
                      {"Help", 1762, kXiKindString},
                      {"Bitmap", 1771, kXiKindString},
                      {"Bitmap2", 1772, kXiKindString},
                      {"Id", 1503, kXiKindInteger},
                      {"Disabled", 1504, kXiKindBoolean},
                      {"Checked", 1506, kXiKindBoolean}});
        return b;
    };
    auto toolbars = Group("ToolBars", 1764);
    Add(toolbars, Simple("Name", 1004, kXiKindString));
    Add(toolbars, Keywords("Dock", 1773, Sides()));
    Add(toolbars, Keywords("Initial", 1774, Sides()));
    AddSimple(toolbars, {{"Place1", 1775, kXiKindInteger},
                         {"Place2", 1776, kXiKindInteger},
                         {"Hidden", 1794, kXiKindBoolean}});
    Add(toolbars, button("Push", 1625));
    Add(toolbars, button("Radio", 1634));
    Add(toolbars, button("Check", 1626));
    Add(toolbars, Simple("Separator", 1507, kXiKindNone));
    Add(toolbars, Simple("Junk", 1999, kXiKindInteger));

    auto root = Group("Menu", 1);
    Add(root, item);
    Add(root, toolbars);
    Add(root, Simple("Junk", 1999, kXiKindInteger));
    return root;
}

// Codes and message ids reported, in order.
struct Reported {
    int32_t code;
    int32_t id; // -1: a message without an id
    std::string args;
    bool operator==(const Reported&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << "{" << r.code << ", #" << r.id << " " << r.args << "}";
}

inline std::vector<Reported> ReportedOf(const XiHandle<XiErrorGroupImp>& errors) {
    std::vector<Reported> out;
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
        std::string text = errors->GetErrorAt(i)->GetMessage().c_str();
        const size_t at = text.find('#');
        int32_t id = -1;
        std::string args;
        if (at != std::string::npos) {
            id = std::atoi(text.c_str() + at + 1);
            const size_t blank = text.find(' ', at);
            if (blank != std::string::npos)
                args = text.substr(blank + 1);
        }
        out.push_back({errors->GetErrorAt(i)->GetCode(), id, args});
    }
    return out;
}

inline std::vector<int32_t> IdsOf(const XiHandle<XiErrorGroupImp>& errors) {
    std::vector<int32_t> ids;
    for (const Reported& r : ReportedOf(errors))
        ids.push_back(r.id);
    return ids;
}

// A side x side 24-bit BMP file: the left half red, the right half white.
inline void WriteTestImage(const std::filesystem::path& path, int side = 16) {
    const int stride = side * 3;
    std::vector<uint8_t> dib(40 + stride * side, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, side);
    put32(8, side);
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &dib[40 + y * stride + x * 3];
            const bool red = x < side / 2;
            p[0] = red ? 0 : 0xFF; // blue
            p[1] = red ? 0 : 0xFF; // green
            p[2] = 0xFF;           // red
        }
    }
    plat::CBitmap* bitmap = XinBitmapFromDIB(0, dib.data());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(XinBitmapSave(bitmap, path.string().c_str(), 0), 1);
    bitmap->DeleteObject();
    delete bitmap;
}

// The object-library fixture with the message texts, an error group for the
// readers, the image cache and a folder holding "tile.bmp" (a picture) and
// "broken.bmp" (a file that is no picture); "wide.bmp" is a 24-pixel picture.
class ResourceTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        ClearStringTable();
        XiStringTableAppend(new IdTexts);
        errors = XiMake<XiErrorGroupImp>(0);
        definitions = XiMake<XiResVariableContextImp>();
        dir = std::filesystem::temp_directory_path() / ("xi_resources_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        WriteTestImage(dir / "tile.bmp");
        WriteTestImage(dir / "wide.bmp", 24);
        FILE* broken = std::fopen((dir / "broken.bmp").c_str(), "wb");
        ASSERT_NE(broken, nullptr);
        std::fputs("not a picture", broken);
        std::fclose(broken);
        XinImageCacheInit();
    }
    void TearDown() override {
        XiFontReleaseDefault();
        // The library's own pictures go back to the cache as it shuts down.
        XiLibTest::TearDown();
        XinImageCacheFree();
        std::filesystem::remove_all(dir);
        ClearStringTable();
    }
    // A reader over the definition text, standing on its root.
    XiResource Reader(const std::string& text,
                      const XiHandle<XiResCompositePropertyImp>& schema = TestSchema()) {
        auto stream = XiMake<XiResStringStreamImp>(XiString(text.c_str()), XiError(errors));
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema),
                                     XiResScope(definitions.Get()), XiError(errors), nullptr, 0, 1, 1);
    }
    // A reader standing on the first property of the text.
    XiResource First(const std::string& text,
                     const XiHandle<XiResCompositePropertyImp>& schema = TestSchema()) {
        XiResource reader = Reader(text, schema);
        EXPECT_TRUE(reader->NextInOrder()) << text;
        return reader;
    }
    XiString Dir() const { return XiString(dir.c_str()); }

    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiResVariableContextImp> definitions;
    std::filesystem::path dir;
};

} // namespace xi_test
