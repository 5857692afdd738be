// The reader's half of bench/parse_anchor.sh.
//   parse_anchor write <bytes> <project path> <lua path>: writes both texts
//   parse_anchor parse <project path>: parses the project text once, cold,
//     releases the tree and prints the seconds of both
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/project_text.h"
#include "core/defs/resource_reader.h"
#include "script/model/variable_context.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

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

// One parse of the file into nodes and the release of the tree; seconds, or
// a negative value on errors.
double ParseOnce(const char* path, const XiResProperty& schema) {
    XiError errors = XiMake<XiErrorImp>();
    auto start = std::chrono::steady_clock::now();
    bool parsed = false;
    {
        auto stream =
            XiMake<XiResFileStreamImp>(XiString(path), XiString(), errors, XiHandleBase(), XiString());
        auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), errors, 0);
        auto reader = XiMake<XiResourceImp>(XiResStream(parser), schema, XiMake<XiResVariableContextImp>(),
                                            errors, nullptr, 0, 1, 1);
        parsed = errors->GetCode() == 0 && reader->GetRoot()->GetChildCount() > 0;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!parsed) {
        std::fprintf(stderr, "parse_anchor: %s\n", errors->GetMessage().c_str());
        return -1;
    }
    return seconds;
}

int Parse(const char* path) {
    XiResProperty schema = bench::MakeSchema();
    const double seconds = ParseOnce(path, schema);
    if (seconds < 0)
        return 1;
    std::printf("%.6f\n", seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0)
        return Write(std::atoll(argv[2]), argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "parse") == 0)
        return Parse(argv[2]);
    std::fprintf(stderr, "usage: parse_anchor write <bytes> <project> <lua> | parse <project>\n");
    return 2;
}
