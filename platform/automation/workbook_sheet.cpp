/*
 * Flattens a Sheet, with a reader's verdict and reason, into one byte string and rebuilds it, and
 * decides which texts pass as plain numbers. The bytes carry no tags or version, so PackReading
 * and UnpackReading agree only through the order and width of their fields; a change to one needs
 * the same change in the other. PackReader keeps the position and refuses a take that the
 * remaining bytes can't cover.
 */
#include "platform/automation/workbook_sheet.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace workbook {

namespace {

// The word goes out in the machine's own byte order and PackReader copies it back unchanged, so
// both ends must share that order.
void PutWord(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Takes the bytes of PackReading in order; a take past their end is false.
class PackReader {
public:
    explicit PackReader(const std::string& bytes) : bytes_(bytes) {}
    bool Word(uint32_t& v) { return Take(&v, sizeof v); }
    bool Byte(uint8_t& v) { return Take(&v, 1); }
    bool Number(double& v) { return Take(&v, sizeof v); }
    bool Text(std::string& v) {
        uint32_t size = 0;
        // The size is compared with what remains, not added to at_, so a huge size can't wrap
        // around. at_ never passes the end, which keeps the subtraction from wrapping too.
        if (!Word(size) || size > bytes_.size() - at_)
            return false;
        v.assign(bytes_, at_, size);
        at_ += size;
        return true;
    }
    // A count of items of at least `least` bytes each that the rest can hold.
    bool Count(uint32_t& v, size_t least) { return Word(v) && v <= (bytes_.size() - at_) / least; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    bool Take(void* to, size_t size) {
        if (size > bytes_.size() - at_)
            return false;
        std::memcpy(to, bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    // A reference, not a copy: the string must outlive the reader.
    const std::string& bytes_;
    size_t at_ = 0;
};

} // namespace

std::string PackReading(bool ok, const std::string& why, const Sheet& sheet) {
    std::string out;
    out.push_back(ok ? 1 : 0);
    PutWord(out, static_cast<uint32_t>(why.size()));
    out += why;
    PutWord(out, static_cast<uint32_t>(sheet.columns));
    PutWord(out, static_cast<uint32_t>(sheet.rows.size()));
    for (const std::vector<Cell>& row : sheet.rows) {
        PutWord(out, static_cast<uint32_t>(row.size()));
        for (const Cell& cell : row) {
            out.push_back(static_cast<char>(cell.kind));
            out.push_back(cell.bold ? 1 : 0);
            out.append(reinterpret_cast<const char*>(&cell.number), sizeof cell.number);
            PutWord(out, static_cast<uint32_t>(cell.text.size()));
            out += cell.text;
        }
    }
    return out;
}

bool UnpackReading(const std::string& bytes, bool& ok, std::string& why, Sheet& sheet) {
    PackReader in(bytes);
    uint8_t flag = 0;
    uint32_t columns = 0, rowCount = 0;
    // Each row takes at least its four-byte cell count, so with 8 bytes left a rowCount of 3 is
    // refused before resize allocates for it.
    if (!in.Byte(flag) || !in.Text(why) || !in.Word(columns) || !in.Count(rowCount, sizeof(uint32_t)))
        return false;
    ok = flag != 0;
    sheet.columns = static_cast<int32_t>(columns);
    sheet.rows.resize(rowCount);
    // Kind, bold, number and text length make 14 bytes with an 8-byte double, so 28 remaining
    // bytes admit at most 2 cells.
    const size_t kLeastCell = 2 + sizeof(double) + sizeof(uint32_t);
    for (std::vector<Cell>& row : sheet.rows) {
        uint32_t cellCount = 0;
        if (!in.Count(cellCount, kLeastCell))
            return false;
        row.resize(cellCount);
        for (Cell& cell : row) {
            uint8_t kind = 0, bold = 0;
            // The kind is checked before the cast; a kind added after kDate must move this bound.
            if (!in.Byte(kind) || kind > Cell::kDate || !in.Byte(bold) || !in.Number(cell.number) ||
                !in.Text(cell.text))
                return false;
            cell.kind = static_cast<Cell::Kind>(kind);
            cell.bold = bold != 0;
        }
    }
    return in.AtEnd();
}

} // namespace workbook

// The form is scanned by hand because strtod alone also takes leading spaces, hexadecimal, "inf"
// and "nan". Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
bool IsPlainNumber(const std::string& text) {
    const char* p = text.c_str();
    if (*p == '-' || *p == '+')
        ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        const char* exponent = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (p == exponent)
            return false;
    }
    // Trailing characters fail here, and so does "1e999", which is well formed but overflows to
    // infinity.
    return *p == 0 && std::isfinite(std::strtod(text.c_str(), nullptr));
}

} // namespace plat
