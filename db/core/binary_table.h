#pragma once

#include <cstdint>
#include <fstream>

#include "core/defs/resource_reader.h"
#include "db/core/table.h"
#include "script/model/action_expression.h"

class XiDbDatabaseImp;
class XiExprContextImp;

// Keywords of a binary-table definition beyond the table base's.
enum XiDbBinaryTableKeyword : int32_t {
    kXiKwBinaryFileName = 2045, // expression giving the file's path
    kXiKwBinaryFlag = 2046,     // kept and copied, read by no operation
    kXiKwBinaryNumber = 2047,   // kept and copied, read by no operation
    kXiKwBinaryReadOnly = 2074, // the file is opened for reading only
};

// A table bound to a file whose name an expression gives, evaluated in the
// context the table was defined in each time it is opened. It opens and
// closes that file but holds no records: it delivers no range, counts no
// record and refuses every change (211/2048).
//
// States: closed (as made) and open; Open moves to open, or clears the
// stream's error state when already open; Close moves back to closed.
class XiDbBinaryTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbBinaryTableImp, XiDbTableImp)

public:
    // Read from a definition node; read-only unless 2074 says otherwise.
    XiDbBinaryTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                       const XiHandle<XiExprContextImp>& context);
    // A table of that name without database, file name or expression.
    XiDbBinaryTableImp(const XiString& name, bool readOnly);
    // The table base's copy with the number and both flags; closed, no file
    // name, expression or context.
    explicit XiDbBinaryTableImp(const XiDbBinaryTableImp& source);
    ~XiDbBinaryTableImp() override = default;

    bool IsOpen() const override { return open_ != 0; }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    int32_t GetRecordCount() override { return 0; }
    [[nodiscard]] bool CreateStorage() override { return false; }
    // Evaluates the file name, then opens the file (shared, text mode).
    [[nodiscard]] bool Open() override;
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool DeleteAll() override { return false; }
    bool FindRecord(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return false;
    }
    bool FindRecordAlt(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return false;
    }
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

    // One property of a definition; false for one it does not know.
    bool ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& context);

    bool IsReadOnly() const noexcept { return readOnly_ != 0; }
    int32_t GetNumber() const noexcept { return number_; }
    bool GetFlag() const noexcept { return flag_ != 0; }
    // The path the last Open evaluated.
    const XiString& GetFileName() const noexcept { return fileName_; }
    std::fstream& Stream() noexcept { return stream_; }

private:
    bool RefuseChange();

    int32_t number_ = 0;   // keyword 2047
    uint8_t flag_ = 0;     // keyword 2046
    uint8_t readOnly_ = 1; // keyword 2074
    std::fstream stream_;
    uint8_t open_ = 0;
    XiString fileName_;                  // the last value of the expression
    ActionExpression fileExpression_;    // keyword 2045
    XiHandle<XiExprContextImp> context_; // where the expression is bound and evaluated
};
