// Turns a script project (".qnp") into a binary project (".qnb") through the
// project layer's own create, write-resource and save path, so that a built
// example opens the way a user's saved project does.
//
//   make_binary_project SOURCE.qnp TARGET.qnb VERSION
//
// The script definition file is copied beside the target under the name the
// source gives it, and the binary project names that copy. Exit
// code 0 when every resource was written and the project saved; otherwise
// the errors are printed, each faulty resource by name, the code is 1 and
// no target is left. A call statement of a name that nothing of the project
// defines (a misspelt statement) is such an error, with its file and line.

#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/defs/call_node.h"
#include "core/defs/node.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/string.h"
#include "project/project.h"

namespace {

int PrintErrors(const XiHandle<XiErrorGroupImp>& errors) {
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        std::fprintf(stderr, "error %d: %s\n", static_cast<int>(errors->GetErrorAt(i)->GetCode()),
                     errors->GetErrorAt(i)->GetMessage().c_str());
    return errors->GetErrorCount() > 0 ? 1 : 0;
}

bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error)
        return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return x && y &&
           std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y));
}

// Several projects of one build tree share one copy (every example names
// "../common/standard.qnr"), and the builds of two of them may run at once:
// a copy already the same is left alone, and a new one is written under a
// name of its own and renamed over the old, so that a run reading the copy
// never sees it half written.
bool CopyDefinition(const XiResProjectImp& source, const std::filesystem::path& targetDir) {
    const std::filesystem::path name(source.GetScriptDefinition().c_str());
    if (name.empty())
        return true;
    const std::filesystem::path from =
        name.is_absolute() ? name : std::filesystem::path(source.GetProjectDirectory().c_str()) / name;
    const std::filesystem::path to = name.is_absolute() ? targetDir / name.filename() : targetDir / name;
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    if (std::filesystem::equivalent(from, to, error) || SameContent(from, to))
        return true;
    std::filesystem::path partial = to;
    partial += "." + std::to_string(::getpid()) + ".part";
    if (!std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing,
                                    error)) {
        std::fprintf(stderr, "cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), error.message().c_str());
        std::filesystem::remove(partial, error);
        return false;
    }
    std::filesystem::rename(partial, to, error);
    if (error) {
        std::fprintf(stderr, "cannot rename %s to %s: %s\n", partial.c_str(), to.c_str(),
                     error.message().c_str());
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

// The call statements of a project ("Name { ... }" where no statement of
// the script definition has that name) are read as calls of a function
// found when the project runs. A name that nothing of the project defines
// (no function, class, library declaration or other definition carries it
// as its Name) can never be found: it is a misspelt statement, reported
// here with its place rather than when the program meets it.
constexpr int32_t kKwDo = 1002;        // the holder of a call statement
constexpr int32_t kKwCallHolder = 1045; // its newer holder

std::string Lower(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every Name that a definition of the project carries.
void CollectDefinedNames(XiResNodeImp& node, std::set<std::string>& names) {
    if (node.GetProperty().IsSet() && strcasecmp(node.GetProperty()->GetName().c_str(), "Name") == 0) {
        XiString value;
        node.GetValueText(value);
        names.insert(Lower(value.c_str()));
    }
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        if (XiResNodeImp* child = node.ChildAt(i))
            CollectDefinedNames(*child, names);
}

// Reports each call statement below the node whose name is not defined;
// false when there was one.
bool CheckCallStatements(XiResNodeImp& node, const std::set<std::string>& names) {
    bool ok = true;
    const XiExpr& expression = node.GetExpression();
    const int32_t id = node.GetProperty().IsSet() ? node.GetProperty()->GetId() : 0;
    if ((id == kKwDo || id == kKwCallHolder) && expression.IsSet() &&
        expression->IsKindOf(XiExprGenericFunctionImp::StaticTypeId())) {
        const XiString& name = static_cast<const XiExprGenericFunctionImp*>(expression.Get())->GetName();
        if (!names.count(Lower(name.c_str()))) {
            XiString message, placed;
            LookupString(message, kXiMsgUnknownFunction, name);
            placed = message;
            if (node.SourceReferenceField().IsSet())
                node.SourceReferenceField()->FormatMessage(placed, message);
            std::fprintf(stderr, "%s\n", placed.c_str());
            ok = false;
        }
    }
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        if (XiResNodeImp* child = node.ChildAt(i))
            ok = CheckCallStatements(*child, names) && ok;
    return ok;
}

// Writes every resource of the source into a new binary project at path.
// A resource whose reading reports anything is named with the reader's
// messages; every resource is read, so that one run names all the faulty
// ones. False when anything failed: the caller removes the file.
bool WriteBinary(XiResProjectImp& source, const std::filesystem::path& path,
                 const std::filesystem::path& targetDir, const char* version,
                 const XiHandle<XiErrorGroupImp>& errors) {
    // The copy beside the target, by its full path: a binary project finds
    // its script definition from the current directory.
    const std::filesystem::path name(source.GetScriptDefinition().c_str());
    const std::string definition =
        name.empty() ? std::string() : (targetDir / (name.is_absolute() ? name.filename() : name)).string();
    bool ok = true;
    {
        XiResProject binary(new XiResProjectImp(XiString(path.c_str()), errors, source.GetIncludePath(),
                                                XiString(definition.c_str()), XiString(version),
                                                source.GetVersion(), 1));
        if (PrintErrors(errors) != 0)
            return false;
        std::vector<XiResNode> read; // the resources' trees, for the checks across them
        for (int32_t i = 0; i < source.GetResourceCount(); ++i) {
            const XiResResourceEntry* entry = source.GetResourceEntry(i);
            errors->Clear();
            XiResource reader;
            source.GetResource(reader, entry->name, 0, XiString(), 0);
            if (reader.IsEmpty() || errors->GetErrorCount() > 0) {
                std::fprintf(stderr, "resource %s cannot be read:\n", entry->name.c_str());
                (void)PrintErrors(errors);
                ok = false;
                continue;
            }
            read.push_back(reader->GetRoot());
            if (!ok)
                continue; // still read, to name every faulty resource; nothing more is written
            if (!binary->AddResource(entry->name, XiString(), entry->definition->GetName(),
                                     entry->isStringResource, XiString(), XiString()) ||
                !binary->WriteResource(entry->name, reader->GetRoot(),
                                       source.GetResourceTimestamp(entry->name), 0)) {
                std::fprintf(stderr, "resource %s was not written\n", entry->name.c_str());
                (void)PrintErrors(errors);
                ok = false;
            }
        }
        std::set<std::string> names;
        for (const XiResNode& root : read)
            if (root.IsSet())
                CollectDefinedNames(*root, names);
        for (const XiResNode& root : read)
            if (root.IsSet() && !CheckCallStatements(*root, names))
                ok = false;
        if (ok && !binary->Save()) {
            std::fprintf(stderr, "%s was not saved\n", path.c_str());
            (void)PrintErrors(errors);
            ok = false;
        }
        ok = PrintErrors(errors) == 0 && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE.qnp TARGET.qnb VERSION\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = std::filesystem::absolute(argv[2]);
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    XiResProject source(new XiResProjectImp(XiString(argv[1]), errors, XiString(argv[3]), XiString(),
                                            XiResVariableContext(), 0, 1, 0));
    if (PrintErrors(errors) != 0)
        return 1;
    if (!CopyDefinition(*source, target.parent_path()))
        return 1;

    // The project is written under a name of its own beside the target and
    // takes the target's name only once it is complete: a failed run leaves
    // no partial project that the next build or run would open.
    std::filesystem::path partial = target;
    partial += ".part";
    std::error_code ignored;
    std::filesystem::remove(partial, ignored); // a stale file would be opened, not created
    const bool written = WriteBinary(*source, partial, target.parent_path(), argv[3], errors);
    if (!written) {
        // An older target no longer stands for this source.
        std::filesystem::remove(partial, ignored);
        std::filesystem::remove(target, ignored);
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::fprintf(stderr, "cannot rename %s to %s: %s\n", partial.c_str(), target.c_str(),
                     error.message().c_str());
        std::filesystem::remove(partial, ignored);
        return 1;
    }
    return 0;
}
