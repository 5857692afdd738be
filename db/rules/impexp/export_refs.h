#pragma once

// Export items that refer to something else of the run: the keys of the
// records linked to the current row through a set, the row count of a
// record or a view, and a check through the run's checker.

#include <cstdint>

#include "db/core/set.h"
#include "db/rules/impexp/export_groups.h"

enum XiDbExportRefKeyword : int32_t {
    kXiKwExportLinksSet = 2064,
    kXiKwExportCountView = 2033,
    kXiKwExportCountRecord = 2099,
};

enum XiDbExportRefMessage : int32_t {
    kXiMsgExportLinksNoSet = 2009,
};

// What an export's checker offers: a check of a record of a table under a
// code; 2 means the record fails.
class XiDbExportCheckerImp : public XiImp {
    XI_TYPE_OWN(XiDbExportCheckerImp)

public:
    static constexpr int32_t kFailed = 2;
    virtual int32_t CheckRecord(int32_t code, XiDbTableImp* table, const XiDbRowImp* row) = 0;

protected:
    XiDbExportCheckerImp() = default;
};

// The first key part of every record that the set links to the current row
// of the enclosing record, one value each.
class XiDbExportLinksImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportLinksImp, XiDbExportItemImp)

public:
    XiDbExportLinksImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    bool HasSet() const noexcept { return set_.IsSet(); }

    static XiDbExportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    XiHandle<XiDbSetImp> set_;
};

// The number of rows of a record (named, possibly defined later), of an own
// view, else of the parent.
class XiDbExportRecordCountImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportRecordCountImp, XiDbExportItemImp)

public:
    XiDbExportRecordCountImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                             const XiResVariableContext& context);

    // The own view, else the parent's.
    void GetView(XiHandle<XiDbViewImp>& out) override;
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    bool HasRecord() const noexcept { return record_.IsSet(); }

    static XiDbExportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    XiHandle<XiDbViewImp> view_;
    XiHandle<XiDbExportRecordImp> record_; // filled at once or when the record is made
};

// A check of the current row through the run's checker; writes nothing.
class XiDbExportCheckImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportCheckImp, XiDbExportItemImp)

public:
    XiDbExportCheckImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    // True without a checker; else whether the checker did not fail it.
    bool Check(int32_t code) override;

private:
    int32_t code_;
};

// The view of the definition (or table) of the name, resolved in the
// context; empty when there is none.
XiHandle<XiDbViewImp> XiDbExportViewOf(const XiString& name, const XiResVariableContext& context,
                                       XiDbDatabaseImp* database);
