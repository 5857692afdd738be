#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The zip kit: one request to pack files into an archive and one to unpack
// an archive, each taking a command record and answering a return code,
// 0 for success. The work is done over minizip and zlib.
namespace plat {

// A command record of the kit: a zero-filled block of little-endian 32-bit
// words whose first word is its size, with the texts that the record's
// pointer words name kept beside it by their offset (a pointer of the
// kit's 32-bit record cannot hold ours). The word at a text's offset
// stays 0.
//
// Unzip record (kUnzipRecordSize bytes):
//   offset  meaning
//   0       record size
//   4       request function, kUnzipFunction
//   8       text: the archive's path
//   16      text: the entries to unpack, "*.*" for all (else a pattern of
//           '*' and '?' for an entry's file name)
//   20      -1
//   24      text: the destination folder
//   36      1: overwrite existing files (else they are kept)
//   48      1: unpack every file into the destination itself, dropping the
//           archive's folders
//   52, 84  1
//
// Zip record (kZipRecordSize bytes):
//   offset  meaning
//   0       record size
//   4       request function, kZipFunction
//   8       text: the archive's path
//   12      text: the files, blank-separated, each optionally between
//           double quotes; a file name may hold '*' and '?'
//   36      1: recurse into named folders, entries keeping their folder
//           names relative to the named folder's parent
//   40      compression level, 0 (stored) to 9
//   44      1
//   68      1: delete each source file once the archive is complete
//   76      1: store the file names alone, without folders
class ZipCommandRecord {
public:
    // Zero-filled, its size in the first word.
    explicit ZipCommandRecord(size_t size);

    size_t Size() const noexcept { return bytes_.size(); }
    const uint8_t* Bytes() const noexcept { return bytes_.data(); }
    // REQUIRES: offset + 4 <= Size(), offset a multiple of 4.
    void SetWord(size_t offset, int32_t value);
    int32_t Word(size_t offset) const;
    // The text that the pointer word at the offset names.
    void SetText(size_t offset, std::string text);
    // Empty when none was set.
    const std::string& Text(size_t offset) const;

private:
    std::vector<uint8_t> bytes_;          // the record as the kit lays it out
    std::map<size_t, std::string> texts_; // by the offset of their pointer word
};

constexpr size_t kUnzipRecordSize = 170;
constexpr size_t kZipRecordSize = 220;
constexpr int32_t kUnzipFunction = 8;
constexpr int32_t kZipFunction = 3;

// Return codes of the requests.
enum ZipKitCode : int32_t {
    kZipOk = 0,
    kZipBadRecord = 1,      // wrong size or request function
    kZipArchiveOpen = 2,    // the archive cannot be opened or created
    kZipSourceMissing = 3,  // a named file cannot be found or read
    kZipNothingToDo = 4,    // no file named or matched
    kZipArchiveWrite = 5,   // writing the archive failed; an old archive is kept
    kZipArchiveDamaged = 6, // an entry cannot be read
    kZipUnsafeEntry = 7,    // an entry names an absolute path, a drive or "..", or passes a link: nothing written
    kZipTargetWrite = 8,    // a file or folder of the destination cannot be made
    kZipSourceDelete = 9,   // the archive is complete but a source could not be deleted
};

// Unpacks the archive that the unzip record names. Every entry is checked
// before anything is written: one that would land outside the destination
// refuses the whole request.
int32_t UnzipRequest(const ZipCommandRecord& record);
// Packs the files that the zip record names. The archive is written beside
// its final path and moved there when complete, so that a failure leaves an
// existing archive as it was.
int32_t ZipRequest(const ZipCommandRecord& record);

} // namespace plat
