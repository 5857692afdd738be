// Writes the package and the text of two dragged rows of Orders(Id LongInt,
// Name VarString, Paid Boolean, Price Double) to <out> and <out>.txt, for
// the decoder that reads them from the byte layout alone.

#include <cstdio>
#include <vector>

#include "core/values/value_type.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "runtime/windows/drag_rows.h"

// Exits with 2 for a wrong number of arguments, 1 when a step is found to have failed and 0 once
// both files have been written in full.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out>\n", argv[0]);
        return 2;
    }
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
    // The order fixes the column positions: the rows below are filled through ColumnAt(0) to
    // ColumnAt(3), so a field moved here must be moved there too.
    const std::pair<const char*, int32_t> fields[] = {{"Id", kXiTypeLongInt},
                                                      {"Name", kXiTypeVarString},
                                                      {"Paid", kXiTypeBoolean},
                                                      {"Price", kXiTypeDouble}};
    for (const auto& [name, code] : fields)
        if (!table->AddField(XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(code))),
                             true))
            return 1;
    XiCvDragRows drag(table);
    const struct {
        int32_t id;
        const char* name;
        bool paid;
        double price;
    } rows[] = {{1, "Ann", true, 2.5}, {2, "Bob", false, 10.0}};
    // The two rows differ in every column, and Paid is true in one and false in the other, so a
    // decoder meets both Boolean values.
    for (const auto& r : rows) {
        XiHandle<XiDbRowImp> row(new XiDbRowImp(*table));
        XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(r.id));
        XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(r.name));
        XiValue(row->ColumnAt(2)->GetValue()).AssignValue(XiValue(r.paid));
        XiValue(row->ColumnAt(3)->GetValue()).AssignValue(XiValue(r.price));
        drag.AddRow(*row);
    }
    // Both results are built before a file is opened, so a failure here leaves files from an
    // earlier run untouched.
    std::vector<uint8_t> package;
    XiString text;
    if (!drag.BuildPackage(package, text))
        return 1;
    const std::string textPath = std::string(argv[1]) + ".txt";
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    FILE* out = std::fopen(argv[1], "wb");
    FILE* textOut = std::fopen(textPath.c_str(), "wb");
    if (!out || !textOut)
        return 1;
    // The text is written only if the whole package was. Its length comes from GetLength, so no
    // terminating zero is added to the file.
    const bool written = std::fwrite(package.data(), 1, package.size(), out) == package.size() &&
                         std::fwrite(text.c_str(), 1, static_cast<size_t>(text.GetLength()), textOut) ==
                             static_cast<size_t>(text.GetLength());
    std::fclose(out);
    std::fclose(textOut);
    return written ? 0 : 1;
}
