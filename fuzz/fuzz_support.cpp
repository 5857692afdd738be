#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "core/message_text.h"

namespace {

// The private directory of the process; made on first use, removed at exit.
std::string gDirectory;

void RemoveDirectory() {
    if (gDirectory.empty())
        return;
    const std::string command = "rm -rf '" + gDirectory + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "fuzz: could not remove %s\n", gDirectory.c_str());
}

const std::string& Directory() {
    if (!gDirectory.empty())
        return gDirectory;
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
    saved_ = saved ? saved : "/";
    std::free(saved);
    if (::chdir(Directory().c_str()) != 0)
        std::abort();
    ClearStringTable();
}

InFuzzDirectory::~InFuzzDirectory() {
    ClearStringTable();
    if (::chdir(saved_.c_str()) != 0)
        std::abort();
}

void WriteFuzzFile(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

std::string ReadFuzzFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void ShowFuzzErrors(const XiHandle<XiErrorGroupImp>& errors) {
    if (!std::getenv("QN_FUZZ_VERBOSE"))
        return;
    const int32_t count = errors->GetErrorCount();
    for (int32_t i = 0; i < count && i < 20; ++i)
        std::fprintf(stderr, "%d: %s\n", errors->GetErrorAt(i)->GetCode(),
                     errors->GetErrorAt(i)->GetMessage().c_str());
    if (count > 20)
        std::fprintf(stderr, "... %d reports in all\n", count);
}
