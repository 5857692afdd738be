/*
 * Gives the fuzz entries one temporary directory per process, a scope object that moves the
 * working directory there and back, whole-file reads and writes, an error printer and a database
 * schema. File paths are relative, so they land in the private directory only while an
 * InFuzzDirectory lives.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "core/defs/keyword.h"
#include "core/message_text.h"

namespace {

// The private directory of the process; made on first use, removed at exit.
std::string gDirectory;

void RemoveDirectory() {
    // An empty name means that no directory was made, so nothing is deleted.
    if (gDirectory.empty())
        return;
    const std::string command = "rm -rf '" + gDirectory + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "fuzz: could not remove %s\n", gDirectory.c_str());
}

// The stored name doubles as the flag that the directory exists, so mkdtemp and the exit
// registration happen once.
const std::string& Directory() {
    if (!gDirectory.empty())
        return gDirectory;
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/qn_fuzz_XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    gDirectory = pattern;
    std::atexit(RemoveDirectory);
    return gDirectory;
}

} // namespace

InFuzzDirectory::InFuzzDirectory() {
    char* saved = ::getcwd(nullptr, 0);
    // With a null buffer getcwd allocates the result, which is freed here after the copy. If it
    // fails, the destructor will return to the root directory.
    saved_ = saved ? saved : "/";
    std::free(saved);
    if (::chdir(Directory().c_str()) != 0)
        std::abort();
    ClearStringTable();
}

// Each object goes back to the directory it found, so nested ones must end in reverse order of
// their making.
InFuzzDirectory::~InFuzzDirectory() {
    ClearStringTable();
    if (::chdir(saved_.c_str()) != 0)
        std::abort();
}

void WriteFuzzFile(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    // With size 0 the write is skipped, so data may be null and the file is left empty.
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// A missing file and an empty one give the same result, so callers can't tell them apart.
std::string ReadFuzzFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void ShowFuzzErrors(const XiHandle<XiErrorGroupImp>& errors) {
    if (!std::getenv("QN_FUZZ_VERBOSE"))
        return;
    // At most 20 reports are printed: with 25, indexes 0 to 19 appear, then a line giving the
    // total of 25.
    const int32_t count = errors->GetErrorCount();
    for (int32_t i = 0; i < count && i < 20; ++i)
        std::fprintf(stderr, "%d: %s\n", errors->GetErrorAt(i)->GetCode(),
                     errors->GetErrorAt(i)->GetMessage().c_str());
    if (count > 20)
        std::fprintf(stderr, "... %d reports in all\n", count);
}

namespace {

XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    property->SetRepeatable(true);
    return property;
}

// The concrete handle type is returned, since callers still have to add properties to the group.
XiHandle<XiResCompositePropertyImp> Group(const char* name, XiResKeywordId id) {
    auto group = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    group->SetRepeatable(true);
    return group;
}

} // namespace

// Built from the inside out: fields, keys and indexes go into the table, and the table into the
// root.
XiHandle<XiResCompositePropertyImp> FuzzDatabaseSchema() {
    auto type = XiMake<XiResKeywordPropertyImp>(XiString("DataType"), 2012);
    const std::pair<const char*, int32_t> kTypes[] = {
        {"String", 2000}, {"ShortInt", 2001}, {"LongInt", 2002},   {"Float", 2003},
        {"Double", 2004}, {"Boolean", 2008},  {"VarString", 2009}, {"Numeric", 2137}};
    for (const auto& [word, value] : kTypes)
        type->AddKeyword(XiMake<XiResKeywordImp>(XiString(word), value));
    auto field = Group("Field", 2026);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(XiResProperty(type), 0);
    field->AddProperty(Simple("Length", 2013, kXiKindInteger), 0);
    auto key = Group("Key", 2041);
    // Shares id 2026 with the Field group, as does the index's Part, so the id alone doesn't tell
    // a definition from a reference.
    key->AddProperty(Simple("Part", 2026, kXiKindName), 0);
    key->AddProperty(Simple("Sequential", 2029, kXiKindBoolean), 0);
    auto index = Group("Index", 2030);
    index->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    index->AddProperty(Simple("Part", 2026, kXiKindName), 0);
    index->AddProperty(Simple("DescendingPart", 2031, kXiKindName), 0);
    auto table = Group("Table", 2033);
    table->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    table->AddProperty(XiResProperty(field), 0);
    table->AddProperty(XiResProperty(key), 0);
    table->AddProperty(XiResProperty(index), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    root->AddProperty(Simple("Version", 2171, kXiKindString), 0);
    root->AddProperty(XiResProperty(table), 0);
    return root;
}
