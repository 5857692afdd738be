#pragma once

// The item tree of import and export definitions: every item knows its
// parent and asks it for what it does not hold itself (the roots hold the
// database, checker and run context; records hold their row group), and
// carries the layout of one value in a text file. Export items are made
// from definition nodes through the export item registry.

#include <cstdint>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "script/model/action_factory.h"
#include "script/model/variable_context.h"

// Reports the message (id and arguments) at the reader's current node.
template <class... A> void XiDbReportAt(XiResourceImp& reader, int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    reader.ReportError(text);
}

// Passes over the contents of the reader's current node when it is a
// composite, without a report (a node whose contents mean nothing here).
void XiDbPassOver(XiResourceImp& reader);

class XiDbImportExportImp : public XiImp {
    XI_TYPE_KIND(XiDbImportExportImp, XiImp)

public:
    explicit XiDbImportExportImp(XiDbImportExportImp* parent) noexcept : parent_(parent) {}
    ~XiDbImportExportImp() override = default;

    virtual bool Check(int32_t code);
    virtual void GetChecker(XiHandleBase& out);
    virtual void GetDatabase(XiDbDatabase& out);
    virtual void GetTable(XiDbTable& out);
    // Empty without parent.
    virtual void GetRowGroup(XiDbRowGroup& out);
    virtual void GetContext(XiResVariableContext& out);
    virtual void GetName(XiString& out);
    virtual bool GetOption() { return true; }
    virtual bool GetFlag() { return false; }
    // False without parent.
    virtual bool EscapesDisabled();
    virtual void Notify(int32_t, int32_t) {}
    virtual void SetFlag(int32_t) {}

    // A column of the nearest enclosing row group that has one of the name,
    // else a variable of the context or of its enclosing contexts.
    bool ResolveName(const XiString& name, XiDbRowGroup& rowGroup, XiDbColumn& column, XiValue& value);

    XiDbImportExportImp* GetParent() const noexcept { return parent_; }
    int32_t GetWidth() const noexcept { return width_; }
    bool IsSeparated() const noexcept { return separated_ != 0; }
    bool IsQuoted() const noexcept { return quoted_ != 0; }
    // A width makes the value fixed-width: it is no longer separated.
    void SetWidth(int32_t width) noexcept { width_ = width, separated_ = 0; }
    void SetSeparated(bool flag) noexcept { separated_ = flag ? 1 : 0; }
    void SetQuoted(bool flag) noexcept { quoted_ = flag ? 1 : 0; }

private:
    XiDbImportExportImp* parent_; // owns this item through its child list; not counted
    int32_t width_ = 0;           // 0: the value has its own length
    uint8_t separated_ = 1;
    uint8_t quoted_ = 0;
};

class XiDbExportItemImp;

// Makes an export item from the reader standing on its node (reader, parent
// item, run context); null when it refuses.
using XiDbExportCreator = XiDbExportItemImp* (*)(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext& context);

// The export item registry: one entry per node kind.
class XiDbMakeExportImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiDbMakeExportImp, XiMakeInfoImp)

public:
    XiDbMakeExportImp(XiResKeywordId code, XiDbExportCreator creator)
        : XiMakeInfoImp(code), creator_(creator) {}

    static void Register(XiResKeywordId code, XiDbExportCreator creator);
    // The item of the reader's current node; false (out untouched) when no
    // kind is registered for it, false too when its creator refuses.
    static bool MakeItem(XiHandle<XiDbExportItemImp>& out, XiResourceImp& reader, XiDbImportExportImp* parent,
                         const XiResVariableContext& context);
    static void RemoveAll();

private:
    XiDbExportCreator creator_;
};
