// The spreadsheet module (libqn_workbook.so): reading workbook files with
// liborcus (.xlsx, .ods) and FreeXL (.xls), computing formulas stored
// without a result with libixion, writing .xlsx with libxlsxwriter. The
// program loads it when the first workbook is opened or saved
// (workbook_calls.h) and holds the automation objects itself.
#include <freexl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/document.hpp>
#include <ixion/types.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <QByteArray>
#include <QXmlStreamReader>

#include "platform/automation/workbook_calls.h"
#include "platform/automation/workbook_sheet.h"
#include "platform/os/text_1252.h"

namespace plat {
namespace {

using workbook::Cell;
using workbook::Sheet;

// Days since 1899-12-30 of a civil date and time.
double OleDate(int year, int month, int day, int hour, int minute, double second) {
    // Days from the civil date (proleptic Gregorian), then the offset of 1899-12-30.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = static_cast<unsigned>((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + static_cast<long>(doe) - 719468; // since 1970-01-01
    return static_cast<double>(days + 25569) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// True for a number format code that shows a date or a time: a d, m, y, h
// or s outside quotes, brackets and escapes (a "[h]" elapsed time too).
bool IsDateFormatCode(std::string_view code) {
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i);
            const std::string_view inner =
                code.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
            if (!inner.empty() && std::strchr("hHmMsS", inner[0]))
                return true;
            if (end == std::string_view::npos)
                return false;
            i = end;
        } else if (std::strchr("dDmMyYhHsS", c)) {
            return true;
        }
    }
    return false;
}

// The built-in number formats that show dates and times.
bool IsBuiltInDateFormat(size_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// ---- package relationships ---------------------------------------------------------------------

constexpr uint64_t kMaxPackagePart = 512u * 1024 * 1024;

// The entries of a zip package, in order; false when it cannot be read.
bool ReadPackage(const std::string& path, std::vector<std::pair<std::string, std::string>>& entries) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return false;
    bool ok = true;
    for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        // A part larger than any workbook part is refused rather than allocated.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > kMaxPackagePart || unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        // The part grows as its bytes arrive: the size its entry claims is a
        // bound, never an allocation, so a small package that claims huge
        // parts costs only what it really holds.
        std::string bytes;
        char chunk[64 * 1024];
        for (;;) {
            const int got = unzReadCurrentFile(zip, chunk, sizeof chunk);
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (bytes.size() + static_cast<size_t>(got) > info.uncompressed_size) {
                ok = false;
                break;
            }
            bytes.append(chunk, static_cast<size_t>(got));
        }
        ok = ok && bytes.size() == info.uncompressed_size;
        unzCloseCurrentFile(zip);
        entries.emplace_back(name, std::move(bytes));
    }
    unzClose(zip);
    return ok;
}

// Relationship targets written from the package root ("/xl/worksheets/sheet1.xml",
// as some writers do) made relative to the part that holds them, the form
// the reader follows. False when nothing needed it.
bool RelativeTargets(const std::string& relsName, std::string& xml) {
    // "xl/_rels/workbook.xml.rels" holds the relationships of "xl/workbook.xml".
    const size_t rels = relsName.rfind("_rels/");
    if (rels == std::string::npos)
        return false;
    const std::string base = relsName.substr(0, rels); // "xl/"
    bool changed = false;
    for (size_t at = xml.find("Target=\"/"); at != std::string::npos; at = xml.find("Target=\"/", at + 1)) {
        const size_t start = at + 8;
        std::string target = xml.substr(start + 1, xml.find('"', start) - start - 1);
        std::string relative;
        if (target.compare(0, base.size(), base) == 0) {
            relative = target.substr(base.size());
        } else {
            for (char c : base)
                if (c == '/')
                    relative += "../";
            relative += target;
        }
        xml.replace(start, target.size() + 1, relative);
        changed = true;
    }
    return changed;
}

using PackageEntries = std::vector<std::pair<std::string, std::string>>;

std::string* FindEntry(PackageEntries& entries, const char* name) {
    for (auto& [entry, bytes] : entries)
        if (entry == name)
            return &bytes;
    return nullptr;
}

// True when the markup holds a character outside its tags.
bool HoldsCharacters(std::string_view markup) {
    bool inTag = false;
    for (char c : markup) {
        if (!inTag && c != '<')
            return true;
        inTag = c == '<' || (inTag && c != '>');
    }
    return false;
}

// True when the string item that starts at `at` ("<si") holds no character.
bool IsEmptyItem(const std::string& xml, size_t at) {
    const size_t tagEnd = xml.find('>', at);
    if (tagEnd == std::string::npos || xml[tagEnd - 1] == '/')
        return true;
    const size_t end = xml.find("</si>", tagEnd);
    return end == std::string::npos ||
           !HoldsCharacters(std::string_view(xml.data() + tagEnd + 1, end - tagEnd - 1));
}

// One sheet's inline-string cells made cells of shared strings: each
// cell's text is appended to `added` as a string item numbered from
// `count`, the cell then names that number; the numbers of empty texts
// are added to `empties`. The sheet is copied once into a new text rather
// than edited in place, as each edit in place would move the whole rest of
// the sheet (a sheet of many such cells took minutes).
// A cell whose text does not follow its tag directly ends the work on this
// sheet; the cells before it stay changed.
void ShareSheetStrings(std::string& xml, std::string& added, int32_t& count, std::vector<size_t>& empties) {
    constexpr std::string_view kInline = "t=\"inlineStr\"";
    size_t at = xml.find(kInline);
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(xml.size());
    size_t copied = 0; // the sheet before this offset is in `out`
    while (at != std::string::npos) {
        const size_t open = xml.find("<is>", at), close = xml.find("</is>", at);
        const size_t cellEnd = xml.find('>', at);
        if (open == std::string::npos || close == std::string::npos || cellEnd == std::string::npos ||
            open != cellEnd + 1 || close < open)
            break;
        out.append(xml, copied, at - copied);
        const std::string_view text(xml.data() + open + 4, close - open - 4);
        out += "t=\"s\"";
        out.append(xml, at + kInline.size(), open - at - kInline.size());
        out += "<v>";
        out += std::to_string(count++);
        out += "</v>";
        added += "<si>";
        if (!HoldsCharacters(text))
            empties.push_back(static_cast<size_t>(count - 1));
        added += text;
        added += "</si>";
        copied = close + 5;
        at = xml.find(kInline, at + kInline.size());
        // A second type in the same tag: its text has just been taken.
        if (at != std::string::npos && at < open)
            break;
        if (at != std::string::npos && at < copied)
            at = xml.find(kInline, copied);
    }
    out.append(xml, copied, std::string::npos);
    xml = std::move(out);
}

// Cells that hold their text in place ("inlineStr", as streaming writers
// and libxlsxwriter's constant-memory mode write them) made cells of shared
// strings, the form the reader takes. The strings are appended to the
// package's shared strings, made when there are none. `empties` receives
// the numbers of the package's empty string items, its own and those
// added. False when no sheet held such a cell.
bool SharedInlineStrings(PackageEntries& entries, std::vector<size_t>& empties) {
    std::string added;
    int32_t count = 0;
    std::string* shared = FindEntry(entries, "xl/sharedStrings.xml");
    if (shared)
        for (size_t at = shared->find("<si"); at != std::string::npos; at = shared->find("<si", at + 3))
            if (at + 3 < shared->size() &&
                (shared->at(at + 3) == '>' || shared->at(at + 3) == '/' || shared->at(at + 3) == ' ')) {
                if (IsEmptyItem(*shared, at))
                    empties.push_back(static_cast<size_t>(count));
                ++count;
            }
    for (auto& [name, xml] : entries)
        if (name.compare(0, 14, "xl/worksheets/") == 0)
            ShareSheetStrings(xml, added, count, empties);
    if (added.empty())
        return false;
    if (shared) {
        const size_t end = shared->rfind("</sst>");
        if (end != std::string::npos) {
            shared->insert(end, added);
        } else {
            // An empty shared-strings part written as one element.
            const size_t slash = shared->rfind("/>");
            if (slash == std::string::npos)
                return false;
            shared->replace(slash, 2, ">" + added + "</sst>");
        }
        return true;
    }
    entries.emplace_back("xl/sharedStrings.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                             added + "</sst>");
    if (std::string* rels = FindEntry(entries, "xl/_rels/workbook.xml.rels")) {
        const size_t end = rels->rfind("</Relationships>");
        if (end != std::string::npos)
            rels->insert(end,
                         "<Relationship Id=\"rIdQnShared\" Type=\"http://schemas.openxmlformats.org/"
                         "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>");
    }
    if (std::string* types = FindEntry(entries, "[Content_Types].xml")) {
        const size_t end = types->rfind("</Types>");
        if (end != std::string::npos)
            types->insert(end, "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                               "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
    }
    return true;
}

// A copy of the package in a temporary file when its relationships or its
// strings needed the changes above; the copy's path, or empty when the
// original serves. `empties`: the numbers of its empty shared strings.
std::string NormalisedPackage(const std::string& path, std::vector<size_t>& empties) {
    PackageEntries entries;
    if (!ReadPackage(path, entries))
        return std::string();
    bool changed = false;
    for (auto& [name, bytes] : entries)
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0)
            changed = RelativeTargets(name, bytes) || changed;
    changed = SharedInlineStrings(entries, empties) || changed;
    if (!changed)
        return std::string();
    std::string copy = "/tmp/qn-workbook-XXXXXX";
    if (const char* dir = std::getenv("TMPDIR"))
        copy = std::string(dir) + "/qn-workbook-XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0)
        return std::string();
    ::close(fd);
    zipFile out = zipOpen64(copy.c_str(), APPEND_STATUS_CREATE);
    bool ok = out != nullptr;
    for (const auto& [name, bytes] : entries) {
        if (!ok)
            break;
        ok = zipOpenNewFileInZip64(out, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1,
                                   1) == ZIP_OK &&
             zipWriteInFileInZip(out, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(out) == ZIP_OK;
    }
    if (out)
        ok = zipClose(out, nullptr) == ZIP_OK && ok;
    if (!ok) {
        ::unlink(copy.c_str());
        return std::string();
    }
    return copy;
}

// ---- reading through liborcus ------------------------------------------------------------------

namespace ss = orcus::spreadsheet;

class SharedStrings : public ss::iface::import_shared_strings {
public:
    // The numbers, ascending, of string items known to be empty: the reader
    // hands on the text of the item before it for an item without characters.
    void SetEmpties(std::vector<size_t> empties) { empties_ = std::move(empties); }
    size_t append(std::string_view s) override {
        const bool empty = std::binary_search(empties_.begin(), empties_.end(), strings.size());
        strings.emplace_back(empty ? std::string_view() : s);
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override {
        auto found = index_.find(std::string(s));
        if (found != index_.end())
            return found->second;
        const size_t i = append(s);
        index_.emplace(strings.back(), i);
        return i;
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    size_t commit_segments() override {
        const size_t i = append(segments_);
        segments_.clear();
        return i;
    }
    std::vector<std::string> strings; // UTF-8

private:
    std::map<std::string, size_t> index_;
    std::string segments_;
    std::vector<size_t> empties_; // see SetEmpties
};

// Only the number formats of the cell formats are kept: they tell dates.
class Styles : public ss::iface::import_styles {
public:
    bool IsDateFormat(size_t xf) const {
        if (xf >= xfs_.size())
            return false;
        const size_t id = xfs_[xf];
        auto code = codes_.find(id);
        return code != codes_.end() ? IsDateFormatCode(code->second) : IsBuiltInDateFormat(id);
    }

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                  ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return fonts_++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return fills_++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return borders_++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return protections_++; }
    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { formatId_ = id; }
    void set_number_format_code(std::string_view s) override { formatCode_.assign(s); }
    size_t commit_number_format() override {
        codes_[formatId_] = formatCode_;
        formatCode_.clear();
        return formatId_;
    }
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_number_format(size_t index) override { xfFormat_ = index; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    size_t commit_cell_xf() override {
        xfs_.push_back(xfFormat_);
        xfFormat_ = 0;
        return xfs_.size() - 1;
    }
    size_t commit_cell_style_xf() override {
        xfFormat_ = 0;
        return styleXfs_++;
    }
    size_t commit_dxf() override {
        xfFormat_ = 0;
        return dxfs_++;
    }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return cellStyles_++; }

private:
    std::map<size_t, std::string> codes_; // number format id -> its code
    std::vector<size_t> xfs_;             // cell format -> number format id
    size_t formatId_ = 0, xfFormat_ = 0;
    std::string formatCode_;
    size_t fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0, styleXfs_ = 0, dxfs_ = 0, cellStyles_ = 0;
};

// Cell addresses of the A1 form ("B2", "$C$10", "Sheet1!A1"), 0-based.
class A1Resolver : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        const size_t bang = address.rfind('!');
        if (bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        ss::src_address_t out{0, 0, 0};
        size_t i = 0;
        int64_t column = 0, row = 0;
        if (i < address.size() && address[i] == '$')
            ++i;
        while (i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])))
            column = column * 26 + (std::toupper(static_cast<unsigned char>(address[i++])) - 'A' + 1);
        if (i < address.size() && address[i] == '$')
            ++i;
        while (i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])))
            row = row * 10 + (address[i++] - '0');
        if (column < 1 || row < 1 || i != address.size() || column > 16384 || row > 1048576)
            throw std::invalid_argument("bad cell address");
        out.row = static_cast<ss::row_t>(row - 1);
        out.column = static_cast<ss::col_t>(column - 1);
        return out;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        ss::src_range_t out;
        out.first = resolve_address(range.substr(0, colon));
        out.last = colon == std::string_view::npos ? out.first : resolve_address(range.substr(colon + 1));
        return out;
    }
};

class SheetSink;

// A formula stored without its result, computed once the sheet is read.
struct PendingFormula {
    ss::row_t row;
    ss::col_t col;
    ss::formula_grammar_t grammar;
    std::string formula; // UTF-8, as the file holds it
};

// The cached result of a formula cell; a formula without one is handed to
// the sheet to be computed.
class FormulaSink : public ss::iface::import_formula {
public:
    explicit FormulaSink(SheetSink& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
        result_ = Cell();
        grammar_ = ss::formula_grammar_t::unknown;
        formula_.clear();
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
        grammar_ = grammar;
        formula_.assign(formula);
    }
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override {
        result_.kind = Cell::kText;
        result_.text = Cp1252FromUtf8(value);
    }
    void set_result_value(double value) override {
        if (std::isnan(value))
            return; // no cached result
        result_.kind = Cell::kNumber;
        result_.number = value;
    }
    void set_result_bool(bool value) override {
        result_.kind = Cell::kBool;
        result_.number = value ? 1 : 0;
    }
    void set_result_empty() override { result_ = Cell(); }
    void commit() override;

private:
    SheetSink& sheet_;
    ss::row_t row_ = 0;
    ss::col_t col_ = 0;
    Cell result_;
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
    std::string formula_;
};

class SheetSink : public ss::iface::import_sheet {
public:
    SheetSink(Sheet* sheet, const SharedStrings& strings)
        : sheet_(sheet), strings_(strings), formula_(*this) {}

    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { SetText(row, col, s); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        if (sindex < strings_.strings.size())
            SetText(row, col, strings_.strings[sindex]);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        if (Cell* cell = Place(row, col)) {
            cell->kind = Cell::kNumber;
            cell->number = value;
        }
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        if (Cell* cell = Place(row, col)) {
            cell->kind = Cell::kBool;
            cell->number = value ? 1 : 0;
        }
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        if (Cell* cell = Place(row, col)) {
            cell->kind = Cell::kDate;
            cell->number = OleDate(year, month, day, hour, minute, second);
        }
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override {
        if (sheet_)
            formats_.push_back({row, col, row, col, xf});
    }
    void set_format(ss::row_t row_start, ss::col_t col_start, ss::row_t row_end, ss::col_t col_end,
                    size_t xf) override {
        if (sheet_)
            formats_.push_back({row_start, col_start, row_end, col_end, xf});
    }
    void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
        if (!sheet_)
            return;
        const Cell* source = sheet_->Find(src_row, src_col);
        if (!source)
            return;
        const Cell copy = *source;
        for (ss::row_t r = 1; r <= range_size; ++r)
            sheet_->At(src_row + r, src_col) = copy;
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    Cell* Place(ss::row_t row, ss::col_t col) {
        if (!sheet_ || row < 0 || col < 0)
            return nullptr;
        return &sheet_->At(row, col);
    }
    void AddPending(PendingFormula pending) {
        if (sheet_)
            pending_.push_back(std::move(pending));
    }
    // Formulas stored without a result (files of programs that do not
    // calculate) are computed from this sheet's cells. One that cannot be
    // read or computed here (another sheet's cells, a function the engine
    // lacks, an error value) stays empty.
    void Recalculate() {
        if (!sheet_ || pending_.empty())
            return;
        const bool ods = pending_.front().grammar == ss::formula_grammar_t::ods;
        try {
            ixion::document doc(ods ? ixion::formula_name_resolver_t::odff
                                    : ixion::formula_name_resolver_t::excel_a1);
            doc.append_sheet("Sheet1");
            for (size_t r = 0; r < sheet_->rows.size(); ++r)
                for (size_t c = 0; c < sheet_->rows[r].size(); ++c)
                    Feed(doc, sheet_->rows[r][c],
                         Address(static_cast<ss::row_t>(r), static_cast<ss::col_t>(c)));
            std::vector<const PendingFormula*> placed;
            for (const PendingFormula& p : pending_) {
                try {
                    doc.set_formula_cell(Address(p.row, p.col), FormulaText(p));
                    placed.push_back(&p);
                } catch (const std::exception&) {
                }
            }
            doc.calculate(0);
            for (const PendingFormula* p : placed)
                TakeResult(doc, *p);
        } catch (const std::exception&) {
        }
    }
    // Numbers whose cell format shows a date become dates.
    void ApplyFormats(const Styles& styles) {
        if (!sheet_)
            return;
        for (const Format& f : formats_) {
            if (!styles.IsDateFormat(f.xf))
                continue;
            const ss::row_t lastRow =
                std::min<ss::row_t>(f.row2, static_cast<ss::row_t>(sheet_->rows.size()) - 1);
            for (ss::row_t r = std::max<ss::row_t>(f.row1, 0); r <= lastRow; ++r)
                for (ss::col_t c = std::max<ss::col_t>(f.col1, 0); c <= f.col2; ++c) {
                    Cell* cell = const_cast<Cell*>(sheet_->Find(r, c));
                    if (!cell)
                        break;
                    if (cell->kind == Cell::kNumber)
                        cell->kind = Cell::kDate;
                }
        }
    }

private:
    static ixion::abs_address_t Address(ss::row_t row, ss::col_t col) {
        return ixion::abs_address_t(0, static_cast<ixion::row_t>(row), static_cast<ixion::col_t>(col));
    }
    // The formula without what the file puts before it ("=", "of:=").
    static std::string FormulaText(const PendingFormula& p) {
        std::string_view text = p.formula;
        if (text.rfind("of:", 0) == 0)
            text.remove_prefix(3);
        if (!text.empty() && text.front() == '=')
            text.remove_prefix(1);
        return std::string(text);
    }
    static void Feed(ixion::document& doc, const Cell& cell, const ixion::abs_address_t& at) {
        switch (cell.kind) {
        case Cell::kNumber:
        case Cell::kDate:
            doc.set_numeric_cell(at, cell.number);
            break;
        case Cell::kText:
            doc.set_string_cell(at, Utf8From1252(cell.text));
            break;
        case Cell::kBool:
            doc.set_boolean_cell(at, cell.number != 0);
            break;
        case Cell::kEmpty:
            break;
        }
    }
    void TakeResult(const ixion::document& doc, const PendingFormula& p) {
        const ixion::cell_access access = doc.get_cell_access(Address(p.row, p.col));
        Cell result;
        switch (access.get_value_type()) {
        case ixion::cell_value_t::numeric:
            result.kind = Cell::kNumber;
            result.number = access.get_numeric_value();
            break;
        case ixion::cell_value_t::boolean:
            result.kind = Cell::kBool;
            result.number = access.get_boolean_value() ? 1 : 0;
            break;
        case ixion::cell_value_t::string:
            result.kind = Cell::kText;
            result.text = Cp1252FromUtf8(access.get_string_value());
            break;
        default:
            return;
        }
        if (Cell* cell = Place(p.row, p.col))
            *cell = result;
    }
    void SetText(ss::row_t row, ss::col_t col, std::string_view utf8) {
        if (Cell* cell = Place(row, col)) {
            cell->kind = Cell::kText;
            cell->text = Cp1252FromUtf8(utf8);
        }
    }
    struct Format {
        ss::row_t row1;
        ss::col_t col1;
        ss::row_t row2;
        ss::col_t col2;
        size_t xf;
    };
    Sheet* sheet_; // null: a sheet after the first, whose cells are dropped
    const SharedStrings& strings_;
    FormulaSink formula_;
    std::vector<Format> formats_;
    std::vector<PendingFormula> pending_; // formulas of the first sheet without a result
};

void FormulaSink::commit() {
    if (result_.kind == Cell::kEmpty) {
        if (!formula_.empty())
            sheet_.AddPending({row_, col_, grammar_, formula_});
        return;
    }
    if (Cell* cell = sheet_.Place(row_, col_))
        *cell = result_;
}

class Factory : public ss::iface::import_factory {
public:
    explicit Factory(Sheet& first) : first_(first) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    SharedStrings& Strings() { return strings_; }
    ss::iface::import_styles* get_styles() override { return &styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &resolver_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        sheets_.push_back(std::make_unique<SheetSink>(index == 0 ? &first_ : nullptr, strings_));
        names_.emplace_back(name);
        return sheets_.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<size_t>(index) < sheets_.size() ? sheets_[index].get() : nullptr;
    }
    void finalize() override {
        for (auto& sheet : sheets_) {
            sheet->Recalculate();
            sheet->ApplyFormats(styles_);
        }
    }

private:
    Sheet& first_;
    SharedStrings strings_;
    Styles styles_;
    A1Resolver resolver_;
    std::vector<std::unique_ptr<SheetSink>> sheets_;
    std::vector<std::string> names_;
};

// ---- reading through FreeXL ----------------------------------------------------------------------

// A FreeXL date or time text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS").
bool ParseFreeXlDate(const char* text, double& out) {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
    double s = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) >= 3 ||
        std::sscanf(text, "%d:%d:%lf", &h, &mi, &s) == 3) {
        out = OleDate(y, mo, d, h, mi, s);
        return true;
    }
    return false;
}

bool ReadXls(const std::string& path, Sheet& sheet) {
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
              freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    for (unsigned int r = 0; ok && r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                continue;
            Cell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = Cell::kNumber;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = Cell::kNumber;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = Cell::kText;
                cell.text = Cp1252FromUtf8(value.value.text_value ? value.value.text_value : "");
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value && ParseFreeXlDate(value.value.text_value, cell.number))
                    cell.kind = Cell::kDate;
                break;
            default:
                break;
            }
            if (cell.kind != Cell::kEmpty)
                sheet.At(static_cast<int32_t>(r), c) = cell;
        }
    freexl_close(handle);
    return ok;
}

bool HasSuffix(const std::string& path, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (path.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Whether the file's last 64 KiB and 22 bytes (the end record and the
// longest comment it may carry) hold a zip end record's signature.
bool HasZipEndRecord(const std::string& path, uint64_t fileSize) {
    constexpr uint64_t kTail = 65535 + 22;
    const uint64_t length = fileSize < kTail ? fileSize : kTail;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    std::string tail(length, '\0');
    const bool read = ::fseeko(in, static_cast<off_t>(fileSize - length), SEEK_SET) == 0 &&
                      std::fread(tail.data(), 1, tail.size(), in) == tail.size();
    std::fclose(in);
    return read && tail.find(std::string_view("PK\x05\x06", 4)) != std::string::npos;
}

// True unless the package's directory claims a part larger than the file
// could hold (stored bytes past the file's own size) or than any workbook
// part (kMaxPackagePart unpacked), or the directory cannot be read through
// to its end. The reader allocates what the directory claims before it
// reads a byte and follows a directory that overruns its end record, so a
// small damaged package would ask for gigabytes. A missing file, and one
// with no end record at all (not a zip package), is left to the reader's
// own report.
bool PartSizesInBounds(const std::string& path) {
    struct stat file;
    if (::stat(path.c_str(), &file) != 0)
        return true;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return !HasZipEndRecord(path, static_cast<uint64_t>(file.st_size));
    const auto fileSize = static_cast<uint64_t>(file.st_size);
    bool ok = true;
    int at = unzGoToFirstFile(zip);
    for (; ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        ok = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
             info.compressed_size <= fileSize && info.uncompressed_size <= kMaxPackagePart;
    }
    unzClose(zip);
    return ok && at == UNZ_END_OF_LIST_OF_FILE;
}

// True when every XML part of the package is well-formed XML. The reader
// below aborts the process on some malformed parts instead of reporting
// them, so no part reaches it unchecked; a package that cannot be read at
// all is left to the reader's own report.
bool XmlPartsWellFormed(const std::string& path) {
    PackageEntries entries;
    if (!ReadPackage(path, entries))
        return true;
    for (const auto& [name, bytes] : entries) {
        const bool xml = HasSuffix(name, ".xml") || HasSuffix(name, ".rels");
        if (!xml)
            continue;
        QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            return false;
    }
    return true;
}

// Reads the first sheet of the file; false with a reason when it cannot.
bool ReadBook(const std::string& path, Sheet& sheet, std::string& why) {
    if (HasSuffix(path, ".xls")) {
        if (ReadXls(path, sheet))
            return true;
        why = "The workbook cannot be read.";
        return false;
    }
    if (!PartSizesInBounds(path) || !XmlPartsWellFormed(path)) {
        why = "The workbook cannot be read.";
        return false;
    }
    Factory factory(sheet);
    std::string copy; // a normalised copy of the package, removed after reading
    try {
        if (HasSuffix(path, ".ods")) {
            orcus::orcus_ods filter(&factory);
            filter.read_file(path);
        } else {
            std::vector<size_t> empties;
            copy = NormalisedPackage(path, empties);
            factory.Strings().SetEmpties(std::move(empties));
            orcus::orcus_xlsx filter(&factory);
            filter.read_file(copy.empty() ? path : copy);
        }
    } catch (const std::exception& e) {
        why = e.what();
        sheet = Sheet();
    }
    if (!copy.empty())
        ::unlink(copy.c_str());
    return why.empty();
}

// ---- writing through libxlsxwriter ---------------------------------------------------------------

bool WriteBook(const std::string& path, const Sheet& sheet) {
    std::string tmp = "/tmp";
    if (const char* dir = std::getenv("TMPDIR"))
        tmp = dir;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    std::string utf8;
    for (size_t r = 0; worksheet && r < sheet.rows.size(); ++r) {
        const std::vector<Cell>& cells = sheet.rows[r];
        for (size_t c = 0; c < cells.size(); ++c) {
            const Cell& cell = cells[c];
            if (cell.kind == Cell::kEmpty)
                continue;
            lxw_format* format = cell.bold ? bold : nullptr;
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            if (cell.kind == Cell::kText && !IsPlainNumber(cell.text)) {
                utf8 = Utf8From1252(cell.text);
                (void)worksheet_write_string(worksheet, row, column, utf8.c_str(), format);
            } else if (cell.kind == Cell::kBool) {
                (void)worksheet_write_boolean(worksheet, row, column, cell.number != 0, format);
            } else {
                const double number =
                    cell.kind == Cell::kText ? std::strtod(cell.text.c_str(), nullptr) : cell.number;
                (void)worksheet_write_number(worksheet, row, column, number, format);
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// ---- the module's table --------------------------------------------------------------------------

char* ReadBookCall(const char* path, uint64_t* size) {
    Sheet sheet;
    std::string why;
    const bool ok = ReadBook(path, sheet, why);
    const std::string bytes = workbook::PackReading(ok, why, sheet);
    char* out = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
    *size = out ? bytes.size() : 0;
    if (out)
        std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

void FreeBytesCall(char* bytes) {
    std::free(bytes);
}

int32_t WriteBookCall(const char* path, const char* packed, uint64_t size) {
    bool ok = false;
    std::string why;
    Sheet sheet;
    if (!workbook::UnpackReading(std::string(packed, size), ok, why, sheet))
        return 0;
    return WriteBook(path, sheet) ? 1 : 0;
}

const QnWorkbookCalls kCalls = {kQnWorkbookVersion, ReadBookCall, FreeBytesCall, WriteBookCall};

} // namespace
} // namespace plat

extern "C" __attribute__((visibility("default"))) const void* qn_workbook_calls(void) {
    return &plat::kCalls;
}
