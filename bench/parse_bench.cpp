// Parsing a generated project text of about 20 MB (windows with forms and
// fields, actions whose call statements carry expressions) into definition
// nodes, against merely reading the same bytes from the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/defs/resource_reader.h"
#include "project/script/file_stream.h"
#include "project/script/text_parser.h"
#include "script/model/variable_context.h"

namespace {

// Makes a leaf property. Repeatability is set on the concrete object first, because the function
// hands back only the general XiResProperty handle.
XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind, bool repeatable = false) {
    auto p = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    p->SetRepeatable(repeatable);
    return XiResProperty(p);
}

// Project { Window { Title Width Height Visible Form { Name Caption Left Top Visible Expr } }
//           Actions { Statement } }
XiResProperty MakeSchema() {
    // The schema is assembled from the inside out: form goes into window, then window and actions
    // go into the root.
    auto form = XiMake<XiResCompositePropertyImp>(XiString("Form"), 110);
    form->SetRepeatable(true);
    form->AddProperty(Simple("Name", 111, kXiKindName), 0);
    form->AddProperty(Simple("Caption", 112, kXiKindString), 0);
    form->AddProperty(Simple("Left", 113, kXiKindInteger), 0);
    form->AddProperty(Simple("Top", 114, kXiKindLong), 0);
    form->AddProperty(Simple("Visible", 115, kXiKindBoolean), 0);
    form->AddProperty(Simple("Value", 116, kXiKindExpression), 0);
    auto window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
    window->SetRepeatable(true);
    window->AddProperty(Simple("Title", 101, kXiKindString), 0);
    window->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
    window->AddProperty(Simple("Height", 103, kXiKindInteger), 0);
    window->AddProperty(XiResProperty(form), 0);
    auto actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
    // ProjectFile writes one Window and one Actions block per pass of its loop, so both must be
    // allowed to repeat under the root.
    actions->SetRepeatable(true);
    // Repeatable because each generated Actions block holds two calls, Assign and Message.
    actions->AddProperty(Simple("Statement", 1045, kXiKindExpression, true), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Project"), -1);
    root->AddProperty(XiResProperty(window), 0);
    root->AddProperty(XiResProperty(actions), 0);
    return XiResProperty(root);
}

// The text's size: 20 MB, or QN_PARSE_BENCH_BYTES.
int64_t BenchBytes() {
    // Text that is not a number gives 0; ProjectFile then writes its three opening lines but no
    // window, and reports a size of 0.
    const char* text = std::getenv("QN_PARSE_BENCH_BYTES");
    return text ? std::atoll(text) : int64_t{20} * 1000 * 1000;
}

// Writes the project text once per process and answers its path and size;
// the file is removed when the process ends.
const std::string& ProjectFile(int64_t* size) {
    // A non-empty path marks the file as written, so whichever benchmark runs first generates it
    // and the other reuses the same bytes.
    static std::string path;
    static int64_t bytes = 0;
    if (path.empty()) {
        // mkstemp replaces the X characters in place, so the template has to be a writable array.
        // The descriptor is closed at once because the file is reopened by name for buffered
        // writing.
        char name[] = "/tmp/qn_parse_bench_XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        path = name;
        // The handler can use path without capturing it because path is static. It was constructed
        // before this registration, so at exit the handler runs before the string is destroyed.
        std::atexit([] { std::remove(path.c_str()); });
        FILE* f = std::fopen(name, "wb");
        std::fputs("// Generated project\n#define BASE 100\n#define WIDE(x) ((x) * 2 + BASE)\n", f);
        // The size is checked only between whole passes, so the text always ends on a closed block
        // and may run past the target. A target of 1 still gives one window and one Actions block.
        for (int w = 0; bytes < BenchBytes(); ++w) {
            // The remainders keep the numbers small while the titles stay distinct: window 100
            // gets WIDE(3), which the macro defines as 3 * 2 + 100 = 106, and a height of 100 +
            // 40.
            std::fprintf(f, "Window {\n  Title(\"Window %d\")\n  Width(WIDE(%d))\n  Height(%d + 40)\n", w,
                         w % 97, w % 300);
            for (int i = 0; i < 8; ++i)
                std::fprintf(
                    f,
                    "  Form {\n    Name(Field%d_%d)\n    Caption(\"Field %d of window %d\")\n"
                    "    Left(%d * 8) Top(%d)\n    Visible(TRUE)\n"
                    "    Value(Customer.Balance * %d.5 + (Order.Total - Discount) / 3 > Limit && !Closed)\n"
                    "  }\n",
                    i, w, i, w, i, 40000 + i * 20, i + 1);
            std::fprintf(f,
                         "}\nActions {\n  Assign{ Target(Total%d) Value(Price * Quantity - Rebate * 0.05) }\n"
                         "  Message{ Text(\"Saved \" + Name) Level(2) }\n}\n",
                         w);
            // ftell includes what is still in the stream's buffer, so no flush is needed to get
            // the exact size.
            bytes = std::ftell(f);
        }
        std::fclose(f);
    }
    *size = bytes;
    return path;
}

// The baseline: it touches every byte but builds nothing. ProjectFile is called before the loop,
// so generating the text is never timed.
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
        // Keeps the compiler from dropping the summing loop, whose result is not used otherwise.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

void BM_ParseProject(benchmark::State& state) {
    int64_t size = 0;
    const std::string& path = ProjectFile(&size);
    XiResProperty schema = MakeSchema();
    // One error object serves the stream, parser and reader, and is examined once after the loop.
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
        // Without these resets the handles would be released at the end of the loop body, after
        // timing has resumed, and freeing the tree would count as parsing.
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
// Fixed at one iteration, so the reported time is a single parse, whereas the baseline lets the
// library choose its count.
BENCHMARK(BM_ParseProject)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
