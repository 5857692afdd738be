#include "db/rules/impexp/export_item.h"

#include <cstring>

// --- Writer -------------------------------------------------------------------------

bool ExportWriter::Open(const char* path, bool tabbed) {
    file = std::fopen(path, "wb");
    separatorPending = false;
    textMode = !tabbed;
    return file != nullptr;
}

bool ExportWriter::Close() {
    if (!file)
        return true;
    const bool ok = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return ok && closed;
}

void ExportWriter::Put(char c) {
    if (c == '\n' && textMode)
        std::fputc('\r', file);
    std::fputc(c, file);
}

void ExportWriter::Put(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        Put(text[i]);
}

// --- Items --------------------------------------------------------------------------

void XiDbExportItemImp::GetView(XiHandle<XiDbViewImp>& out) {
    out.Reset();
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(GetParent())->GetView(out);
}

void XiDbExportItemImp::Write(ExportWriter&, const XiDbProgressBar&, int32_t*, int32_t) {}

bool XiDbExportItemImp::AddForwardRef(XiHandleBase* target, const XiString& name, XiTypeId kind) {
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        return static_cast<XiDbExportItemImp*>(GetParent())->AddForwardRef(target, name, kind);
    return false;
}

void XiDbExportItemImp::ItemCreated(const XiHandleBase& item) {
    if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(GetParent())->ItemCreated(item);
}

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

void XiDbExportItemImp::WriteValue(ExportWriter& writer, const XiString& text, int32_t tabbed) const {
    if (IsSeparated() && writer.separatorPending)
        writer.Put(tabbed ? '\t' : ',');
    writer.separatorPending = IsSeparated();
    if (IsQuoted())
        writer.Put('"');
    const int32_t length = text.GetLength();
    const int32_t width = GetWidth();
    const char* chars = text.c_str();
    if (width == 0 || length == width) {
        if (!IsQuoted()) {
            if (tabbed == 1 && length > 0 && chars[0] == '\n') {
                // A text that starts a new line: CR LF, then the rest.
                writer.Put('\r');
                writer.Put(chars, length);
            } else {
                writer.Put(chars, length);
            }
        } else {
            for (int32_t i = 0; i < length; ++i) {
                const char c = chars[i];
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
                case '\\':
                    tabbed == 1 ? writer.Put('\\') : writer.Put("\\\\", 2);
                    break;
                default:
                    writer.Put(c);
                }
            }
        }
    } else if (length > width) {
        writer.Put(chars, width);
    } else {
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
    return new XiDbExportTextImp(parent, XiString("\n"), false);
}

XiDbExportItemImp* XiDbExportTextImp::MakeDatabaseName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                       const XiResVariableContext&) {
    XiDbDatabase database;
    if (parent)
        parent->GetDatabase(database);
    auto* item = new XiDbExportTextImp(parent, database.IsSet() ? database->GetName() : XiString(), true);
    item->ReadLayout(reader);
    return item;
}

XiDbExportItemImp* XiDbExportTextImp::MakeViewName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                   const XiResVariableContext&) {
    XiHandle<XiDbViewImp> view;
    if (parent && parent->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        static_cast<XiDbExportItemImp*>(parent)->GetView(view);
    if (view.IsEmpty())
        return nullptr;
    auto* item = new XiDbExportTextImp(parent, view->GetName(), true);
    item->ReadLayout(reader);
    return item;
}
