// The text file side of the ad-hoc transfer: delimited and fixed-width
// files, read whole into memory and parsed in place, written field by field.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "actions/db/adhoc_transfer.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"
#include "runtime/app/application.h"

namespace {

// The note shown once when an export wrote a field that a reader cannot
// tell apart from its separators or quotes.
constexpr XiStringId kMsgAmbiguousField = 3261;
// The fixed-width column scan looks at this many lines.
constexpr int32_t kScanLines = 1002;
// Export output is written in blocks of this size.
constexpr size_t kWriteBlock = 64 * 1024;
// Zero bytes kept after the NUL that ends the read text: a field's run is
// looked for, and copied, 16 bytes at a time without leaving the buffer.
constexpr int32_t kReadPadding = 16;

bool IsSeparator(const AdHocTransfer& t, char c) {
    return std::memchr(t.separators.c_str(), c, static_cast<size_t>(t.separators.GetLength())) != nullptr;
}

// Drops the CR of every CR LF pair; answers the new length.
int32_t DropCarriageReturns(char* text, int32_t size) {
    // The text between two CRs moves down as one block.
    char* out = text;
    const char* from = text;
    const char* const end = text + size;
    while (const char* cr =
               static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(end - from)))) {
        const bool dropped = cr + 1 < end && cr[1] == '\n';
        const char* const kept = dropped ? cr : cr + 1;
        if (out != from)
            std::memmove(out, from, static_cast<size_t>(kept - from));
        out += kept - from;
        from = cr + 1;
    }
    if (out != from)
        std::memmove(out, from, static_cast<size_t>(end - from));
    out += end - from;
    return static_cast<int32_t>(out - text);
}

// The bytes a run of plain field text stops at. A set of a few bytes is
// looked for 16 bytes at a time; a larger one byte by byte.
class StopSet {
public:
    explicit StopSet(const bool (&stops)[256]) {
        for (int32_t c = 0; c < 256; ++c) {
            table_[c] = stops[c];
            if (stops[c] && count_ < kWide)
                wide_[count_] = static_cast<char>(c);
            count_ += stops[c] ? 1 : 0;
        }
        // Unused places repeat the first byte: they find nothing new.
        for (int32_t k = count_; k < kWide; ++k)
            wide_[k] = wide_[0];
    }
    // The first stop byte at or after p.
    // REQUIRES: a stop byte (the buffer's NUL) lies before the text's
    // padding, and p is in the text.
    const char* Find(const char* p) const noexcept {
#ifdef __SSE2__
        if (count_ <= kWide) {
            const __m128i b0 = _mm_set1_epi8(wide_[0]), b1 = _mm_set1_epi8(wide_[1]);
            const __m128i b2 = _mm_set1_epi8(wide_[2]), b3 = _mm_set1_epi8(wide_[3]);
            for (;; p += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3)));
                if (const int mask = _mm_movemask_epi8(hit))
                    return p + __builtin_ctz(static_cast<unsigned>(mask));
            }
        }
#endif
        while (!table_[static_cast<uint8_t>(*p)])
            ++p;
        return p;
    }

private:
    static constexpr int32_t kWide = 4;
    bool table_[256];
    char wide_[kWide] = {};
    int32_t count_ = 0; // bytes in the set
};

// Buffered writes to the export's file; the first failed write stops all
// further writing, and the state says so.
class FieldWriter {
public:
    explicit FieldWriter(int file) : file_(file) { pending_.reserve(kWriteBlock + 4096); }
    void Put(const char* text, size_t length) {
        if (!good_)
            return;
        pending_.append(text, length);
        if (pending_.size() >= kWriteBlock)
            Flush();
    }
    void Put(char c) { Put(&c, 1); }
    bool Flush() {
        size_t done = 0;
        while (good_ && done < pending_.size()) {
            const ssize_t n = ::write(file_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                good_ = false;
            else
                done += static_cast<size_t>(n);
        }
        pending_.clear();
        return good_;
    }
    bool IsGood() const noexcept { return good_; }

private:
    int file_;
    bool good_ = true;
    std::string pending_;
};

} // namespace

namespace adhoctext {

bool Open(AdHocTransfer& t) {
    const char* path = t.fileName.c_str();
    if (t.mode == AdHocTransfer::kModeExport) {
        if (!AdHocAskOverwrite(t.fileName))
            return false;
        // The file is written beside its name and takes it once whole, so
        // that an export cut short (a full disk) leaves a file it was to
        // replace as it was. It is a new file, with a new file's mode, as
        // the one it replaces would be made anew.
        t.staged = plat::BesideName(path, ".export~");
        t.file = plat::CreateBeside(t.staged, std::string());
        if (t.file < 0)
            t.staged.clear();
    } else {
        t.file = ::open(path, O_RDONLY | O_CLOEXEC);
    }
    if (t.file < 0) {
        t.Report("Unable to open", path, true);
        return false;
    }
    if (t.mode == AdHocTransfer::kModeExport)
        return true;
    struct stat status;
    if (::fstat(t.file, &status) != 0 || status.st_size <= 0) {
        t.Report("Source file has no size.");
        return false;
    }
    if (status.st_size >= INT32_MAX) {
        t.Report("Source file is too large.");
        return false;
    }
    const int32_t size = static_cast<int32_t>(status.st_size);
    t.buffer.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1 + kReadPadding]);
    if (!t.buffer) {
        t.Report("Source file is too large.");
        return false;
    }
    int32_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(t.file, t.buffer.get() + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<int32_t>(n);
    }
    if (got <= 0) {
        t.buffer.reset();
        t.Report("Unable to read", path);
        return false;
    }
    t.fileSize = DropCarriageReturns(t.buffer.get(), got);
    std::memset(t.buffer.get() + t.fileSize, 0, static_cast<size_t>(size - t.fileSize + 1 + kReadPadding));
    return true;
}

int32_t CountColumns(AdHocTransfer& t) {
    const char* text = t.buffer.get();
    if (!text)
        return 0;
    if (t.layout == AdHocTransfer::kLayoutDelimited) {
        int32_t separators = 0;
        bool quoted = false;
        for (const char* p = text; *p && *p != '\n'; ++p) {
            if (*p == t.quote)
                quoted = !quoted;
            else if (!quoted && IsSeparator(t, *p))
                ++separators;
        }
        return separators + 1;
    }
    // Fixed width: a column starts at the first character of a line or after
    // a run of at least two spaces, in any of the first lines.
    std::vector<int32_t> starts;
    int32_t position = 0, spaces = 0, lines = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            position = 0;
            spaces = 0;
            if (++lines >= kScanLines)
                break;
            continue;
        }
        if (*p == ' ') {
            ++position;
            ++spaces;
            continue;
        }
        if ((starts.empty() || spaces >= 2) &&
            std::find(starts.begin(), starts.end(), position) == starts.end()) {
            starts.push_back(position);
            if (starts.size() > static_cast<size_t>(AdHocTransfer::kMaxColumns - 1))
                return 0;
        }
        ++position;
        spaces = 0;
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 0; i < starts.size(); ++i)
        t.columnMap[i].start = starts[i];
    return static_cast<int32_t>(starts.size());
}

namespace {

// The bytes that end a delimited field, and those its run of plain text
// stops at: outside quotes the separators too, inside them only the quote
// and the ends.
struct FieldStops {
    explicit FieldStops(const AdHocTransfer& t) : outside(Outside(t, separator)), inside(Inside(t)) {}

    bool separator[256] = {}; // ends a delimited field outside quotes
    StopSet outside;
    StopSet inside;

private:
    static StopSet Outside(const AdHocTransfer& t, bool (&separator)[256]) {
        for (int32_t i = 0; i < t.separators.GetLength(); ++i)
            separator[static_cast<uint8_t>(t.separators.c_str()[i])] = true;
        bool stops[256] = {};
        for (const uint8_t c : {uint8_t{0}, uint8_t{'\n'}, static_cast<uint8_t>(t.quote)})
            stops[c] = true;
        for (int32_t c = 0; c < 256; ++c)
            stops[c] = stops[c] || separator[c];
        return StopSet(stops);
    }
    static StopSet Inside(const AdHocTransfer& t) {
        bool stops[256] = {};
        for (const uint8_t c : {uint8_t{0}, uint8_t{'\n'}, static_cast<uint8_t>(t.quote)})
            stops[c] = true;
        return StopSet(stops);
    }
};

// The field's text into its mapped column, if the field has one.
void StoreField(const AdHocTransfer& t, XiDbRowImp& row, int32_t fieldIndex, const char* field,
                int32_t length) {
    if (fieldIndex >= t.mappedCount || t.columnMap[fieldIndex].target < 0)
        return;
    XiDbColumnImp* column = row.ColumnAtOrNull(t.columnMap[fieldIndex].target);
    // The work tables' text columns take the field in place (a field never
    // holds a zero byte: a zero ends the record).
    if (column && !column->GetValue()->StoreMeasuredText(field, length))
        (void)column->GetValue()->SetFromData(kXiTypeVarString, field);
}

// The record's "Rec" number and its insert.
void StoreRecord(XiDbTableImp& target, XiDbRowImp& row, int32_t records) {
    const XiValue& rec = row.ColumnAt(0)->GetValue();
    if (!rec->StoreLongInt(records))
        (void)rec->SetFromData(kXiTypeLongInt, &records);
    (void)target.InsertRecord(row, false); // a refused row is simply not taken
}

} // namespace

bool Read(AdHocTransfer& t, XiDbTableImp& target, int32_t limit) {
    const char* text = t.buffer.get();
    if (!text || t.mappedCount <= 0)
        return false;
    t.ProgressRange(t.fileSize);
    XiDbDatabaseImp* database = target.GetDatabase();
    if (database)
        (void)database->BeginTransaction(true);
    const bool fixed = t.layout == AdHocTransfer::kLayoutFixed;
    const FieldStops stops(t);
    const bool(&separator)[256] = stops.separator;
    const StopSet &findOutside = stops.outside, &findInside = stops.inside;
    XiDbRowImp row(target);
    row.ResetColumns();
    char field[AdHocTransfer::kFieldBuffer];
    int32_t length = 0, fieldIndex = 0, position = -1, line = 1, records = 0;
    bool quoted = false, ok = true;
    auto inRange = [&] { return line >= t.firstLine && (t.lastLine == 0 || t.lastLine >= line); };
    for (int32_t i = 0; i <= t.fileSize && (limit <= 0 || records < limit); ++i) {
        if (!fixed) {
            // A run of plain bytes joins the field at once; the byte it
            // stops at (the buffer ends with a NUL) is taken below.
            const int32_t run =
                static_cast<int32_t>((quoted ? findInside : findOutside).Find(text + i) - text);
            if (run > i) {
                const int32_t n = run - i;
                if (length + n >= AdHocTransfer::kFieldBuffer) {
                    t.Report("Field length in source file exceeded 2K bytes.");
                    ok = false;
                    break;
                }
                // A short run goes over as one block of 16 (the text is
                // padded, the field buffer ends with it cut at its length).
                if (n <= 16 && length + 16 <= AdHocTransfer::kFieldBuffer)
                    std::memcpy(field + length, text + i, 16);
                else
                    std::memcpy(field + length, text + i, static_cast<size_t>(n));
                length += n;
                position += n;
                i = run;
            }
        }
        const char c = text[i];
        // The NUL after a final line end starts no record of its own.
        if (c == 0 && position < 0)
            break;
        ++position;
        if (c == t.quote) {
            quoted = !quoted;
            continue;
        }
        bool fieldEnds = false, recordEnds = false;
        if (c == 0 || c == '\n') {
            fieldEnds = recordEnds = true;
        } else if (fixed) {
            fieldEnds = position != 0 && fieldIndex + 1 < t.mappedCount &&
                        position == t.columnMap[fieldIndex + 1].start - 1;
        } else {
            fieldEnds = !quoted && separator[static_cast<uint8_t>(c)];
        }
        if (!fieldEnds) {
            field[length++] = c;
            if (length >= AdHocTransfer::kFieldBuffer) {
                t.Report("Field length in source file exceeded 2K bytes.");
                ok = false;
                break;
            }
            continue;
        }
        if (fixed)
            while (length > 0 && field[length - 1] == ' ')
                --length;
        field[length] = 0;
        if (inRange())
            StoreField(t, row, fieldIndex, field, length);
        length = 0;
        ++fieldIndex;
        if (fieldIndex < t.mappedCount && !recordEnds)
            continue;
        if (inRange())
            StoreRecord(target, row, records);
        row.ResetColumns();
        position = -1;
        fieldIndex = 0;
        ++line;
        ++records;
        quoted = false;
        if (t.Progress(i)) {
            ok = false;
            break;
        }
    }
    if (database)
        (void)database->EndTransaction(true);
    return ok;
}

bool Export(AdHocTransfer& t) {
    t.ProgressRange(t.recordCount * t.mappedCount);
    XiDbRowGroup group = t.rowGroup;
    if (!t.view->First(group)) {
        t.Report(t.tableName.c_str(), "is empty.");
        return false;
    }
    FieldWriter out(t.file);
    const bool fixed = t.layout == AdHocTransfer::kLayoutFixed;
    const char* separators = t.separators.c_str();
    const size_t separatorsLength = static_cast<size_t>(t.separators.GetLength());
    bool ambiguous = false;
    int32_t counted = 0;
    std::string text;
    do {
        const XiDbRowImp& record = *group->GetFirstRow();
        for (int32_t j = 0; j < t.mappedCount; ++j) {
            const int32_t p = t.columnMap[j].target;
            XiDbColumnImp* column = record.ColumnAtOrNull(p);
            bool isText = true;
            if (t.headerFlag) {
                text.assign(t.table->FieldAt(p)->GetName().c_str());
            } else {
                text.assign(AdHocColumnText(record, p).c_str());
                const int32_t type = column ? column->GetDataType() : kXiTypeVarString;
                isText = type == kXiTypeString || type == kXiTypeVarString;
            }
            const bool quoteIt = t.quoteMode == AdHocTransfer::kQuoteAll ||
                                 (t.quoteMode == AdHocTransfer::kQuoteText && isText);
            if (fixed) {
                const int32_t width = t.columnMap[j].width;
                text.resize(width < 1 ? 0 : static_cast<size_t>(width), ' ');
            } else if (!ambiguous) {
                ambiguous = (separatorsLength > 0 && text.find(separators) != std::string::npos) ||
                            (quoteIt && text.find(t.quote) != std::string::npos);
            }
            if (t.fieldLengthLimit > 0 && text.size() > static_cast<size_t>(t.fieldLengthLimit))
                text.resize(static_cast<size_t>(t.fieldLengthLimit));
            if (quoteIt)
                out.Put(t.quote);
            out.Put(text.data(), text.size());
            if (quoteIt)
                out.Put(t.quote);
            if (j == t.mappedCount - 1)
                out.Put("\r\n", 2);
            else if (!fixed)
                out.Put(separators, separatorsLength);
            if (t.Progress(++counted))
                return false;
            if (j == t.mappedCount - 1 && t.headerFlag) {
                t.headerFlag = 0;
                j = -1; // the same record again, now its values
            }
        }
    } while (t.view->Next(group, group));
    bool written = out.Flush();
    // Done only once the bytes and the name are on the disk; a write the
    // system reports only at the sync or the close fails the export too.
    written = plat::RawSync(t.file) && written;
    written = ::close(t.file) == 0 && written;
    t.file = -1;
    written = written && plat::RawRename(t.staged.c_str(), t.fileName.c_str());
    if (written)
        t.staged.clear();
    written = written && plat::RawSyncFolderOf(t.fileName.c_str());
    if (ambiguous && t.application) {
        XiString note;
        LookupString(note, kMsgAmbiguousField);
        t.application->Note("%s", note.c_str());
    }
    return written;
}

void Discard(AdHocTransfer& t) {
    if (t.file >= 0) {
        ::close(t.file);
        t.file = -1;
    }
    if (!t.staged.empty()) {
        (void)::unlink(t.staged.c_str());
        t.staged.clear();
    }
}

} // namespace adhoctext
