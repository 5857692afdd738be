#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace bench {

// The pages of the PDF file at path: its "/Type /Page" objects, the page
// tree nodes ("/Type /Pages") not counted; 0 for a file that cannot be read.
// Both sides of a report benchmark check their output with it.
inline int CountPdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    return pages;
}

} // namespace bench
