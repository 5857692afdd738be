#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The one sheet of a workbook as the program holds it, and the bytes it
// travels as between the program and the spreadsheet module (which reads
// and writes workbook files, loaded when the first workbook is opened or
// saved) and back from the child process that reads a workbook from outside.
// The bytes never leave the running program's build: no file stores them.
namespace plat {
namespace workbook {

struct Cell {
    enum Kind : uint8_t { kEmpty, kNumber, kText, kBool, kDate };
    Kind kind = kEmpty;
    bool bold = false;
    double number = 0; // number, date (days since 1899-12-30), Boolean 0/1
    std::string text;  // Windows-1252
};

// One sheet, row-major, 0-based; rows grow on demand.
struct Sheet {
    std::vector<std::vector<Cell>> rows;
    int32_t columns = 0; // the widest row's cell count

    Cell& At(int32_t row, int32_t column) {
        if (static_cast<size_t>(row) >= rows.size())
            rows.resize(static_cast<size_t>(row) + 1);
        std::vector<Cell>& cells = rows[static_cast<size_t>(row)];
        if (static_cast<size_t>(column) >= cells.size())
            cells.resize(static_cast<size_t>(column) + 1);
        columns = std::max(columns, column + 1);
        return cells[static_cast<size_t>(column)];
    }
    const Cell* Find(int32_t row, int32_t column) const {
        if (row < 0 || column < 0 || static_cast<size_t>(row) >= rows.size())
            return nullptr;
        const std::vector<Cell>& cells = rows[static_cast<size_t>(row)];
        return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
    }
    // The used range from A1: up to the last row and column holding a value.
    void UsedSize(int32_t& lastRow, int32_t& lastColumn) const {
        lastRow = lastColumn = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c].kind != Cell::kEmpty) {
                    lastRow = static_cast<int32_t>(r) + 1;
                    lastColumn = std::max(lastColumn, static_cast<int32_t>(c) + 1);
                }
    }
};

// The outcome of a reading as bytes: the reader's answer and reason, the
// widest row's count, then every row with its cells.
std::string PackReading(bool ok, const std::string& why, const Sheet& sheet);

// The reading back from PackReading's bytes; false when they are cut short
// or damaged, with the outputs then undefined.
[[nodiscard]] bool UnpackReading(const std::string& bytes, bool& ok, std::string& why, Sheet& sheet);

} // namespace workbook

// True when the text is a plain decimal number ("-12", "2.5", "1e3"),
// written as a number cell; false for anything else.
bool IsPlainNumber(const std::string& text);

} // namespace plat
