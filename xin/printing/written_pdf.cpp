#include "xin/printing/written_pdf.h"

#include <sys/types.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "%PDF-";
constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEndMark = "%%EOF";
// Enough of the end for "startxref", an offset of at most kMaxDigits
// digits and the mark, with the line ends and blanks between.
constexpr off_t kTailSize = 64;
constexpr size_t kMaxDigits = 18;
// Enough of a section's start for an object's two numbers and "obj".
constexpr off_t kSectionSize = 32;

// The file closed whatever way the check leaves.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

bool ReadAt(FILE* file, off_t at, char* into, size_t size) {
    return fseeko(file, at, SEEK_SET) == 0 && std::fread(into, 1, size, file) == size;
}

// The offset that the tail's last "startxref" names, when the end mark
// follows it; -1 otherwise.
off_t CrossReferenceOffset(std::string_view tail) {
    const size_t keyword = tail.rfind(kStartXref);
    if (keyword == std::string_view::npos)
        return -1;
    size_t at = keyword + kStartXref.size();
    while (at < tail.size() && std::isspace(static_cast<unsigned char>(tail[at])))
        ++at;
    off_t offset = 0;
    const size_t digits = at;
    for (; at < tail.size() && std::isdigit(static_cast<unsigned char>(tail[at])); ++at) {
        if (at - digits == kMaxDigits)
            return -1;
        offset = offset * 10 + (tail[at] - '0');
    }
    if (at == digits)
        return -1;
    while (at < tail.size() && std::isspace(static_cast<unsigned char>(tail[at])))
        ++at;
    return tail.substr(at, kEndMark.size()) == kEndMark ? offset : -1;
}

// Whether the bytes begin a cross-reference section: a table ("xref") or a
// stream object ("12 0 obj").
bool BeginsSection(std::string_view text) {
    if (text.substr(0, 4) == "xref")
        return true;
    size_t at = 0;
    for (int number = 0; number < 2; ++number) {
        const size_t digits = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        if (at == digits || at >= text.size() || text[at] != ' ')
            return false;
        ++at;
    }
    return text.substr(at, 3) == "obj";
}

} // namespace

bool XinPdfIsWhole(const std::string& path) {
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    char head[kHeader.size()];
    if (!ReadAt(file.get(), 0, head, sizeof head) || std::string_view(head, sizeof head) != kHeader)
        return false;
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return false;
    const off_t size = ftello(file.get());
    const off_t tailSize = size < kTailSize ? size : kTailSize;
    char tail[kTailSize];
    if (size < 0 || !ReadAt(file.get(), size - tailSize, tail, static_cast<size_t>(tailSize)))
        return false;
    const off_t offset = CrossReferenceOffset(std::string_view(tail, static_cast<size_t>(tailSize)));
    char section[kSectionSize] = {};
    const off_t room = size - offset;
    const size_t got = static_cast<size_t>(room < kSectionSize ? room : kSectionSize);
    if (offset < static_cast<off_t>(kHeader.size()) || room < 4 || !ReadAt(file.get(), offset, section, got))
        return false;
    return BeginsSection(std::string_view(section, got));
}

bool XinKeepPdfIfWhole(const std::string& path) {
    if (XinPdfIsWhole(path))
        return true;
    (void)std::remove(path.c_str());
    return false;
}
