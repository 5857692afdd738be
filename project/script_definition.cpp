/*
 * Finds a project's script definition by name and merges it into the root schema and the variable
 * context. A name with an extension is read as a script; any other is tried as a ".qnb" project,
 * first as given and then along the include path, and at last as a ".qnr" script. Either way
 * ApplyScriptDefinition walks the resulting reader, after LoadStringResources has run. A list of
 * files being loaded, shared by all projects, stops definitions that lead back to themselves.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/defs/string_set.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

namespace {

// Keywords of a script definition.
constexpr int32_t kSdVersion = 18;
// Occurs at the top level, where it adds to the root schema, and inside an extension, where it
// adds to the extended property.
constexpr int32_t kSdProperty = 1;
constexpr int32_t kSdExtension = 8;
constexpr int32_t kSdExtended = 9;
constexpr int32_t kSdDeclaration = 51;

// Walks over the current property, and over all of a composite's contents,
// without a report.
void PassOver(XiResourceImp& reader) {
    // A simple property needs no step, since the caller's own Next leaves it. In a composite each
    // child is passed over in turn until Next fails, and the caller's loop then goes on behind the
    // composite.
    if (reader.GetCurrent().IsEmpty() || reader.GetCurrent()->GetKind() != kXiKindComposite)
        return;
    while (reader.Next())
        PassOver(reader);
}

// The files of the script definitions being loaded, outermost first: a
// definition that names itself, or one that names it back, would otherwise
// open projects without end. GUI thread only, like every project.
std::vector<std::string>& DefinitionsBeingLoaded() {
    static std::vector<std::string> files;
    return files;
}

// The file's full path with links resolved, or the name as given when it
// does not exist.
std::string FullPathOf(const XiString& name) {
    // With a null buffer realpath allocates the result, which is freed below; free accepts the
    // null of a failed call.
    char* full = ::realpath(name.c_str(), nullptr);
    std::string out = full ? full : name.c_str();
    std::free(full);
    return out;
}

// Marks a script definition file as being loaded for the life of the object.
class LoadingMark {
public:
    explicit LoadingMark(std::string file) { DefinitionsBeingLoaded().push_back(std::move(file)); }
    ~LoadingMark() { DefinitionsBeingLoaded().pop_back(); }
    // A copy would remove a second file from the list when destroyed, so marks cannot be copied.
    // They must also end in the reverse order of their making.
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

    // Searches the whole list, not just the innermost file: if a.qnb loads b.qnb and that names
    // a.qnb, the match is the first element. Names are compared as text, so they have to come from
    // FullPathOf.
    static bool IsLoading(const std::string& file) {
        const auto& files = DefinitionsBeingLoaded();
        return std::find(files.begin(), files.end(), file) != files.end();
    }
};

} // namespace

bool XiResProjectImp::LoadScriptDefinition(const XiString& given) {
    if (given.IsEmpty()) {
        LoadStringResources();
        return true;
    }
    XiString name = given;
    int32_t at = name.GetLength() - 1;
    // Stops at a separator as well, so a dot in a directory name is not taken for the start of an
    // extension.
    while (at > 0 && name[at] != '.' && name[at] != '/' && name[at] != '\\')
        --at;
    // "base.qnb" has its last dot at index 4 and becomes "base"; the search below puts ".qnb" back
    // on each candidate.
    if (at >= 0 && name[at] == '.' && std::strcmp(name.c_str() + at + 1, "qnb") == 0)
        name = XiString(name.c_str(), at);

    // A script definition read from a script file (a name with an extension
    // given, or the package found by name).
    auto readScript = [this](const XiString& fileName) {
        LoadStringResources();
        EnterProjectDirectory();
        XiResource reader;
        {
            XiHandle<XiResCharStreamImp> file(new XiResFileStreamImp(
                fileName, includePath_, errors_, XiHandle<XiResProjectImp>(this), XiString()));
            XiResStream parser(new XiResParseImp(file, errors_, 0));
            reader = XiResource(new XiResourceImp(parser, XiScriptDefinitionSchema(), variableContext_,
                                                  errors_, this, readerOption_, 2, 1));
        }
        LeaveProjectDirectory();
        // Any error recorded in the project by now, including one from the string resources, keeps
        // the definition from being applied.
        if (errors_->GetCode() != 0)
            return false;
        ApplyScriptDefinition(*reader, fileName);
        return true;
    };

    if (std::strchr(name.c_str(), '.'))
        return readScript(name);

    // A binary script definition project, by name, in the project directory
    // and then along the include path.
    XiStringArray candidates(10);
    candidates.Append(name);
    XiStringArray entries(10);
    // Runs one step past the last character so that the final part needs no semicolon. For
    // "lib;std" it cuts "lib" at index 3 and "std" at index 7.
    for (int32_t start = 0, i = 0; !includePath_.IsEmpty() && i <= includePath_.GetLength(); ++i) {
        if (i == includePath_.GetLength() || includePath_[i] == ';') {
            candidates.Append(JoinPath(XiString(includePath_.c_str() + start, i - start), name));
            start = i + 1;
        }
    }
    // Collects the errors of each attempt apart from the project's own, so a candidate that does
    // not exist leaves no error behind.
    XiError local(new XiErrorImp());
    XiResScope parent;
    variableContext_->GetParent(parent);
    XiResProject sub;
    XiString last;
    bool found = false;
    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
        last = candidates.At(i).PlusText(".qnb");
        EnterProjectDirectory();
        const std::string file = FullPathOf(last);
        if (LoadingMark::IsLoading(file)) {
            LeaveProjectDirectory();
            ReportMessage(kXiErrContent, kXiMsgScriptDefinitionCycle, last);
            return false;
        }
        {
            // Covers just the construction of the sub project, the time in which a nested
            // definition could name this file again.
            LoadingMark mark(file);
            sub = XiResProject(new XiResProjectImp(last, local, XiString(), XiString(), parent, 0, 1, 0));
        }
        LeaveProjectDirectory();
        const int32_t code = local->GetCode();
        if (code == 0) {
            found = true;
            break;
        }
        // Only a missing file moves on to the next candidate. Any other error ends the search,
        // even if a later directory holds a good file.
        if (code != kXiErrNotFound) {
            local->ForwardTo(errors_);
            return false;
        }
        local->Clear();
    }

    // The list holds at least the plain name, so sub is set even when nothing was found. From here
    // it reports to the project's errors.
    sub->SetErrors(errors_);
    // A package with just one resource supplies its definition but does not become the base
    // project.
    if (found && sub->GetResourceCount() > 1)
        baseProject_ = sub;
    LoadStringResources();
    if (found && sub->GetResourceCount() >= 1) {
        XiResource reader;
        sub->GetResource(reader, XiString("ScriptDefinition"), 0, XiString(), 0);
        if (reader.IsEmpty())
            return false;
        ApplyScriptDefinition(*reader, last);
        return true;
    }
    // Reached when no package was found or the one found has no resources.
    return readScript(name.PlusText(".qnr"));
}

void XiResProjectImp::ApplyScriptDefinition(XiResourceImp& reader, const XiString& fileName) {
    bool versionSeen = false;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kSdVersion: {
            const XiString version = reader.GetString();
            // The first version read becomes the project's. A later one must match it exactly:
            // "5.1" after "5.0" is reported, but reading goes on.
            if (scriptDefinitionVersion_.IsEmpty()) {
                scriptDefinitionVersion_ = version;
            } else if (std::strcmp(version.c_str(), scriptDefinitionVersion_.c_str()) != 0) {
                XiString message;
                LookupMessage(message, kXiMsgScriptDefinitionVersion, fileName, version,
                              scriptDefinitionVersion_);
                reader.ReportError(message);
            }
            versionSeen = true;
            break;
        }
        case kSdProperty: {
            XiResProperty definition;
            ReadPropertyDefinition(definition, reader, rootSchema_);
            rootSchema_->AddProperty(definition, 0);
            break;
        }
        case kSdExtension: {
            if (!reader.ExpectComposite())
                break;
            // Set by the extended name, which therefore has to come before the properties meant
            // for it. While it is empty, properties are still read, to keep the reader in step,
            // but are then dropped.
            XiResProperty extended;
            while (reader.Next()) {
                if (reader.GetKeywordId() == kSdExtended) {
                    const XiString target = reader.GetName();
                    rootSchema_->FindPropertyByName(extended, target, nullptr);
                    if (extended.IsEmpty()) {
                        XiString message;
                        LookupMessage(message, kXiMsgUnknownPropertyDefinition, target);
                        reader.ReportError(message);
                    }
                } else if (reader.GetKeywordId() == kSdProperty) {
                    XiResProperty definition;
                    ReadPropertyDefinition(definition, reader, rootSchema_);
                    if (extended.IsSet())
                        extended->AddProperty(definition, 1);
                } else {
                    PassOver(reader);
                }
            }
            break;
        }
        case kSdDeclaration: {
            // Climbs to the scope without a parent, so declarations of the definition are made
            // there and not in the project's own scope.
            XiResScope outermost = variableContext_;
            for (;;) {
                XiResScope parent;
                outermost->GetParent(parent);
                if (parent.IsEmpty())
                    break;
                outermost = parent;
            }
            XiHandleBase declared;
            ReadDeclaration(declared, reader, outermost);
            break;
        }
        default:
            PassOver(reader);
        }
    }
    // Waits until the whole definition has been read, so an include can refer to a property
    // defined further down.
    rootSchema_->ResolvePendingIncludes();
    if (!versionSeen) {
        XiString message;
        LookupMessage(message, kXiMsgScriptDefinitionWithoutVersion, fileName);
        reader.ReportError(message);
    }
    rootSchema_->Renumber();
    // The statements and data types of the definition serve the project's
    // own script from here on: a built-in called inside an expression is
    // read by its definition.
    (void)SetActionsDefinition(XiString("Actions"));
    (void)SetVariableTypeDefinition(XiString("ResVariableDataType"));
}

void XiResProjectImp::LoadStringResources() {
    // Does nothing once the string table has entries, so the second call on the way to the ".qnr"
    // script does not load them again.
    if (XiStringTableCount() > 0)
        return;
    for (int32_t i = 0; i < resources_.GetCount(); ++i) {
        XiResResourceEntry* entry = GetResourceEntry(i);
        // String resources lead the table, so the first entry of another kind ends the search.
        if (!entry->isStringResource)
            break;
        XiResource reader;
        ReadResource(reader, *entry, 0);
        if (reader.IsSet())
            LoadStringTable(*reader);
    }
}
