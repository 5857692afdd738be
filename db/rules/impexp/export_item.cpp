/*
 * Turns export values into bytes and gets them into the output file as a whole or not at all where
 * the folder allows it. An item's Write ends in WriteValue, which adds separator, quotes, escapes
 * and padding and passes the pieces to the writer's Put; Put collects them in a buffer that Flush
 * empties into the file. Open comes first and Close last, and only Close tells whether the output
 * succeeded, because write errors are merely remembered until then. Questions an item cannot
 * answer itself, such as its view or a forward reference, climb through the parents until one
 * overrides the method.
 */
#include "db/rules/impexp/export_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace {

// The characters a quoted value escapes, looked up once a character.
constexpr std::array<bool, 256> EscapedCharacters() {
    // Indexed by the unsigned value of a character: a plain char may be negative from 128 upwards
    // and would then point before the table.
    std::array<bool, 256> table{};
    for (unsigned char c : {'\t', '\n', '"', '\\'})
        table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kEscaped = EscapedCharacters();

} // namespace

// --- Writer -------------------------------------------------------------------------

bool ExportWriter::Open(const char* path, bool tabbed) {
    // Everything left by an earlier run is reset, the remembered failure included, so a writer can
    // be used again after Close.
    separatorPending = false;
    textMode = !tabbed;
    failed_ = false;
    used_ = 0;
    temporary_.clear();
    replaced_.clear();
    return OpenFile(path);
}

bool ExportWriter::OpenFile(const char* path) {
    // A file there that may not be written is refused, though its folder
    // would let it be replaced.
    const int existing = ::open(path, O_WRONLY | O_CLOEXEC);
    // Only a missing file lets the work go on; any other error, such as denied permission, refuses
    // the path. The open neither creates nor empties the file, so the old content is still whole.
    if (existing < 0 && errno != ENOENT)
        return false;
    replaced_ = path;
    if (existing >= 0) {
        struct stat info;
        if (::fstat(existing, &info) != 0 || !S_ISREG(info.st_mode)) {
            // A device or a pipe takes the bytes itself.
            file = ::fdopen(existing, "wb");
            if (!file)
                ::close(existing);
            return file != nullptr;
        }
        // Through a link, the file it leads to is replaced, as a write
        // into it would change it.
        if (char* real = ::realpath(path, nullptr)) {
            // Without this the move in Close would replace the link itself by a plain file and
            // leave the file it leads to unchanged.
            replaced_ = real;
            std::free(real);
        }
    }
    temporary_ = plat::BesideName(replaced_, ".export~");
    const int made = plat::CreateBeside(temporary_, replaced_);
    if (made < 0) {
        temporary_.clear();
        // Taken from errno at once, before ftruncate or another call can change it. Only a folder
        // that denies permission leads to writing in place; with a full disk, for example, the old
        // file is not emptied.
        const bool folderShut = errno == EACCES || errno == EPERM;
        if (existing >= 0 && folderShut && ::ftruncate(existing, 0) == 0 &&
            (file = ::fdopen(existing, "wb")) != nullptr)
            return true;
        if (existing >= 0)
            ::close(existing);
        return false;
    }
    if (existing >= 0)
        ::close(existing);
    // The stream takes over the descriptor, and fclose will close it. If no stream can be made,
    // the descriptor and the new file are both still ours to clear away.
    file = ::fdopen(made, "wb");
    if (file)
        return true;
    ::close(made);
    (void)::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
}

bool ExportWriter::Close() {
    // A second call does nothing and answers true, so the destructor can call Close whether or not
    // the owner has done so.
    if (!file)
        return true;
    Flush();
    const bool beside = !temporary_.empty();
    bool ok = !failed_ && std::ferror(file) == 0;
    // Synced before it takes the name, so that a power cut after the move
    // cannot leave an empty file where the old one was.
    if (beside)
        ok = ok && std::fflush(file) == 0 && plat::RawSync(::fileno(file));
    // Written with fclose first so that it runs even after an earlier failure; the other way
    // round, the stream would stay open.
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (!beside)
        return ok;
    // The move happens only if every byte was written, synced and closed. After any failure so far
    // the file beside is removed and the old one stays as it was.
    ok = ok && plat::ReplaceKeepingMode(temporary_.c_str(), replaced_.c_str());
    if (!ok)
        (void)::unlink(temporary_.c_str());
    // The new name is an entry in the folder, which needs a sync of its own to survive a power
    // cut.
    ok = ok && plat::RawSyncFolderOf(replaced_.c_str());
    temporary_.clear();
    return ok;
}

// A short write sets failed_, which stays set until the next Open, and the buffer is emptied all
// the same, so that callers can go on without checking and Close reports the loss.
void ExportWriter::Flush() {
    if (used_ > 0 && file &&
        std::fwrite(buffer_, 1, static_cast<size_t>(used_), file) != static_cast<size_t>(used_))
        failed_ = true;
    used_ = 0;
}

// Copies without widening line feeds and flushes only when more bytes have to go into a full
// buffer. From an empty buffer, 40000 bytes fill it with 32768, flush once and leave 7232 waiting.
void ExportWriter::PutRaw(const char* text, int32_t length) {
    assert(length >= 0 && (text || length == 0));
    while (length > 0) {
        if (used_ == kBufferSize)
            Flush();
        const int32_t chunk = std::min(length, kBufferSize - used_);
        std::memcpy(buffer_ + used_, text, static_cast<size_t>(chunk));
        used_ += chunk;
        text += chunk;
        length -= chunk;
    }
}

void ExportWriter::Put(const char* text, int32_t length) {
    assert(file);
    assert(length >= 0 && (text || length == 0));
    // Most values are short and fit: copied byte by byte, a line feed
    // widened on the way, without a search and a copy call per value.
    if (length <= kShortText && used_ + 2 * length <= kBufferSize) {
        char* out = buffer_ + used_;
        for (const char* end = text + length; text < end; ++text) {
            if (*text == '\n' && textMode)
                *out++ = '\r';
            *out++ = *text;
        }
        used_ = static_cast<int32_t>(out - buffer_);
        return;
    }
    if (!textMode)
        return PutRaw(text, length);
    const char* end = text + length;
    while (text < end) {
        // Text between line feeds goes out in one piece, and each line feed goes through the
        // single-character Put, which adds the CR.
        const char* line = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        if (!line)
            return PutRaw(text, static_cast<int32_t>(end - text));
        PutRaw(text, static_cast<int32_t>(line - text));
        Put('\n');
        text = line + 1;
    }
}

// --- Items --------------------------------------------------------------------------

void XiDbExportItemImp::GetView(XiHandle<XiDbViewImp>& out) {
    out.Reset();
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(GetParent())->GetView(out);
}

void XiDbExportItemImp::Write(ExportWriter&, const XiDbProgressBar&, int32_t*, int32_t) {}

// False has two meanings for the caller: the definition has put the reference on its waiting list,
// or there is no definition above and the target will never be filled.
bool XiDbExportItemImp::AddForwardRef(XiHandleBase* target, const XiString& name, XiTypeId kind) {
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        return static_cast<XiDbExportItemImp*>(GetParent())->AddForwardRef(target, name, kind);
    return false;
}

void XiDbExportItemImp::ItemCreated(const XiHandleBase& item) {
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(GetParent())->ItemCreated(item);
}

// False leaves the decision to the caller, which can try keywords of its own or report the
// property.
bool XiDbExportItemImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwExportWidth:
        SetWidth(reader.GetInteger());
        return true;
    case kXiKwExportQuoted:
        SetQuoted(reader.GetBoolean());
        return true;
    case kXiKwExportRightAligned:
        SetRightAligned(reader.GetBoolean());
        return true;
    default:
        return false;
    }
}

void XiDbExportItemImp::WriteValue(ExportWriter& writer, const char* chars, int32_t length,
                                   int32_t tabbed) const {
    // The separator is written before a value, not after it, so a line does not end in one. Values
    // a and b followed by a line end give a,b and the line end; being unseparated, the line end
    // clears the flag, and the next line starts without a comma.
    if (IsSeparated() && writer.separatorPending)
        writer.Put(tabbed ? '\t' : ',');
    writer.separatorPending = IsSeparated();
    if (IsQuoted())
        writer.Put('"');
    const int32_t width = GetWidth();
    // A width of 0 means that the value is not fitted.
    if (width == 0 || length == width) {
        if (!IsQuoted()) {
            // Tabbed output is opened without text mode, so the CR has to be added here, while
            // otherwise Put adds it. The flag must therefore agree with the one given to Open, or
            // a line would end in CR CR LF.
            if (tabbed == 1 && length > 0 && chars[0] == '\n') {
                // A text that starts a new line: CR LF, then the rest.
                writer.Put('\r');
                writer.Put(chars, length);
            } else {
                writer.Put(chars, length);
            }
        } else {
            // Runs without a character to escape go to the file whole.
            int32_t run = 0;
            for (int32_t i = 0; i < length; ++i) {
                const char c = chars[i];
                if (!kEscaped[static_cast<unsigned char>(c)])
                    continue;
                // Writes what lies between the last escaped character and this one, perhaps
                // nothing, and starts the next run behind it. The text a"b comes out as a""b when
                // tabbed is 1 and as a\"b otherwise.
                writer.Put(chars + run, i - run);
                run = i + 1;
                switch (c) {
                case '\t':
                    tabbed == 1 ? writer.Put(' ') : writer.Put("\\t", 2);
                    break;
                case '\n':
                    tabbed == 1 ? writer.Put('\n') : writer.Put("\\n", 2);
                    break;
                case '"':
                    tabbed == 1 ? writer.Put("\"\"", 2) : writer.Put("\\\"", 2);
                    break;
                default:
                    tabbed == 1 ? writer.Put('\\') : writer.Put("\\\\", 2);
                }
            }
            writer.Put(chars + run, length - run);
        }
    } else if (length > width) {
        // Too long a value loses its end, whatever the alignment: abcdefg in a width of 5 becomes
        // abcde.
        writer.Put(chars, width);
    } else {
        // Width 5 turns 42 into three spaces and 42 when right aligned, and into 42 and three
        // spaces when not.
        if (IsRightAligned())
            for (int32_t i = length; i < width; ++i)
                writer.Put(' ');
        writer.Put(chars, length);
        if (!IsRightAligned())
            for (int32_t i = length; i < width; ++i)
                writer.Put(' ');
    }
    if (IsQuoted())
        writer.Put('"');
}

// --- Text items ---------------------------------------------------------------------

XiDbExportTextImp::XiDbExportTextImp(XiDbImportExportImp* parent, const XiString& text, bool separated)
    : XiDbExportItemImp(parent), text_(text) {
    SetSeparated(separated);
}

void XiDbExportTextImp::Write(ExportWriter& writer, const XiDbProgressBar&, int32_t*, int32_t tabbed) {
    WriteValue(writer, text_, tabbed);
}

void XiDbExportTextImp::ReadLayout(XiResourceImp& reader) {
    // The creators call this on an item that nobody owns yet, so a count is held while the reader
    // works.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

XiDbExportItemImp* XiDbExportTextImp::MakeText(XiResourceImp& reader, XiDbImportExportImp* parent,
                                               const XiResVariableContext&) {
    return new XiDbExportTextImp(parent, reader.GetString(), false);
}

XiDbExportItemImp* XiDbExportTextImp::MakeLineEnd(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                  const XiResVariableContext&) {
    XiDbPassOver(reader);
    // A single line feed is enough for both formats, as it reaches the file as CR LF either way.
    // It is unseparated, so no comma or tab comes before it or at the start of the next line.
    return new XiDbExportTextImp(parent, XiString("\n"), false);
}

XiDbExportItemImp* XiDbExportTextImp::MakeDatabaseName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                       const XiResVariableContext&) {
    XiDbDatabase database;
    if (parent)
        parent->GetDatabase(database);
    // The name is fixed when the definition is read, and is empty without a parent or a database.
    // It is separated like a field value, unlike the plain text and the line end.
    auto* item = new XiDbExportTextImp(parent, database.IsSet() ? database->GetName() : XiString(), true);
    item->ReadLayout(reader);
    return item;
}

XiDbExportItemImp* XiDbExportTextImp::MakeViewName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                   const XiResVariableContext&) {
    XiHandle<XiDbViewImp> view;
    if (parent && parent->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(parent)->GetView(view);
    // Only a view already known to the parent counts, so the view has to stand before this node.
    // Without one no item is made, and the node's layout is left unread.
    if (view.IsEmpty())
        return nullptr;
    auto* item = new XiDbExportTextImp(parent, view->GetName(), true);
    item->ReadLayout(reader);
    return item;
}
