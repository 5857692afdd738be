#pragma once

// Import items: the protocol through which an import run drives the tree of
// items over its source (begin, parse, parse again in a second pass, merge,
// link, describe, end), the registry that makes an item from a definition
// node, and the value reader, where the input format lives: separators,
// fixed widths, quotes, escapes, trimming and line ends.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "db/core/progress_bar.h"
#include "db/rules/impexp/import_export.h"
#include "db/rules/impexp/import_source.h"

// What a parse answers.
enum ImportParseStatus : int32_t {
    kImportGoOn = 0,
    kImportEnded = 1,    // the record ended before every reading item had a value
    kImportAtEnd = 2,    // the group was at its end before it read anything
    kImportRejected = 3, // the record is logged, not stored; the rest still runs
    kImportStop = 4,     // the import stops
};

enum XiDbImportItemKeyword : int32_t {
    kXiKwImportWidth = 2081,
    kXiKwImportQuoted = 2082,
};

enum XiDbImportItemMessage : int32_t {
    kXiMsgImportTextAfterQuote = 2012, // (item description)
    kXiMsgImportItem = 2060,
};

enum XiDbImportCode : int32_t {
    kXiCodeImportToken = 206,
};

class XiDbImportItemImp : public XiDbImportExportImp {
    XI_TYPE_KIND(XiDbImportItemImp, XiDbImportExportImp)

public:
    XiDbImportItemImp(XiDbImportExportImp* parent, const XiError& errors)
        : XiDbImportExportImp(parent), errors_(errors) {}

    virtual bool NeedsSecondPass() { return false; }
    // False for items that read nothing (expressions, checks).
    virtual bool ReadsInput() { return true; }
    // The next four are answered by the import root.
    virtual int32_t GetErrorCount();
    virtual int32_t GetErrorLimit();
    virtual bool IsFlagged() { return false; }
    virtual int32_t GetRunMode();
    virtual ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress);
    // The second pass; Parse here.
    virtual ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) {
        return Parse(source, progress);
    }
    virtual void MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) {
        (void)existing;
        (void)parsed;
    }
    virtual bool Link(XiDbImportSource& source) {
        (void)source;
        return true;
    }
    // Answered by the import root.
    virtual void CountError();
    // True once a stop was asked of the run (the root answers).
    virtual bool IsAbortRequested();
    // The text that names the item in messages.
    virtual XiString Describe();
    virtual bool AcceptValue() { return true; }
    virtual bool Begin() { return true; }
    virtual void End() {}
    // True when the item's record writes straight into its table; records
    // that keep their rows for correction answer false.
    virtual bool IsDirect() { return true; }
    // A field's error (message, the field's column index in the record's
    // row) kept by a record that does not stop for it; ignored here.
    virtual void ReportFieldError(const XiString& message, int32_t position) {
        (void)message;
        (void)position;
    }
    // Whether errors were kept rather than reported; groups ask their children.
    virtual bool HasErrors() { return false; }
    virtual void MarkValueRead() {}
    virtual void Missing() {}
    virtual void Prepare() {}

    // Width and quoting; false for anything else.
    bool ReadProperty(XiResourceImp& reader);
    // Cuts one value out of the source; false only when a report about text
    // after a closing quote was answered with stop.
    bool ReadText(XiDbImportSource& source, XiString& out);
    // Reports the code with message 610 (the source's line and file, the
    // detail) to the item's receiver; its answer (true: go on).
    bool ReportAt(XiDbImportSource& source, int32_t code, const XiString& detail);

    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    XiDbImportItemImp* GetImportParent() const noexcept;

protected:
    XiHandleBase actions_; // a record's action group
    XiError errors_;
    XiHandleBase spare_; // always empty

private:
    std::string readBuffer_; // ReadText's characters, kept for their room
};

using XiDbImportItem = XiHandle<XiDbImportItemImp>;

// Makes an import item from the reader standing on its node (reader, parent
// item, lookup context); null when it refuses.
using XiDbImportCreator = XiDbImportItemImp* (*)(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext& context);

// The import item registry: one entry per node kind, searched in
// registration order.
class XiDbMakeImportImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiDbMakeImportImp, XiMakeInfoImp)

public:
    XiDbMakeImportImp(XiResKeywordId code, XiDbImportCreator creator)
        : XiMakeInfoImp(code), creator_(creator) {}

    // Appends; a code registered twice keeps both, the first is used.
    static void Register(XiResKeywordId code, XiDbImportCreator creator);
    // The item of the reader's current node; false (out empty) when no kind
    // is registered for it or its creator refuses.
    static bool MakeItem(XiDbImportItem& out, XiResourceImp& reader, XiDbImportExportImp* parent,
                         const XiResVariableContext& context);
    static void RemoveAll();

private:
    XiDbImportCreator creator_;
};
