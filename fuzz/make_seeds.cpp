// Writes the seeds of the fuzz corpora that the system's own API makes into
// the corpora folder given: binary projects (binary_project/: a project made
// from script text and saved in binary form, and one whose script
// definition names the project itself), dBase tables (dbase/: created and
// filled through the engine) and stored bitmaps (bitmaps/: bitmap files
// compressed for storing by the image cache).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "fuzz/fuzz_entries.h"
#include "host/server/message_frame.h"
#include "project/project.h"
#include "xin/app.h"
#include "xin/dib.h"
#include "xin/image_cache.h"

namespace {

namespace fs = std::filesystem;

XiResProject gText; // the text project the resources come from

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc | std::ios::binary);
    out << text;
}

const char kStrings[] =
    "String { Id( 500 ) Text( \"Property\" ) }\nString { Id( 501 ) Text( \"Name\" ) }\n"
    "String { Id( 502 ) Text( \"Id\" ) }\nString { Id( 503 ) Text( \"Type\" ) }\n"
    "String { Id( 504 ) Text( \"Repeatable\" ) }\nString { Id( 509 ) Text( \"Composite\" ) }\n"
    "String { Id( 513 ) Text( \"String\" ) }\nString { Id( 521 ) Text( \"Expression\" ) }\n"
    "String { Id( 522 ) Text( \"Version\" ) }\n";

const char kDefinitions[] = "Version( \"1\" )\n"
                            "Property { Name( Sheet ) Id( 1200 ) Type( Composite )\n"
                            "  Property { Name( Formula ) Id( 1201 ) Type( Expression ) }\n"
                            "  Property { Name( Note ) Id( 1203 ) Type( String ) Repeatable( True ) } }\n";

// A binary project at path over the script definition file, with one sheet
// resource; false when anything failed.
bool MakeProject(const fs::path& path, const std::string& definitions) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    XiResProject project(new XiResProjectImp(XiString(path.c_str()), errors, XiString(),
                                             XiString(definitions.c_str()), XiString(), XiString("1.0"), 1));
    if (errors->GetCode() != 0)
        return false;
    if (!project->AddResource(XiString("Main"), XiString(), XiString("Sheet"), 0, XiString(), XiString()))
        return false;
    XiResource reader;
    gText->GetResource(reader, XiString("Main"), 0, XiString(), 0);
    if (reader.IsEmpty() ||
        !project->WriteResource(XiString("Main"), reader->GetRoot(), XiString("20240101000000000"), 0))
        return false;
    return project->Save() && errors->GetCode() == 0;
}

// dBase tables with a field of every stored type: empty, a few rows, rows
// with nulls and repeated index keys, and enough rows for a deeper tree.
bool MakeDBaseSeeds(const fs::path& folder) {
    fs::create_directories(folder);
    using Rows = std::vector<std::vector<const char*>>;
    const Rows few{{"1", "Tea", "T1", "12.5", "0.25", "3", "100.5", "TRUE"},
                   {"2", "Jam", "J2", "-3", "1e-3", "-7", "0", "FALSE"},
                   {"3", "Oil", "O3", "7", "2", "12", "-42.125", "TRUE"}};
    const Rows nulls{{"1", "Bern", nullptr, "1", nullptr, "5", nullptr, nullptr},
                     {"2", "Bern", "B", nullptr, "3.5", "5", "7", "FALSE"},
                     {"3", nullptr, nullptr, "1", nullptr, nullptr, nullptr, "TRUE"},
                     {"4", "Aarau", "A", "1", "1", "5", "1", "TRUE"}};
    static std::vector<std::string> texts;
    Rows many;
    for (int i = 0; i < 60; ++i) {
        texts.push_back(std::to_string((i * 37) % 61));
        texts.push_back("L" + std::to_string((i * 7) % 13));
    }
    for (int i = 0; i < 60; ++i)
        many.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str(), "M", texts[2 * i].c_str(), "0.5", "1",
                        texts[2 * i].c_str(), i % 2 ? "TRUE" : "FALSE"});
    return MakeDBaseSeed(folder.c_str(), "seed_empty", {}) &&
           MakeDBaseSeed(folder.c_str(), "seed_few", few) &&
           MakeDBaseSeed(folder.c_str(), "seed_nulls_and_repeats", nulls) &&
           MakeDBaseSeed(folder.c_str(), "seed_many", many);
}

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A bitmap file: file header, information header, colours, pixel rows.
std::string BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t colors,
                    const std::string& pixels) {
    std::string b(14 + 40 + 4 * colors, '\0');
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size() + pixels.size()));
    Put32(b, 10, static_cast<uint32_t>(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    Put32(b, 34, static_cast<uint32_t>(pixels.size()));
    Put32(b, 46, colors);
    for (uint32_t i = 0; i < colors; ++i)
        Put32(b, 54 + 4 * i, 0x00C0C0C0u * (i % 2) + 0x10 * i);
    return b + pixels;
}

// The file as the image cache stores it (compressed when that is shorter).
std::string Stored(const std::string& file) {
    auto* block = static_cast<uint8_t*>(XinMemoryAlloc(static_cast<uint32_t>(file.size())));
    std::memcpy(block, file.data(), file.size());
    uint32_t size = 0;
    uint8_t* stored = XinBmpCompress(block, static_cast<uint32_t>(file.size()), &size);
    std::string out = stored ? std::string(reinterpret_cast<const char*>(stored), size) : std::string();
    XinMemoryFree(stored);
    return out;
}

// Bitmaps for each reader of the bitmap target (the first byte picks it).
bool MakeBitmapSeeds(const fs::path& folder) {
    fs::create_directories(folder);
    const std::string rgb = BmpFile(3, 2, 24, 0,
                                    std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\0\0\0"
                                                "\xa0\xb0\xc0\xd0\xe0\xf0\x01\x02\x03\0\0\0",
                                                24));
    const std::string runs = BmpFile(16, 8, 8, 4, std::string(64, '\1') + std::string(64, '\2'));
    const std::string stored = Stored(runs);
    const std::string mono = BmpFile(8, 2, 1, 2, std::string("\xaa\0\0\0\x55\0\0\0", 8));
    // An icon file of one 4 x 4 image of 32 bits: directory, then the image
    // with twice the height and its mask rows.
    std::string image(40, '\0');
    Put32(image, 0, 40), Put32(image, 4, 4), Put32(image, 8, 8);
    image[12] = 1, image[14] = 32;
    image += std::string(4 * 4 * 4, '\x7f') + std::string(4 * 4, '\0');
    std::string icon("\0\0\1\0\1\0", 6);
    std::string entry(16, '\0');
    entry[0] = 4, entry[1] = 4, entry[4] = 1, entry[6] = 32;
    Put32(entry, 8, static_cast<uint32_t>(image.size()));
    Put32(entry, 12, 6 + 16);
    icon += entry + image;
    struct Seed {
        const char* name;
        char mode;
        std::string bytes;
    } seeds[] = {
        {"seed_bitmap_24_bits", 0, rgb}, {"seed_stored_compressed", 0, stored},
        {"seed_stored_1_bit", 0, mono},  {"seed_icon_file", 1, icon},
        {"seed_to_compress", 2, runs},   {"seed_packed_to_expand", 3, stored.substr(14)},
        {"seed_palette_file", 5, runs},  {"seed_icon_image", 6, image},
    };
    bool ok = stored.size() > 14 && static_cast<uint8_t>(stored[30]) == kXinRleCompression;
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::trunc | std::ios::binary);
        out << seed.mode << seed.bytes;
        ok = ok && out.good();
    }
    return ok;
}

} // namespace

// Message bodies as a session sends them: a plain one (read in place and
// taken over) and the same zipped; and a zipped one whose member claims
// 256 MiB.
bool MakeMessageFrameSeeds(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<uint8_t> body;
    SerializeMessage(NewMessage({NewTextProperty(1001, XiString("hello")),
                                 NewCompositeProperty(1002, {NewTextProperty(1003, XiString("inner"), kXiKindName)})}),
                     body);
    std::vector<uint8_t> zipped;
    if (!ZipMemory(body.data(), static_cast<uint32_t>(body.size()), zipped) || zipped.size() < 22 + 46 + 4)
        return false;
    std::vector<uint8_t> claims = zipped;
    const size_t sizeAt = claims.size() - 22 - 46 - 4 + 24; // the central entry's unzipped size
    claims[sizeAt + 3] = 0x10;
    const auto put = [&](const char* name, uint8_t mode, const std::vector<uint8_t>& bytes) {
        std::string out(1, static_cast<char>(mode));
        out.append(bytes.begin(), bytes.end());
        Write((folder / name).string(), out);
    };
    put("seed_plain", 0, body);
    put("seed_plain_taken_over", 1, body);
    put("seed_zipped", 2, zipped);
    put("repro_claims_256_mib", 2, claims);
    return true;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPORA_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path corpora = fs::absolute(argv[1]);
    const fs::path out = corpora / "binary_project";
    const fs::path work = fs::temp_directory_path() / "qn_fuzz_seeds";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::current_path(work);
    Write("defs.qnr", kDefinitions);
    Write("strings.qnr", kStrings);
    Write("main.qnw", "Formula( 1 + 2 * 3 )\nNote( \"a\" )\nNote( \"b\" )\n");
    Write("app.qnp", "StringResource { Name( Texts ) FileName( \"strings.qnr\" ) ResourceType( Strings ) }\n"
                     "ScriptDefinition( \"defs.qnr\" )\n"
                     "Resource { Name( Main ) FileName( \"main.qnw\" ) ResourceType( Sheet ) }\n");
    // The text project gives the definition language its names (the string
    // table) and the resource that the binary projects hold.
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    XiResProject text(new XiResProjectImp(XiString("app.qnp"), errors, XiString(), XiString(),
                                          XiResVariableContext(), 0, 1, 0));
    gText = text;
    bool ok = MakeProject(work / "plain.qnb", (work / "defs.qnr").string());
    // The fuzz target opens its input as "input.qnb": a project whose script
    // definition is "input" names itself.
    Write("input.qnr", kDefinitions);
    ok = MakeProject(work / "input.qnb", "input") && ok;
    fs::remove("input.qnr");
    fs::create_directories(out);
    fs::copy_file("plain.qnb", out / "seed_plain.qnb", fs::copy_options::overwrite_existing);
    fs::copy_file("input.qnb", out / "repro_names_itself.qnb", fs::copy_options::overwrite_existing);
    if (!ok)
        std::fprintf(stderr, "%s\n", errors->GetMessage().c_str());
    gText.Reset();
    ClearStringTable();
    fs::current_path(out);
    fs::remove_all(work);
    if (!MakeDBaseSeeds(corpora / "dbase")) {
        std::fprintf(stderr, "the dBase seeds could not be made\n");
        ok = false;
    }
    if (!MakeBitmapSeeds(corpora / "bitmaps")) {
        std::fprintf(stderr, "the bitmap seeds could not be made\n");
        ok = false;
    }
    fs::create_directories(corpora / "file_set_writes");
    const std::string sets = (corpora / "file_set_writes").string();
    if (!MakeFileSetWritesSeed(sets.c_str(), "seed_empty_shop", 0) ||
        !MakeFileSetWritesSeed(sets.c_str(), "seed_shop", 60)) {
        std::fprintf(stderr, "the file-set seeds could not be made\n");
        ok = false;
    }
    if (!MakeMessageFrameSeeds(corpora / "message_frame")) {
        std::fprintf(stderr, "the message-frame seeds could not be made\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
