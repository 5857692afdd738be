#pragma once

#include <string>

// The check of a PDF file that a print has just written. The PDF writers
// under the printing records and the report's outputs go on past a full
// disk or a refused write and end their document without a word, leaving a
// file cut short under the user's name; these tell such a file from one
// written to its end, so that an output answers a failed write as a failure.

// True when the file at the path (the file system's own bytes) begins with
// the PDF header, ends with the end-of-file mark, and holds its last
// cross-reference section at the offset its end gives: a file that lost
// bytes at its end, or in its middle where one write failed and later ones
// did not, fails.
[[nodiscard]] bool XinPdfIsWhole(const std::string& path);

// True when the file is whole; otherwise removes it, so that no file cut
// short stays behind looking like the output.
[[nodiscard]] bool XinKeepPdfIfWhole(const std::string& path);
