// The reader's half of bench/parse_anchor.sh.
//   parse_anchor write <bytes> <project path> <lua path>: writes both texts
//   parse_anchor parse <project path> <runs>: parses the project text that
//     often and prints the best time in seconds (releasing the tree excluded)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/project_text.h"
#include "core/defs/resource_reader.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "script/model/variable_context.h"

namespace {

int Write(int64_t bytes, const char* projectPath, const char* luaPath) {
    FILE* project = std::fopen(projectPath, "wb");
    FILE* lua = std::fopen(luaPath, "wb");
    if (!project || !lua) {
        std::fprintf(stderr, "parse_anchor: cannot write %s or %s\n", projectPath, luaPath);
        return 1;
    }
    bench::WriteProjectText(project, bytes);
    bench::WriteLuaText(lua, bytes);
    std::fclose(project);
    std::fclose(lua);
    return 0;
}

// One parse of the file into nodes; seconds, or a negative value on errors.
double ParseOnce(const char* path, const XiResProperty& schema) {
    XiError errors = XiMake<XiErrorImp>();
    auto start = std::chrono::steady_clock::now();
    auto stream = XiMake<XiResFileStreamImp>(XiString(path), XiString(), errors, XiHandleBase(), XiString());
    auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), errors, 0);
    auto reader = XiMake<XiResourceImp>(XiResStream(parser), schema, XiMake<XiResVariableContextImp>(),
                                        errors, nullptr, 0, 1, 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (errors->GetCode() != 0 || reader->GetRoot()->GetChildCount() == 0) {
        std::fprintf(stderr, "parse_anchor: %s\n", errors->GetMessage().c_str());
        return -1;
    }
    return seconds;
}

int Parse(const char* path, int runs) {
    XiResProperty schema = bench::MakeSchema();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double seconds = ParseOnce(path, schema);
        if (seconds < 0)
            return 1;
        best = seconds < best ? seconds : best;
    }
    std::printf("%.6f\n", best);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0)
        return Write(std::atoll(argv[2]), argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "parse") == 0)
        return Parse(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: parse_anchor write <bytes> <project> <lua> | parse <project> <runs>\n");
    return 2;
}
