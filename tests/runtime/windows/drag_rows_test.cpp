#include "runtime/windows/drag_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"

namespace {

XiHandle<XiDbTableImp> Orders() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
    const std::pair<const char*, int32_t> fields[] = {
        {"Id", kXiTypeLongInt}, {"Name", kXiTypeVarString}, {"Paid", kXiTypeBoolean}};
    for (const auto& [name, code] : fields)
        EXPECT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(code))), true));
    return table;
}

XiHandle<XiDbRowImp> Row(XiDbTableImp& table, int32_t id, const char* name, bool paid) {
    XiHandle<XiDbRowImp> row(new XiDbRowImp(table));
    XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(id));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(name));
    XiValue(row->ColumnAt(2)->GetValue()).AssignValue(XiValue(paid));
    return row;
}

// The block's properties as "id=value" texts, composites as "id{...}".
std::string Shown(XiResourceImp& reader) {
    std::string out;
    const XiResNode& root = reader.GetRoot();
    std::function<void(const XiResNode&)> walk = [&](const XiResNode& node) {
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            out += std::to_string(child->GetProperty()->GetId());
            if (child->GetChildCount() > 0) {
                out += "{";
                walk(child);
                out += "}";
            } else {
                XiString text;
                // Keywords of an anonymous definition have no names: their ids.
                if (child->GetProperty()->GetKind() == kXiKindKeyword)
                    text = child->GetValue().AsString();
                else
                    child->GetValueText(text);
                out += "=" + std::string(text.c_str());
            }
            out += " ";
        }
    };
    walk(root);
    return out;
}

std::vector<uint8_t> Package(const std::vector<XiHandle<XiDbRowImp>>& rows, XiString* text = nullptr) {
    auto table = Orders();
    XiCvDragRows drag(table);
    for (const auto& row : rows)
        drag.AddRow(*row);
    std::vector<uint8_t> package;
    XiString rendered;
    EXPECT_TRUE(drag.BuildPackage(package, rendered));
    if (text)
        *text = rendered;
    return package;
}

TEST(DragRowsTest, APackageCarriesTheTableAndTheRowsAndReadsBack) {
    auto table = Orders();
    XiString text;
    const std::vector<uint8_t> package =
        Package({Row(*table, 1, "Ann", false), Row(*table, 2, "Bob", true)}, &text);
    ASSERT_GE(package.size(), 16u);
    const uint32_t length = package[0] | package[1] << 8 | package[2] << 16 | static_cast<uint32_t>(package[3]) << 24;
    EXPECT_EQ(length, package.size() - 4) << "a little-endian length, then the store";
    EXPECT_EQ((std::vector<uint8_t>(package.begin() + 4, package.begin() + 8)),
              (std::vector<uint8_t>{0x5A, 0xA5, 0xF1, 0xB1}));
    EXPECT_STREQ(text.c_str(), "1\tAnn\tFALSE\n2\tBob\tTRUE") << "tabs between columns, line feeds between rows";

    XiHandle<XiResourceImp> def, data;
    XiCvReadPackageBlock(def, package.data(), static_cast<int64_t>(package.size()), XiString("Def"));
    XiCvReadPackageBlock(data, package.data(), static_cast<int64_t>(package.size()), XiString("Data"));
    ASSERT_TRUE(def.IsSet() && data.IsSet());
    EXPECT_EQ(Shown(*def), "2011=Orders 2026{2011=Id 2012=2002 } 2026{2011=Name 2012=2009 } "
                           "2026{2011=Paid 2012=2008 } ");
    EXPECT_EQ(Shown(*data), "3148{3028=1 3028=\"Ann\" 3028=FALSE } 3148{3028=2 3028=\"Bob\" 3028=TRUE } ");
    XiHandle<XiResourceImp> none;
    XiCvReadPackageBlock(none, package.data(), static_cast<int64_t>(package.size()), XiString("def"));
    EXPECT_TRUE(none.IsEmpty()) << "block names match exactly";
}

TEST(DragRowsTest, NoRowsMakeNoPackage) {
    XiCvDragRows drag(Orders());
    std::vector<uint8_t> package{1};
    XiString text("x");
    EXPECT_FALSE(drag.BuildPackage(package, text));
    EXPECT_TRUE(package.empty() && text.IsEmpty());
}

TEST(DragRowsTest, EachValueTypeIsAnnouncedByItsKeyword) {
    const std::pair<int32_t, int32_t> cases[] = {
        {kXiTypeString, 2009},  {kXiTypeVarString, 2009}, {kXiTypeArray, 2009},    {kXiTypeObject, 2009},
        {kXiTypeUnknown, 2009}, {kXiTypeShortInt, 2002},  {kXiTypeLongInt, 2002},  {kXiTypeFloat, 2004},
        {kXiTypeDouble, 2004},  {kXiTypeNumeric, 2004},   {kXiTypeBoolean, 2008},  {kXiTypeDateTime, 2005},
        {kXiTypeDate, 2005},    {kXiTypeTime, 2005},      {kXiTypeBinary, 2218},
    };
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(XiCvPackageTypeKeyword(code), keyword) << "type " << code;
}

TEST(DragRowsTest, AMalformedPackageGivesNoBlock) {
    auto table = Orders();
    const std::vector<uint8_t> good = Package({Row(*table, 1, "Ann", false)});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    std::vector<uint8_t> longer = good;
    longer[3] = 0x7F; // the length claims far more than was delivered
    cases.push_back({"length beyond the delivery", longer});
    cases.push_back({"no length word", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
    std::vector<uint8_t> badRoot = good;
    badRoot[4 + 8] = 0xF0; // the root link points outside the store
    cases.push_back({"root outside the store", badRoot});
    std::vector<uint8_t> badMagic = good;
    badMagic[4] ^= 0xFF;
    cases.push_back({"foreign store", badMagic});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiResourceImp> def;
        XiCvReadPackageBlock(def, c.bytes.data(), static_cast<int64_t>(c.bytes.size()), XiString("Def"));
        EXPECT_TRUE(def.IsEmpty());
    }
}

TEST(DragRowsTest, TheDragStateKeepsItsOwnCopyOfThePackage) {
    auto table = Orders();
    std::vector<uint8_t> delivered = Package({Row(*table, 1, "Ann", false)});
    const std::vector<uint8_t> expected = delivered;
    XiCvSetDragState(table, delivered.data(), static_cast<int64_t>(delivered.size()));
    std::fill(delivered.begin(), delivered.end(), 0);
    delivered.clear();
    delivered.shrink_to_fit(); // the delivering layer's buffer is gone
    EXPECT_EQ(XiCvGetDraggedData(), expected);
    XiHandle<XiDbTableImp> drop;
    XiCvGetDropTable(drop);
    EXPECT_EQ(drop.Get(), table.Get());
    XiCvClearDragState();
    EXPECT_TRUE(XiCvGetDraggedData().empty());
    XiCvGetDropTable(drop);
    EXPECT_TRUE(drop.IsEmpty());
}

} // namespace
