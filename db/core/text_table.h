#pragma once

#include <istream>
#include <ostream>

#include "db/core/memory_table.h"

enum : int32_t {
    kXiKwTextTableFile = 2045, // the file name
    kXiTableTypeText = 2069,
};

// A memory table bound to a comma-separated text file without header: the
// first use loads every record, changes are made in memory and mark the
// table changed, and closing a changed table writes it back (to a new file
// that then replaces the old one, so a failed write loses nothing). Text and
// date fields are written between double quotes, without escapes: values
// must not hold commas, double quotes or line ends. An existing file that
// cannot be read is never deleted.
class XiDbTextTableImp : public XiDbMemoryTableImp {
    XI_TYPE_KIND(XiDbTextTableImp, XiDbMemoryTableImp)

public:
    XiDbTextTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                     const XiHandle<XiExprContextImp>& context);
    // A table of that name without database over the file.
    XiDbTextTableImp(const XiString& name, const XiString& fileName);
    // An empty copy of the table's definition (no records), without file
    // name, unloaded and unchanged.
    explicit XiDbTextTableImp(const XiDbTableImp& source);
    // The destructor does not write the file.
    ~XiDbTextTableImp() override = default;

    bool IsOpen() const override { return loaded_ != 0; }
    bool IsCaseSensitive() const override { return true; }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    int32_t GetRecordCount() override;
    // Deletes the file and starts an empty loaded table.
    bool CreateStorage() override;
    // Loads the file once; a missing file starts an empty table.
    [[nodiscard]] bool Open() override;
    // Writes a changed table, then empties the memory.
    [[nodiscard]] bool Close() override;
    bool DeleteAll() override;
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    bool DeletePhysical(const XiDbRowImp& row) override;

    bool ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& context);
    // True when the stream ended at the end of the file.
    bool ReadFile(std::istream& in);
    [[nodiscard]] bool WriteFile(std::ostream& out);
    bool IsChangedSinceLoad() const noexcept { return changed_ != 0; }
    const XiString& GetFileName() const noexcept { return fileName_; }

    static void Register(int32_t typeCode);

private:
    uint8_t changed_ = 0; // a record changed since the file was read or written
    uint8_t loaded_ = 0;  // the records are in memory
    XiString fileName_;
};

void MakeTextTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader, const XiDbDatabase& database,
                   const XiHandle<XiDbContextImp>& context);
