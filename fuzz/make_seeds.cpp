// Writes the binary project seeds of the fuzz corpus into the folder given:
// a project made from script text and saved in binary form, and one whose
// script definition names the project itself.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/error.h"
#include "core/message_text.h"
#include "project/project.h"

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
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
    return ok ? 0 : 1;
}
