// Turns a script project (".qnp") into a binary project (".qnb") through the
// project layer's own create, write-resource and save path, so that a built
// example opens the way a user's saved project does.
//
//   make_binary_project SOURCE.qnp TARGET.qnb VERSION
//
// The script definition file is copied beside the target under the name the
// source gives it, and the binary project names that copy. Exit
// code 0 when every resource was written and the project saved; otherwise
// the errors are printed and the code is 1.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "core/string.h"
#include "project/project.h"

namespace {

int PrintErrors(const XiHandle<XiErrorGroupImp>& errors) {
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        std::fprintf(stderr, "error %d: %s\n", static_cast<int>(errors->GetErrorAt(i)->GetCode()),
                     errors->GetErrorAt(i)->GetMessage().c_str());
    return errors->GetErrorCount() > 0 ? 1 : 0;
}

bool CopyDefinition(const XiResProjectImp& source, const std::filesystem::path& targetDir) {
    const std::filesystem::path name(source.GetScriptDefinition().c_str());
    if (name.empty())
        return true;
    const std::filesystem::path from =
        name.is_absolute() ? name : std::filesystem::path(source.GetProjectDirectory().c_str()) / name;
    const std::filesystem::path to = name.is_absolute() ? targetDir / name.filename() : targetDir / name;
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    if (std::filesystem::equivalent(from, to, error))
        return true;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error)) {
        std::fprintf(stderr, "cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), error.message().c_str());
        return false;
    }
    return true;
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

    std::error_code ignored;
    std::filesystem::remove(target, ignored); // a stale target would be opened, not created
    {
        // The copy beside the target, by its full path: a binary project finds
        // its script definition from the current directory.
        const std::filesystem::path name(source->GetScriptDefinition().c_str());
        const std::string definition =
            name.empty() ? std::string()
                         : (target.parent_path() / (name.is_absolute() ? name.filename() : name)).string();
        XiResProject binary(new XiResProjectImp(XiString(target.c_str()), errors, source->GetIncludePath(),
                                                XiString(definition.c_str()), XiString(argv[3]),
                                                source->GetVersion(), 1));
        if (PrintErrors(errors) != 0)
            return 1;
        for (int32_t i = 0; i < source->GetResourceCount(); ++i) {
            const XiResResourceEntry* entry = source->GetResourceEntry(i);
            XiResource reader;
            source->GetResource(reader, entry->name, 0, XiString(), 0);
            if (reader.IsEmpty() ||
                !binary->AddResource(entry->name, XiString(), entry->definition->GetName(),
                                     entry->isStringResource, XiString(), XiString()) ||
                !binary->WriteResource(entry->name, reader->GetRoot(),
                                       source->GetResourceTimestamp(entry->name), 0)) {
                std::fprintf(stderr, "resource %s was not written\n", entry->name.c_str());
                PrintErrors(errors);
                return 1;
            }
        }
        if (!binary->Save()) {
            std::fprintf(stderr, "%s was not saved\n", target.c_str());
            PrintErrors(errors);
            return 1;
        }
    }
    return PrintErrors(errors);
}
