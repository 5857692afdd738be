// Opening and saving one generated project of about 20 MB (windows with
// forms whose fields carry texts, numbers and expressions) in its two forms:
// the script project (.qnp with one file per window) and the binary project
// (.qnb). Opening reads the project node and then every resource; saving
// writes every resource and the project node again. Speeds count the bytes
// read: the window files of the script project, the .qnb file of the
// binary one. The best opening of each form also goes to the closing table
// of tools/run-bench.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "core/message_text.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

// The texts spell the keywords and type names that kDefinitions is written with, such as Property,
// Repeatable and Expression. The generated app.qnp names this file as its Strings resource.
const char* const kStrings = R"(String { Id( 500 ) Text( "Property" ) }
String { Id( 501 ) Text( "Name" ) }
String { Id( 502 ) Text( "Id" ) }
String { Id( 503 ) Text( "Type" ) }
String { Id( 504 ) Text( "Repeatable" ) }
String { Id( 509 ) Text( "Composite" ) }
String { Id( 510 ) Text( "Word" ) }
String { Id( 511 ) Text( "Integer" ) }
String { Id( 512 ) Text( "Long" ) }
String { Id( 513 ) Text( "String" ) }
String { Id( 514 ) Text( "Boolean" ) }
String { Id( 521 ) Text( "Expression" ) }
String { Id( 522 ) Text( "Version" ) }
)";

// Describes a Window as four plain properties and a repeatable Form of six fields. The window
// texts that Project() generates use exactly these names, so a change here needs the same change
// there. Top is the one Long: its value grows with the window number and reaches 100,000 at window
// 1000.
const char* const kDefinitions = R"(Version( "1" )
Property {
  Name( Window )
  Id( 1000 )
  Type( Composite )
  Property { Name( Title ) Id( 1001 ) Type( String ) }
  Property { Name( Width ) Id( 1002 ) Type( Integer ) }
  Property { Name( Height ) Id( 1003 ) Type( Integer ) }
  Property { Name( Visible ) Id( 1004 ) Type( Boolean ) }
  Property {
    Name( Form )
    Id( 1010 )
    Type( Composite )
    Repeatable( True )
    Property { Name( Name ) Id( 1011 ) Type( Word ) }
    Property { Name( Caption ) Id( 1012 ) Type( String ) }
    Property { Name( Left ) Id( 1013 ) Type( Integer ) }
    Property { Name( Top ) Id( 1014 ) Type( Long ) }
    Property { Name( Visible ) Id( 1015 ) Type( Boolean ) }
    Property { Name( Value ) Id( 1016 ) Type( Expression ) }
  }
}
)";

struct Generated {
    // Empty until Project() has made the directory; that is how it tells the first call from later
    // ones.
    std::string directory;
    // Counts the window texts only, without the strings, the definitions and app.qnp.
    long bytes = 0;
    int windows = 0;
};

void Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

XiResProject OpenProject(const std::string& path, const XiError& errors, uint8_t writable) {
    // The string table is shared by the whole process, so it is emptied to let each opening start
    // without the texts of the one before.
    ClearStringTable();
    return XiResProject(new XiResProjectImp(XiString(path.c_str()), errors, XiString(), XiString(),
                                            XiResVariableContext(), writable, 1, 0));
}

// Walks the properties of the composite the reader enters next, nested ones
// included, as a creator does.
int64_t Walk(XiResourceImp& reader) {
    int64_t properties = 0;
    while (reader.Next()) {
        ++properties;
        // The recursion uses the same reader: it consumes the nested properties until Next()
        // fails, and the outer loop then goes on behind the composite. A generated window has 4
        // plain properties and 80 forms of 6 fields, so it counts 4 + 80 * (1 + 6) = 564.
        if (reader.GetCurrent()->GetKind() == kXiKindComposite)
            properties += Walk(reader);
    }
    return properties;
}

// Reads every resource in full; answers the number of properties seen.
int64_t ReadAll(XiResProjectImp& project) {
    int64_t properties = 0;
    for (int32_t i = 0; i < project.GetResourceCount(); ++i) {
        // Declared inside the loop, so every turn starts with an unset reader and IsSet() speaks
        // of this resource alone.
        XiResource reader;
        XiString name;
        uint8_t isString = 0;
        project.GetResourceAt(reader, i, name, isString);
        if (reader.IsSet())
            properties += Walk(*reader);
    }
    return properties;
}

// The node of every resource, as an editor holds them before saving.
std::vector<XiResNode> ReadNodes(XiResProjectImp& project) {
    std::vector<XiResNode> nodes;
    for (int32_t i = 0; i < project.GetResourceCount(); ++i) {
        XiResource reader;
        XiString name;
        uint8_t isString = 0;
        project.GetResourceAt(reader, i, name, isString);
        // A resource without a reader still gets an empty node, because SaveAll() pairs node i
        // with resource i; leaving it out would shift every later node to the wrong name.
        nodes.push_back(reader.IsSet() ? reader->GetRoot() : XiResNode());
    }
    return nodes;
}

// Writes every resource again and saves the project.
bool SaveAll(XiResProjectImp& project, const std::vector<XiResNode>& nodes) {
    bool ok = true;
    for (int32_t i = 0; i < project.GetResourceCount(); ++i) {
        if (nodes[static_cast<size_t>(i)].IsSet())
            ok = project.WriteResource(project.GetResourceEntry(i)->name, nodes[static_cast<size_t>(i)],
                                       XiString("20240101000000000"), 0) &&
                 ok;
    }
    project.SetModified(true);
    // Save() also comes before ok, so the project is saved whatever the single writes answered,
    // and the result still reports their failure.
    return project.Save() && ok;
}

// Generates the script project once per process, and its binary copy.
const Generated& Project() {
    // Open(), Save() and main() all come here; the first call does the work and the others get the
    // same object. Both benchmark bodies call it before their timed loops, so generation is not
    // measured.
    static Generated generated;
    if (!generated.directory.empty())
        return generated;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/qn_project_bench_XXXXXX";
    generated.directory = mkdtemp(name);
    const std::string dir = generated.directory + "/";
    Write(dir + "strings.qnr", kStrings);
    Write(dir + "defs.qnr", kDefinitions);
    std::string projectText =
        "StringResource {\n  Name( Texts )\n  FileName( \"strings.qnr\" )\n  ResourceType( Strings )\n}\n"
        "ScriptDefinition( \"defs.qnr\" )\nVersion( \"1.0\" )\n";
    char line[256];
    // Stops at the first window that brings the total to 20,000,000 bytes. A window takes roughly
    // 12,400 bytes, which gives some 1,600 of them.
    for (int w = 0; generated.bytes < 20 * 1000 * 1000; ++w) {
        std::string text;
        std::snprintf(line, sizeof line, "Title( \"Window %d of the generated project\" )\n", w);
        text += line;
        text += "Width( 640 )\nHeight( 480 )\nVisible( True )\n";
        for (int f = 0; f < 80; ++f) {
            // A whole form must fit into line, since snprintf cuts longer text and the closing
            // brace would be lost; it takes about 155 of the 256 bytes. For w = 5 and f = 2 it
            // writes Field2 with Left 16, Top 502 and the factor 3 in its expression.
            std::snprintf(
                line, sizeof line,
                "Form {\n  Name( Field%d )\n  Caption( \"Caption of field %d\" )\n  Left( %d )\n"
                "  Top( %d )\n  Visible( False )\n  Value( Customer.Total * %d + Order.Count )\n}\n",
                f, f, f * 8, w * 100 + f, f + 1);
            text += line;
        }
        // The buffer can be reused because the forms are already copied into text. Window 7
        // becomes w00007.qnw here and resource W00007 in the project text, and both must use the
        // same number.
        std::snprintf(line, sizeof line, "w%05d.qnw", w);
        Write(dir + line, text);
        generated.bytes += static_cast<long>(text.size());
        std::snprintf(
            line, sizeof line,
            "Resource {\n  Name( W%05d )\n  FileName( \"w%05d.qnw\" )\n  ResourceType( Window )\n}\n", w, w);
        projectText += line;
        generated.windows = w + 1;
    }
    Write(dir + "app.qnp", projectText);

    // The binary copy: the same resources written into a new binary project.
    XiError errors(new XiErrorImp());
    // Both projects report into the one errors object, which is looked at once after the binary
    // project is saved.
    XiResProject text = OpenProject(dir + "app.qnp", errors, 0);
    XiResProject binary(new XiResProjectImp(XiString((dir + "app.qnb").c_str()), errors, XiString(),
                                            XiString((dir + "defs.qnr").c_str()), XiString(), XiString("1.0"),
                                            1));
    for (int32_t i = 0; i < text->GetResourceCount(); ++i) {
        const XiResResourceEntry* entry = text->GetResourceEntry(i);
        // Each resource is first added under its name, with its definition and string flag, and
        // only then given its content. Failure ends the process, as an incomplete copy would make
        // the binary figures meaningless.
        if (!binary->AddResource(entry->name, XiString(), entry->definition->GetName(),
                                 entry->isStringResource, XiString(), XiString())) {
            std::fprintf(stderr, "project_bench: cannot add resource %s\n", entry->name.c_str());
            std::exit(1);
        }
        XiResource reader;
        text->GetResource(reader, entry->name, 0, XiString(), 0);
        if (reader.IsSet() &&
            !binary->WriteResource(entry->name, reader->GetRoot(), XiString("20240101000000000"), 0)) {
            std::fprintf(stderr, "project_bench: cannot write resource %s\n", entry->name.c_str());
            std::exit(1);
        }
    }
    // The benchmarks open app.qnb by its path and ask for its size, so it has to be on disk before
    // this function returns.
    binary->Save();
    if (errors->GetCode() != 0)
        std::fprintf(stderr, "generating the project: %s\n", errors->GetMessage().c_str());
    return generated;
}

// The bytes an opening reads: the window files of the script project, the
// whole binary file.
int64_t BytesRead(const Generated& generated, const std::string& path, bool binary) {
    // file_size throws if the file does not exist, so Project() must have run before.
    return binary ? static_cast<int64_t>(fs::file_size(path)) : generated.bytes;
}

void Open(benchmark::State& state, const char* file, bool binary, const char* measure, const char* goal) {
    const Generated& generated = Project();
    const std::string path = generated.directory + "/" + file;
    const int64_t bytes = BytesRead(generated, path, binary);
    int64_t properties = 0;
    double best = 0;
    for (auto _ : state) {
        const double start = bench::ProcessSeconds();
        XiError errors(new XiErrorImp());
        XiResProject project = OpenProject(path, errors, 0);
        properties = ReadAll(*project);
        // Taken while the project is still open: releasing it at the end of the turn counts in the
        // benchmark's own time but not in best.
        const double took = bench::ProcessSeconds() - start;
        // Zero means that no turn has been measured yet; otherwise min() would keep the initial
        // zero.
        best = best == 0 ? took : std::min(best, took);
        if (errors->GetCode() != 0)
            state.SkipWithError(errors->GetMessage().c_str());
    }
    state.counters["windows"] = generated.windows;
    state.counters["properties"] = static_cast<double>(properties);
    state.SetBytesProcessed(state.iterations() * bytes);
    // The guard avoids dividing by zero. 20,000,000 bytes in 0.5 seconds give 20 / 0.5 = 40 MB/s.
    if (best > 0)
        bench::RecordFigure(measure, static_cast<double>(bytes) / 1e6 / best, "MB/s", goal);
}

void Save(benchmark::State& state, const char* file, bool binary) {
    const Generated& generated = Project();
    const std::string path = generated.directory + "/" + file;
    // Measured once before the loop, so the speed refers to the size of the file as it was before
    // these saves.
    const int64_t bytes = BytesRead(generated, path, binary);
    for (auto _ : state) {
        // Opening the project and reading its nodes only prepare the save, so the clock stands
        // still meanwhile. All nodes are in memory before SaveAll() writes over the files they
        // came from.
        state.PauseTiming();
        XiError errors(new XiErrorImp());
        XiResProject project = OpenProject(path, errors, 1);
        const std::vector<XiResNode> nodes = ReadNodes(*project);
        state.ResumeTiming();
        if (!SaveAll(*project, nodes) || errors->GetCode() != 0)
            state.SkipWithError(errors->GetMessage().c_str());
        state.PauseTiming();
        // Released while the clock is stopped, so that closing the project does not count as
        // saving; the next turn opens the same path again.
        project.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_OpenScriptProject(benchmark::State& state) {
    Open(state, "app.qnp", false, "open script project", ">= 35");
}
void BM_OpenBinaryProject(benchmark::State& state) {
    Open(state, "app.qnb", true, "open binary project", ">= 80");
}
void BM_SaveScriptProject(benchmark::State& state) {
    Save(state, "app.qnp", false);
}
void BM_SaveBinaryProject(benchmark::State& state) {
    Save(state, "app.qnb", true);
}

// The openings are registered before the savings and run in that order by default, so they read
// the files as Project() generated them. Three iterations are fixed, so the best opening is the
// fastest of three.
BENCHMARK(BM_OpenScriptProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenBinaryProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveScriptProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveBinaryProject)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClearStringTable();
    // Waits until all benchmarks have run, because they share this directory.
    fs::remove_all(Project().directory);
    return 0;
}
