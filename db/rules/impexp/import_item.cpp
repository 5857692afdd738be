#include "db/rules/impexp/import_item.h"

#include <string>

#include "core/message_ids.h"
#include "core/message_text.h"

XiDbImportItemImp* XiDbImportItemImp::GetImportParent() const noexcept {
    XiDbImportExportImp* parent = GetParent();
    return parent && parent->IsKindOf(XiDbImportItemImp::StaticTypeId())
               ? static_cast<XiDbImportItemImp*>(parent)
               : nullptr;
}

int32_t XiDbImportItemImp::GetErrorCount() {
    XiDbImportItemImp* parent = GetImportParent();
    return parent ? parent->GetErrorCount() : 0;
}

int32_t XiDbImportItemImp::GetErrorLimit() {
    XiDbImportItemImp* parent = GetImportParent();
    return parent ? parent->GetErrorLimit() : 0;
}

int32_t XiDbImportItemImp::GetRunMode() {
    XiDbImportItemImp* parent = GetImportParent();
    return parent ? parent->GetRunMode() : 0;
}

void XiDbImportItemImp::CountError() {
    if (XiDbImportItemImp* parent = GetImportParent())
        parent->CountError();
}

bool XiDbImportItemImp::IsAbortRequested() {
    XiDbImportItemImp* parent = GetImportParent();
    return parent && parent->IsAbortRequested();
}

ImportParseStatus XiDbImportItemImp::Parse(XiDbImportSource&, const XiDbProgressBar&) {
    return kImportGoOn;
}

XiString XiDbImportItemImp::Describe() {
    XiString text;
    LookupString(text, kXiMsgImportItem);
    return text;
}

bool XiDbImportItemImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportWidth:
        SetWidth(reader.GetInteger());
        return true;
    case kXiKwImportQuoted:
        SetQuoted(reader.GetBoolean());
        return true;
    default:
        return false;
    }
}

bool XiDbImportItemImp::ReportAt(XiDbImportSource& source, int32_t code, const XiString& detail) {
    if (errors_.IsEmpty())
        return true;
    XiString text;
    LookupString(text, kXiMsgErrorInLine, source.GetLine(), source.GetFileName(), detail);
    return errors_->Report(code, text);
}

namespace {

// Where the reading of one text value stands.
struct TextScan {
    int32_t stored = 0, escaped = 0, skipped = 0; // characters kept, escapes, characters dropped
    bool inQuotes = false;                        // the value opened with a quote
    bool storing = true;                          // false after the closing quote
    bool keepSpaces = false;                      // the value began with a quote character
    bool byWidth = false;                         // the item's width ended the value
    int last = -1;                                // the last character read, -1 for none
};

// The blanks and the opening quote before a quoted value.
void SkipToQuotedValue(XiDbImportSource& source, TextScan& scan) {
    int c = source.Get();
    for (; c == ' '; c = source.Get())
        ++scan.skipped;
    if (c == '"') {
        scan.inQuotes = true;
        ++scan.skipped;
    } else if (c >= 0) {
        source.Unget();
    }
}

// Reads the value's characters into text up to the line end (left in the
// source), the separating comma, or the width.
void ScanCharacters(XiDbImportSource& source, std::string& text, int32_t width, bool separated, bool quoted,
                    bool escapes, TextScan& scan) {
    bool first = true;
    for (;;) {
        const int c = source.Get();
        if (c < 0)
            break;
        if (c == '\n') {
            source.Unget();
            break;
        }
        scan.last = c;
        int ch = c;
        bool ordinary = true;
        bool stop = false;
        if (c == '"') {
            if (first)
                scan.keepSpaces = true;
            if (quoted && scan.inQuotes) {
                // The closing quote: it and the rest of the value are dropped.
                scan.storing = false;
                ordinary = false;
                ++scan.skipped;
            }
        } else if (c == ',') {
            if (!(scan.inQuotes && scan.storing) && separated) {
                ordinary = false;
                stop = true;
            }
        } else if (c == '\\' && escapes) {
            ++scan.escaped;
            const int next = source.Get();
            if (next < 0) {
                ordinary = false;
                stop = true;
            } else if (next == '\n') {
                source.Unget();
                ordinary = false;
                stop = true;
            } else {
                ch = next == 'n' ? '\n' : next == 't' ? '\t' : next;
            }
        }
        first = false;
        if (ordinary) {
            if (scan.storing) {
                text.push_back(static_cast<char>(ch));
                ++scan.stored;
            } else {
                ++scan.skipped;
            }
        }
        if (stop)
            break;
        if (width > 0 && scan.stored + scan.escaped + scan.skipped == width) {
            scan.byWidth = true;
            break;
        }
    }
}

// Sets out to the text, without its outer blanks unless they are kept.
void AssignValueText(XiString& out, const std::string& text, bool keepSpaces) {
    size_t begin = 0, end = text.size();
    if (!keepSpaces) {
        while (end > begin && text[end - 1] == ' ')
            --end;
        while (begin < end && text[begin] == ' ')
            ++begin;
    }
    // Into out's own body where nothing else holds it, as the new text.
    out.Truncate(0);
    out.AppendBytes(text.data() + begin, static_cast<int32_t>(end - begin));
}

} // namespace

bool XiDbImportItemImp::ReadText(XiDbImportSource& source, XiString& out) {
    const int32_t width = GetWidth();
    const bool separated = IsSeparated();
    const bool quoted = IsQuoted();
    const bool escapes = !EscapesDisabled();
    // The characters go into the item's own buffer, whose room serves the
    // next value again.
    std::string& text = readBuffer_;
    text.clear();
    TextScan scan;

    // One line end left before the value belongs to no value.
    if (source.Peek() == '\n')
        (void)source.GetCountingLines();
    if (quoted)
        SkipToQuotedValue(source, scan);
    ScanCharacters(source, text, width, separated, quoted, escapes, scan);

    if (scan.byWidth && scan.inQuotes && separated && scan.last == '"') {
        // The width ended at the closing quote: only blanks may follow
        // before the comma.
        int c = source.Get();
        for (; c == ' '; c = source.Get()) {
        }
        if (c == '\n') {
            source.Unget();
        } else if (c >= 0 && c != ',') {
            XiString detail;
            LookupString(detail, kXiMsgImportTextAfterQuote, Describe());
            if (!ReportAt(source, kXiCodeImportToken, detail))
                return false;
            source.Unget();
        }
    }
    AssignValueText(out, text, scan.keepSpaces);
    return true;
}

// --- Registry ---------------------------------------------------------------------------

namespace {

XiHandleArray& ImportKinds() {
    static XiHandleArray entries(10);
    return entries;
}

} // namespace

void XiDbMakeImportImp::Register(XiResKeywordId code, XiDbImportCreator creator) {
    ImportKinds().Append(XiMake<XiDbMakeImportImp>(code, creator));
}

bool XiDbMakeImportImp::MakeItem(XiDbImportItem& out, XiResourceImp& reader, XiDbImportExportImp* parent,
                                 const XiResVariableContext& context) {
    out.Reset();
    const XiResKeywordId id = reader.GetKeywordId();
    for (int32_t i = 0; i < ImportKinds().GetCount(); ++i) {
        const auto* entry = ImportKinds().AtAs<XiDbMakeImportImp>(i);
        if (entry->GetTypeCode() != id)
            continue;
        out = XiDbImportItem(entry->creator_(reader, parent, context));
        return out.IsSet();
    }
    return false;
}

void XiDbMakeImportImp::RemoveAll() {
    ImportKinds().RemoveAll();
}
