#pragma once

// Reads an exported file back the way another program would: through
// Python's csv reader (Debian's own python3), in the dialect the export wrote.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace impexptest {

// What Python's csv reader makes of the file, tab-separated or with
// backslash escapes: one line per record, its fields joined by '|'. The
// reader's script and its output go to the folder. "python3 failed" when
// the reader did not run.
inline std::string ReadBackThroughCsv(const std::string& folder, const std::string& file, bool tabbed) {
    const std::string script = folder + "/read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='') as f:\n"
                             "    rows = csv.reader(f, "
                          << (tabbed ? "dialect='excel-tab'" : "escapechar='\\\\', doublequote=False")
                          << ")\n"
                             "    with open(sys.argv[2], 'w') as out:\n"
                             "        for row in rows: out.write('|'.join(row) + '\\n')\n";
    const std::string result = folder + "/rows.txt";
    if (std::system(("/usr/bin/python3 " + script + " " + file + " " + result).c_str()) != 0)
        return "python3 failed";
    std::ifstream in(result, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace impexptest
