#include "project/project.h"

#include <cstring>

#include "core/defs/binary_record.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "platform/os/directory.h"
#include "project/project_file_stream.h"
#include "project/project_schema.h"
#include "script/reader/text_parser.h"

namespace {

uint8_t gReaderOption = 0;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Exact byte comparison: versions are compared case-sensitively.
bool SameText(const XiString& a, const XiString& b) {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.c_str(), b.c_str(), static_cast<size_t>(a.GetLength())) == 0;
}

// The ';'-separated entries of a text; an empty text has none.
void SplitEntries(const XiString& text, XiStringArray& out) {
    if (text.IsEmpty())
        return;
    int32_t start = 0;
    for (int32_t i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == ';') {
            out.Append(XiString(text.c_str() + start, i - start));
            start = i + 1;
        }
    }
}

XiString WithSeparator(const XiString& directory) {
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] == '/')
        return directory;
    return directory.PlusText("/");
}

} // namespace

// ---- construction ----

void XiResProjectImp::InitCommon() {
    if (errors_.IsEmpty())
        errors_ = XiError(new XiErrorImp());
    readerOption_ = gReaderOption;
    rootSchema_ = XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp());
    variableContext_ = XiResVariableContext(new XiResVariableContextImp());
}

XiResProjectImp::XiResProjectImp(const XiString& path, const XiError& errors,
                                 const XiString& scriptDefinitionVersion, const XiString& expectedVersion,
                                 const XiResScope& parentContext, uint8_t writable,
                                 uint8_t allowScriptProject, uint8_t resolvePropertyIds)
    : errors_(errors), scriptDefinitionVersion_(scriptDefinitionVersion), fileName_(path),
      allowScriptProject_(allowScriptProject), writable_(writable), expectedVersion_(expectedVersion),
      resolvePropertyIds_(resolvePropertyIds) {
    IncRef();
    InitCommon();
    variableContext_->SetParent(parentContext);
    ResolveAndOpen(path);
    DecRef();
}

XiResProjectImp::XiResProjectImp(const XiString& path, const XiError& errors, const XiString& includePath,
                                 const XiString& scriptDefinition, const XiString& scriptDefinitionVersion,
                                 const XiString& version, int32_t createFlag)
    : XiResProjectImp(path, errors, includePath, scriptDefinition, scriptDefinitionVersion, version) {
    IncRef();
    if (!CheckDirectories(projectDirectory_) && !CreateDirectories()) {
        DecRef();
        return;
    }
    EnterProjectDirectory();
    includePath_ = NormalizePath(includePath_);
    if (!CheckDirectories(includePath_)) {
        ReportMessage(kXiErrNotFound, kXiMsgInvalidIncludePath, includePath_);
        includePath_.Empty();
    }
    // A definition that does not load has reported why to the project's
    // error receiver; the project opens without it.
    (void)LoadScriptDefinition(scriptDefinition_);
    if (createFlag == 1)
        binaryFile_ =
            XiHandle<XiResBinaryFileImp>(new XiResBinaryFileImp(fileName_, 1, errors_, writable_ != 0));
    LeaveProjectDirectory();
    DecRef();
}

XiResProjectImp::XiResProjectImp(const XiString& path, const XiError& errors, const XiString& includePath,
                                 const XiString& scriptDefinition, const XiString& scriptDefinitionVersion,
                                 const XiString& version)
    : errors_(errors), scriptDefinitionVersion_(scriptDefinitionVersion), version_(version),
      includePath_(includePath), scriptDefinition_(scriptDefinition), modified_(1), allowScriptProject_(1),
      writable_(1) {
    IncRef();
    InitCommon();
    const XiString normal = NormalizePath(path);
    SplitPath(normal, projectDirectory_, fileName_);
    sourceFiles_.Append(normal);
    DecRef();
}

XiResProjectImp::~XiResProjectImp() {
    // A failed save has reported itself to the error receiver; nobody is
    // left here to act on the result.
    if (modified_ && errors_->GetCode() == 0)
        (void)Save();
    DeleteResources();
    for (int32_t i = 0; i < bitmaps_.GetCount(); ++i)
        delete static_cast<XiResBitmapEntry*>(bitmaps_.At(i));
    bitmaps_.RemoveAll();
}

bool XiResProjectImp::CreateDirectories() {
    XiString saved;
    XinDirectoryGetCurrent(saved);
    const XiString& directory = projectDirectory_;
    for (int32_t end = 0; end < directory.GetLength(); ++end) {
        if (!IsSeparator(directory[end]) && end + 1 != directory.GetLength())
            continue;
        const XiString prefix(directory.c_str(), end + 1);
        if (XinDirectorySetCurrent(prefix)) {
            XinDirectorySetCurrent(saved);
            continue;
        }
        XinDirectorySetCurrent(saved);
        if (!plat::MakeDir(prefix.c_str())) {
            ReportMessage(kXiErrNotFound, kXiMsgInvalidDirectory, projectDirectory_);
            projectDirectory_.Empty();
            return false;
        }
    }
    return true;
}

// ---- messages ----

void XiResProjectImp::ReportMessage(int32_t code, int32_t id, const XiString& argument) {
    XiString message;
    LookupMessage(message, id, argument);
    errors_->Report(code, message);
}

void XiResProjectImp::ReportMessage(int32_t code, int32_t id, const XiString& a, const XiString& b,
                                    const XiString& c) {
    XiString message;
    LookupMessage(message, id, a, b, c);
    errors_->Report(code, message);
}

// ---- opening ----

void XiResProjectImp::ResolveAndOpen(const XiString& path) {
    IncRef();
    int32_t at = path.GetLength() - 1;
    while (at > 0 && path[at] != '.' && !IsSeparator(path[at]))
        --at;
    const bool hasExtension = at >= 0 && path[at] == '.';

    // Files the project includes are recorded while it is read; the project
    // file itself goes in front of them.
    auto tryLoad = [this](const XiString& candidate) {
        const int32_t first = sourceFiles_.GetCount();
        if (LoadFile(candidate) == 2)
            return false;
        sourceFiles_.InsertAt(candidate, first);
        return true;
    };
    bool found = false;
    if (!hasExtension) {
        found = tryLoad(path.PlusText(".qnb"));
        if (!found && allowScriptProject_)
            found = tryLoad(path.PlusText(".qnp"));
    }
    if (!found)
        found = tryLoad(path);
    if (!found && errors_->GetCode() == 0)
        ReportMessage(kXiErrNotFound, kXiMsgCannotOpenProject, path);
    DecRef();
}

int32_t XiResProjectImp::LoadFile(const XiString& path) {
    XiHandle<XiErrorGroupImp> opener(new XiErrorGroupImp(0));
    binaryFile_ = XiHandle<XiResBinaryFileImp>(new XiResBinaryFileImp(path, 0, opener, writable_ != 0));

    XiResource reader;
    if (opener->GetCode() == 0 && binaryFile_->IsOpen()) {
        // From here on the file's own reports (damage found later) reach the
        // project's receiver.
        binaryFile_->SetErrors(errors_);
        XiResBinaryBlock root;
        binaryFile_->OpenBlock(root, binaryFile_->ReadRootPosition());
        XiHandle<XiResBinaryStreamImp> stream(new XiResBinaryStreamImp(root, errors_, 0, 0));
        reader = XiResource(new XiResourceImp(stream, XiResProperty(new XiResCompositePropertyImp()),
                                              variableContext_, errors_, this, readerOption_, 2, 1));
        if (stream->IsDamaged() || binaryFile_->IsDamaged())
            return 1;
    } else {
        const int32_t code = opener->GetCode();
        if (code == kXiErrDamaged) {
            opener->ForwardTo(errors_);
            return 1;
        }
        if (!allowScriptProject_) {
            if (code == kXiErrNotFound)
                return 2;
            opener->ForwardTo(errors_);
            return 1;
        }
        opener->Clear();
        binaryFile_.Reset();
        SplitPath(path, projectDirectory_, fileName_);
        EnterProjectDirectory();
        if (!lastEnterSucceeded_) {
            // The file's directory does not exist, so neither does the file.
            LeaveProjectDirectory();
            return 2;
        }
        XiString current;
        XinDirectoryGetCurrent(current);
        XiHandle<XiResCharStreamImp> file(
            new XiResProjectFileStreamImp(fileName_, includePath_, opener, XiHandle<XiResProjectImp>(this)));
        XiResStream parser(new XiResParseImp(file, opener, 0));
        reader = XiResource(new XiResourceImp(parser, XiProjectSchema(), variableContext_, errors_, this,
                                              readerOption_, 2, 1));
        LeaveProjectDirectory();
        projectDirectory_ = WithSeparator(current);

        const int32_t privateCode = opener->GetCode();
        if (privateCode == kXiErrNotFound)
            return 2;
        if (privateCode != 0) {
            opener->ForwardTo(errors_);
            return 1;
        }
        const int32_t code2 = errors_->GetCode();
        if (code2 == kXiErrNotFound)
            return 2;
        if (code2 != 0)
            return 1;
    }

    while (reader->Next()) {
        if (!HandleProjectProperty(*reader))
            reader->ReportUnknownProperty();
    }

    if (binaryFile_.IsSet() && !expectedVersion_.IsEmpty() && !SameText(version_, expectedVersion_)) {
        // The version error stands ahead of what the contents reported.
        XiHandle<XiErrorGroupImp> earlier(new XiErrorGroupImp(0));
        if (errors_->GetCode() != 0)
            errors_->ForwardTo(earlier);
        errors_->Clear();
        ReportMessage(kXiErrVersion, kXiMsgProjectVersion, path, version_, expectedVersion_);
        earlier->ForwardTo(errors_);
    }
    version_ = expectedVersion_;
    LoadBitmapTable();
    return 0;
}

bool XiResProjectImp::HandleProjectProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiPkVersion:
        version_ = reader.GetString();
        return true;
    case kXiPkScriptDefinition:
        scriptDefinition_ = reader.GetString();
        if (!LoadScriptDefinition(scriptDefinition_)) {
            ReportMessage(kXiErrContent, kXiMsgScriptDefinitionNotFound, scriptDefinition_);
            reader.SkipRest();
        }
        return true;
    case kXiPkIncludePath: {
        EnterProjectDirectory();
        includePath_ = reader.GetString();
        XiString current;
        XinDirectoryGetCurrent(current);
        XiStringArray entries(10);
        SplitEntries(includePath_, entries);
        for (int32_t i = 0; i < entries.GetCount(); ++i) {
            const XiString& entry = entries.At(i);
            int32_t start = 0;
            while (start < entry.GetLength() && (entry[start] == ' ' || entry[start] == '\t'))
                ++start;
            const XiString directory(entry.c_str() + start, entry.GetLength() - start);
            if (!XinDirectorySetCurrent(directory)) {
                XiString message;
                LookupMessage(message, kXiMsgInvalidDirectory, directory);
                reader.ReportError(message);
            }
            XinDirectorySetCurrent(current);
        }
        LeaveProjectDirectory();
        return true;
    }
    case kXiPkResource: {
        auto* entry = new XiResResourceEntry(reader, rootSchema_, 0, resolvePropertyIds_);
        if (SearchTable(entry->name) >= 0) {
            // Through a receiver that puts the position in front and passes
            // the error on to the project's receiver.
            XiError reference;
            reader.MakeErrorReference(reference);
            XiString message;
            LookupMessage(message, kXiMsgDuplicateResource, entry->name);
            reference->Report(kXiErrContent, message);
            delete entry;
        } else {
            resources_.Append(entry);
            resourceIndex_.Appended(resources_);
        }
        return true;
    }
    case kXiPkStringResource:
        resources_.Append(new XiResResourceEntry(reader, XiStringsSchema(), 1, 0));
        resourceIndex_.Appended(resources_);
        return true;
    case kXiPkResourceKey:
        resourceKey_ = reader.GetString();
        return true;
    case kXiPkApplicationName:
        applicationName_ = reader.GetString();
        return true;
    case kXiPkDescription:
        description_ = reader.GetString();
        return true;
    default:
        return false;
    }
}

// ---- directories ----

void XiResProjectImp::EnterProjectDirectory() {
    ++directoryDepth_;
    lastEnterSucceeded_ = true;
    if (projectDirectory_.IsEmpty())
        return;
    if (!directorySaved_) {
        XinDirectoryGetCurrent(savedDirectory_);
        directorySaved_ = true;
    }
    lastEnterSucceeded_ = XinDirectorySetCurrent(projectDirectory_);
}

void XiResProjectImp::LeaveProjectDirectory() {
    if (directoryDepth_ == 0)
        return;
    if (--directoryDepth_ == 0 && directorySaved_) {
        XinDirectorySetCurrent(savedDirectory_);
        directorySaved_ = false;
    }
}

bool XiResProjectImp::CheckDirectories(const XiString& text) {
    if (text.IsEmpty())
        return true;
    XiString current;
    XinDirectoryGetCurrent(current);
    XiStringArray entries(10);
    SplitEntries(text, entries);
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        if (!XinDirectorySetCurrent(entries.At(i)))
            return false;
        XinDirectorySetCurrent(current);
    }
    return true;
}

bool XiResProjectImp::SetIncludePath(const XiString& path) {
    const XiString normal = NormalizePath(path);
    if (SameText(normal, includePath_))
        return true;
    if (!CheckDirectories(normal))
        return false;
    includePath_ = normal;
    modified_ = 1;
    return true;
}

void XiResProjectImp::SetErrors(const XiError& errors) {
    errors_ = errors.IsSet() ? errors : XiError(new XiErrorImp());
    if (binaryFile_.IsSet() && binaryFile_->IsOpen())
        binaryFile_->SetErrors(errors_);
}

void XiResProjectImp::SetApplicationName(const XiString& text) {
    applicationName_ = text;
    modified_ = 1;
}

void XiResProjectImp::SetDescription(const XiString& text) {
    description_ = text;
    modified_ = 1;
}

bool XiResProjectImp::IsRemoteStorage() {
    return false;
}

// ---- process-wide ----

void XiResProjectImp::SetReaderOption(uint8_t flag) noexcept {
    gReaderOption = flag;
}

uint8_t XiResProjectImp::GetReaderOption() noexcept {
    return gReaderOption;
}

// ---- paths ----

XiString XiResProjectImp::NormalizePath(const XiString& text) {
    XiString out = text;
    for (int32_t i = 0; i < out.GetLength(); ++i) {
        if (out[i] == '\\') {
            out.MakeUnique();
            *out.At(i) = '/';
        }
    }
    return out;
}

XiString XiResProjectImp::CanonicalPath(const XiString& text) {
    const XiString normal = NormalizePath(text);
    const bool absolute = !normal.IsEmpty() && normal[0] == '/';
    XiStringArray parts(10);
    int32_t start = absolute ? 1 : 0;
    for (int32_t i = start; i <= normal.GetLength(); ++i) {
        if (i != normal.GetLength() && normal[i] != '/')
            continue;
        const XiString part(normal.c_str() + start, i - start);
        start = i + 1;
        if (part == ".")
            continue;
        if (part == "..") {
            if (parts.GetCount() == 0)
                return XiString();
            parts.RemoveAt(parts.GetCount() - 1);
            continue;
        }
        parts.Append(part);
    }
    XiString out = absolute ? XiString("/") : XiString();
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        if (i > 0)
            out.AppendChar('/');
        out.Append(parts.At(i));
    }
    return out;
}

void XiResProjectImp::SplitPath(const XiString& path, XiString& directory, XiString& fileName) {
    int32_t at = path.GetLength() - 1;
    while (at >= 0 && !IsSeparator(path[at]))
        --at;
    if (at < 0) {
        directory.Empty();
        fileName = path;
        return;
    }
    directory = XiString(path.c_str(), at + 1);
    fileName = XiString(path.c_str() + at + 1, path.GetLength() - at - 1);
}

XiString XiResProjectImp::JoinPath(const XiString& directory, const XiString& name) {
    if (directory.IsEmpty())
        return name;
    XiString out = directory;
    int32_t skip = 0;
    while (skip < name.GetLength() && IsSeparator(name[skip]))
        ++skip;
    if (!IsSeparator(out[out.GetLength() - 1]))
        out.AppendChar('/');
    out.AppendBytes(name.c_str() + skip, name.GetLength() - skip);
    return out;
}
