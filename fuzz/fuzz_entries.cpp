/*
 * Feeds raw input bytes to the readers of scripts, binary projects, binary records and value
 * texts, and finds a target's entry by name. The script and project entries first write the input
 * to files under relative names, so they make an InFuzzDirectory before anything else; the record
 * entry lays its input out in a store in memory. Trees that were read are walked and, on most
 * paths, written back. Reported errors are an ordinary outcome: an entry returns 0 either way.
 */
#include "fuzz/fuzz_entries.h"

#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/date_time.h"
#include "core/defs/binary_record.h"
#include "core/defs/block_heap.h"
#include "core/defs/node.h"
#include "core/defs/resource_reader.h"
#include "core/defs/text_writer.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/values/value.h"
#include "core/values/value_text.h"
#include "core/values/value_type.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

namespace {

// Walks every node a reader gives (the walk enters composites itself).
void WalkAll(XiResourceImp& reader) {
    while (reader.Next()) {
        XiString name;
        reader.PropertyDisplayName(name);
    }
}

// Writes the tree as definition text, as a save would.
void WriteAsText(const XiResNode& root, const XiError& errors) {
    XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(XiString("written.txt"), errors, 0));
    (void)root->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder);
}

// A store over bytes in memory: the header, then what the input gives.
class MemoryStore : public XiResBinaryDataImp {
public:
    MemoryStore(std::vector<uint8_t> bytes, const XiError& errors)
        : XiResBinaryDataImp(errors), bytes_(std::move(bytes)) {}

    void GetName(XiString& out) override { out = "memory"; }
    // Overwrites in place and grows the store when the write runs past its end: 8 bytes at
    // position 8 of a 12-byte store make it 16 long.
    int32_t WriteRaw(const void* buffer, uint32_t count) override {
        if (position_ + count > bytes_.size())
            bytes_.resize(position_ + count);
        std::memcpy(bytes_.data() + position_, buffer, count);
        position_ += count;
        return 1;
    }
    uint32_t Tell() override { return position_; }
    // Answers 0 or -1, unlike the reads and writes, which answer 1 or 0. From the end the position
    // is added to the size, so only 0 is accepted there; the sum is 64 bits wide and cannot wrap.
    // A refused seek leaves the position alone.
    int32_t SeekRaw(uint32_t position, bool fromEnd) override {
        const uint64_t target = fromEnd ? bytes_.size() + uint64_t{position} : position;
        if (target > bytes_.size())
            return -1;
        position_ = static_cast<uint32_t>(target);
        return 0;
    }
    // All or nothing: with 10 bytes stored, 4 bytes asked for at position 8 give 0 and leave
    // buffer and position untouched.
    int32_t ReadRaw(void* buffer, uint32_t count) override {
        if (uint64_t{position_} + count > bytes_.size())
            return 0;
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return 1;
    }
    bool Open(int32_t) override { return true; }

private:
    std::vector<uint8_t> bytes_; // the whole store
    uint32_t position_ = 0;      // where the next read or write goes
};

// Low byte first whatever the machine: 0x00000102 is stored as 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads every record under the root with an explicit stack of parents.
XiResNode ReadRecords(XiResBinaryStreamImp& stream, const XiResProperty& rootDefinition) {
    XiResNode root(new XiResNodeImp(rootDefinition, 1, true));
    // The last entry is the parent being read. A vector in place of recursion keeps deeply nested
    // input from using up the call stack here.
    std::vector<XiResNode> parents{root};
    while (!parents.empty()) {
        XiResNode child;
        // False closes the current parent and reading goes on in the one above; for the root it
        // ends the loop. True with an empty child skips that record.
        if (!stream.ReadNode(parents.back()->GetProperty(), XiResScope(), child)) {
            parents.pop_back();
            continue;
        }
        if (child.IsEmpty())
            continue;
        parents.back()->AddChild(child, kXiLinkParent);
        if (child->GetKind() == kXiKindComposite)
            parents.push_back(child);
    }
    return root;
}

// Cuts at the first three separators, so the fourth part keeps any later ones and the result has
// one to four parts. Two separators cannot share a newline: "a\n@@@\n@@@\nb" gives "a" and
// "@@@\nb".
std::vector<std::string> SplitSections(const uint8_t* data, size_t size) {
    static const char kSeparator[] = "\n@@@\n";
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 3) {
        const size_t at = all.find(kSeparator, start);
        if (at == std::string::npos)
            break;
        parts.push_back(all.substr(start, at - start));
        start = at + sizeof kSeparator - 1;
    }
    parts.push_back(all.substr(start));
    return parts;
}

} // namespace

int FuzzScriptText(const uint8_t* data, size_t size) {
    InFuzzDirectory here;
    ::mkdir("inc", 0700);
    static const char kInclude[] = "Version( \"2\" )\n#define INCLUDED 1\n";
    WriteFuzzFile("inc/small.qni", kInclude, sizeof kInclude - 1);
    WriteFuzzFile("input.qnp", data, size);
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    XiResource reader;
    {
        XiHandle<XiResCharStreamImp> file(new XiResFileStreamImp(XiString("input.qnp"), XiString("inc"),
                                                                 errors, XiHandleBase(), XiString()));
        XiResStream parser(new XiResParseImp(file, errors, 1));
        reader =
            XiResource(new XiResourceImp(parser, XiProjectSchema(), XiResScope(), errors, nullptr, 0, 1, 1));
    }
    WriteAsText(reader->GetRoot(), errors);
    WalkAll(*reader);
    ShowFuzzErrors(errors);
    return 0;
}

// Pass 0 opens the input, reads its resources and saves; pass 1 opens the file under the same name
// with other flags, so after a save it reads what the project class wrote.
int FuzzBinaryProject(const uint8_t* data, size_t size) {
    InFuzzDirectory here;
    WriteFuzzFile("input.qnb", data, size);
    for (int pass = 0; pass < 2; ++pass) {
        XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
        XiResProject project(new XiResProjectImp(XiString("input.qnb"), errors, XiString(), XiString(),
                                                 XiResVariableContext(), pass == 0 ? 1 : 0, 0, pass));
        // Errors alone do not end the run: a damaged project that still lists resources is read as
        // far as it goes.
        if (errors->GetCode() != 0 && project->GetResourceCount() == 0)
            return 0;
        for (int32_t i = 0; i < project->GetResourceCount(); ++i) {
            XiResource reader;
            project->GetResource(reader, project->GetResourceEntry(i)->name, 0, XiString(), 0);
            if (reader.IsSet())
                WalkAll(*reader);
        }
        // Saves only if neither the open nor the reads reported an error; otherwise pass 1 opens
        // the file with no save in between.
        if (pass == 0 && errors->GetCode() == 0)
            (void)project->Save();
        ShowFuzzErrors(errors);
    }
    return 0;
}

int FuzzBinaryRecord(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Bit 0 goes to the first stream alone; bit 1 picks the project schema and goes to both
    // streams; the other bits are ignored. Mode 2 thus means the schema with bit 0 clear.
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes;
    // The header and the extent are made here rather than taken from the input, so that the
    // input's bytes reach the record decoder instead of failing at the header.
    PutU32(bytes, XiResBinaryDataImp::kMagic);
    PutU32(bytes, XiResBinaryDataImp::kNone);
    PutU32(bytes, XiResBinaryDataImp::kNone);
    // One extent: next, size, used (both counting the extent's header).
    PutU32(bytes, XiResBinaryDataImp::kNone);
    PutU32(bytes, static_cast<uint32_t>(size + XiResBinaryDataImp::kExtentHeader));
    PutU32(bytes, static_cast<uint32_t>(size + XiResBinaryDataImp::kExtentHeader));
    bytes.insert(bytes.end(), data, data + size);

    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    XiHandle<MemoryStore> store(new MemoryStore(std::move(bytes), errors));
    store->CheckHeader(0);
    const XiResProperty schema =
        (mode & 2) ? XiResProperty(XiProjectSchema()) : XiResProperty(new XiResCompositePropertyImp());
    XiHandle<XiResBinaryBlockImp> block;
    store->OpenBlock(block, XiResBinaryDataImp::kHeaderSize);
    XiHandle<XiResBinaryStreamImp> stream(new XiResBinaryStreamImp(block, errors, mode & 1, (mode >> 1) & 1));
    XiResource reader(new XiResourceImp(XiResStream(stream), schema, XiResScope(), errors, nullptr, 0, 1, 1));
    WalkAll(*reader);
    const XiResNode& root = reader->GetRoot();

    // What was read is written back and read again.
    XiHandle<XiResBinaryBlockImp> written;
    store->NewBlock(written);
    {
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(written, errors));
        if (!root->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder))
            return 0;
    }
    if (!written->Finish())
        return 0;
    XiHandle<XiResBinaryBlockImp> again;
    store->OpenBlock(again, written->GetFirstPosition());
    XiHandle<XiResBinaryStreamImp> second(new XiResBinaryStreamImp(again, errors, 0, (mode >> 1) & 1));
    ReadRecords(*second, schema);
    ShowFuzzErrors(errors);
    return 0;
}

int FuzzValueText(const uint8_t* data, size_t size) {
    // The readers take C strings, so the copy supplies the closing NUL; those given c see the
    // input up to its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();
    int64_t integer = 0;
    double number = 0;
    float single = 0;
    uint8_t truth = 0;
    int32_t cStyle = 0;
    (void)XiReadDecimalInteger(c, &integer);
    (void)XiReadDouble(c, &number);
    (void)XiReadFloat(c, &single);
    (void)XiReadBooleanText(c, &truth);
    (void)XiReadCStyleInteger(c, &cStyle);

    XiValue source{XiString(c)};
    // Goes through the type codes in a row, with a null target of each type; only a conversion
    // that succeeds is turned back into text.
    for (int32_t code = kXiTypeString; code <= kXiTypeNumeric; ++code) {
        XiValue target(XiValueType(new XiValueTypeImp(code)), kXiNullValue);
        if (source->ConvertInto(target)) {
            XiString back;
            target.AsString(back);
        }
    }

    // The text up to the first newline is a pattern, the rest the date text.
    const size_t cut = text.find('\n');
    // Without a newline the pattern is empty and the rest is the whole text. "Y\n1999" gives "Y"
    // and "1999"; a newline at the very end gives an empty rest, since substr accepts a start
    // equal to the size.
    const std::string pattern = cut == std::string::npos ? std::string() : text.substr(0, cut);
    const std::string rest = cut == std::string::npos ? text : text.substr(cut + 1);
    XiDateTimeImp parsed;
    const bool fits = parsed.Parse(rest.c_str(), pattern.c_str(), false);
    XiDateTimeImp date, time, both;
    date.ParseDate(rest.c_str());
    time.ParseTime(rest.c_str());
    both.ParseDateTime(rest.c_str());
    XiString shown;
    if (fits)
        parsed.Format(shown, pattern.c_str(), false);
    // Runs whether or not the parsers took the text, so formatting and differences also meet the
    // values a failed parse leaves.
    both.Format(shown, "", false);
    (void)both.Difference(date);
    (void)parsed.Difference(time);
    XiDateTimeImp keyed;
    keyed.SetFromSortKey(c);
    return 0;
}

int FuzzScriptProject(const uint8_t* data, size_t size) {
    InFuzzDirectory here;
    static const char* const kNames[] = {"app.qnp", "defs.qnr", "strings.qnr", "main.qnw"};
    const std::vector<std::string> parts = SplitSections(data, size);
    // A missing part is written as an empty file, so a file of an earlier input in the same
    // directory is not read in its place.
    for (size_t i = 0; i < 4; ++i) {
        const std::string text = i < parts.size() ? parts[i] : std::string();
        WriteFuzzFile(kNames[i], text.data(), text.size());
    }
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    XiResProject project(new XiResProjectImp(XiString("app.qnp"), errors, XiString(), XiString(),
                                             XiResVariableContext(), 0, 1, 0));
    for (int32_t i = 0; i < project->GetResourceCount(); ++i) {
        XiResource reader;
        project->GetResource(reader, project->GetResourceEntry(i)->name, 0, XiString(), 0);
        if (reader.IsSet()) {
            WriteAsText(reader->GetRoot(), errors);
            WalkAll(*reader);
        }
    }
    ShowFuzzErrors(errors);
    return 0;
}

FuzzEntry FindFuzzEntry(const char* name) {
    // A target can be found only if it stands here; the name is compared exactly, case included,
    // and must not be null.
    static const struct {
        const char* name;
        FuzzEntry entry;
    } kEntries[] = {
        {"script_text", FuzzScriptText},
        {"binary_project", FuzzBinaryProject},
        {"binary_record", FuzzBinaryRecord},
        {"value_text", FuzzValueText},
        {"script_project", FuzzScriptProject},
        {"dbase", FuzzDBase},
        {"bitmaps", FuzzBitmaps},
        {"edit_buffer", FuzzEditBuffer},
        {"file_database", FuzzFileDatabase},
        {"file_set_writes", FuzzFileSetWrites},
        {"message_frame", FuzzMessageFrame},
        {"edit_template", FuzzEditTemplate},
        {"workbook", FuzzWorkbook},
        {"report_file", FuzzReportFile},
        {"graph_data", FuzzGraphData},
        {"recorder_files", FuzzRecorderFiles},
        {"text_editor", FuzzTextEditor},
        {"list_paste", FuzzListPaste},
    };
    for (const auto& e : kEntries) {
        if (std::strcmp(e.name, name) == 0)
            return e.entry;
    }
    return nullptr;
}
