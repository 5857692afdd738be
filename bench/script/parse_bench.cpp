// Parsing a generated project text of about 20 MB (windows with forms and
// fields, actions whose call statements carry expressions) into definition
// nodes, against merely reading the same bytes from the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/project_text.h"
#include "core/defs/resource_reader.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "script/model/variable_context.h"

namespace {

// The text's size: 20 MB, or QN_PARSE_BENCH_BYTES.
int64_t BenchBytes() {
    const char* text = std::getenv("QN_PARSE_BENCH_BYTES");
    return text ? std::atoll(text) : int64_t{20} * 1000 * 1000;
}

// Writes the project text once per process and answers its path and size;
// the file is removed when the process ends.
const std::string& ProjectFile(int64_t* size) {
    static std::string path;
    static int64_t bytes = 0;
    if (path.empty()) {
        char name[] = "/tmp/qn_parse_bench_XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        path = name;
        std::atexit([] { std::remove(path.c_str()); });
        FILE* f = std::fopen(name, "wb");
        bytes = bench::WriteProjectText(f, BenchBytes());
        std::fclose(f);
    }
    *size = bytes;
    return path;
}

void BM_ReadBytes(benchmark::State& state) {
    int64_t size = 0;
    const std::string& path = ProjectFile(&size);
    static char buffer[1 << 16];
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        uint32_t sum = 0;
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            for (size_t i = 0; i < n; ++i)
                sum += static_cast<uint8_t>(buffer[i]);
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

void BM_ParseProject(benchmark::State& state) {
    int64_t size = 0;
    const std::string& path = ProjectFile(&size);
    XiResProperty schema = bench::MakeSchema();
    XiError errors = XiMake<XiErrorImp>();
    int32_t windows = 0;
    for (auto _ : state) {
        auto stream = XiMake<XiResFileStreamImp>(XiString(path.c_str()), XiString(), errors, XiHandleBase(),
                                                 XiString());
        auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), errors, 0);
        auto reader = XiMake<XiResourceImp>(XiResStream(parser), schema, XiMake<XiResVariableContextImp>(),
                                            errors, nullptr, 0, 1, 1);
        windows = reader->GetRoot()->GetChildCount();
        benchmark::DoNotOptimize(windows);
        // Releasing the tree is not part of parsing.
        state.PauseTiming();
        reader.Reset();
        parser.Reset();
        stream.Reset();
        state.ResumeTiming();
    }
    if (errors->GetCode() != 0)
        state.SkipWithError(errors->GetMessage().c_str());
    state.counters["top_nodes"] = windows;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ParseProject)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
