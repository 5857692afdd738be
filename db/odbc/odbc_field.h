#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/values/value.h"
#include "db/odbc/driver_manager.h"
#include "db/odbc/sql_table.h"

class XiDbODBCDatabaseImp;

// One binding of a field: a statement's result column and the buffer it
// writes into.
struct XiDbODBCFieldBinding {
    SQLHSTMT statement;
    int32_t column;
    int32_t bufferIndex;
    SQLLEN indicator; // SQL_NULL_DATA until the driver writes it
};

// One result column read into a script value: the value type it delivers,
// the C type the driver hands over, and the buffers the driver writes into.
// Bindings of different statements at the same index share a buffer.
class XiDbODBCField : public XiDbAbstractSqlField {
public:
    XiDbODBCField(const XiHandle<XiValueTypeImp>& type, const XiDbODBCDatabaseImp* database, int32_t column);
    ~XiDbODBCField() override;

    XiDbODBCField(const XiDbODBCField&) = delete;
    XiDbODBCField& operator=(const XiDbODBCField&) = delete;

    // Binds a buffer to the statement's column; true without binding for a
    // field read with SQLGetData.
    bool Bind(SQLHSTMT statement, int32_t column);
    void Unbind(SQLHSTMT statement);
    // Moves the fetched column into the value; false when a text was longer
    // than its buffer or a read of long data failed.
    bool ReadValue(SQLHSTMT statement, int32_t column, const XiHandle<XiValueImp>& value);

    // The buffer bound to the statement's column and its length indicator,
    // for a reader that moves row after row; null when nothing is bound.
    const uint8_t* GetBoundBuffer(SQLHSTMT statement, int32_t column, const SQLLEN*& indicator);

    int32_t GetBufferSize() const noexcept { return bufferSize_; }
    int16_t GetCType() const noexcept { return cType_; }
    int32_t GetColumnNumber() const noexcept { return columnNumber_; }

private:
    XiDbODBCFieldBinding* FindBinding(SQLHSTMT statement, int32_t column);
    bool ReadBinary(SQLHSTMT statement, int32_t column, XiDbODBCFieldBinding* binding, const uint8_t* buffer,
                    const XiHandle<XiValueImp>& value);
    bool ReadDateTime(const char* text, const XiHandle<XiValueImp>& value);
    bool TrimsBlanks() const noexcept;
    static bool SetTrimmedText(const char* text, const XiHandle<XiValueImp>& value);

    const XiDbODBCDatabaseImp* database_; // not counted
    int32_t bufferSize_ = 0;              // 0: not bound
    int16_t cType_ = 0;
    std::vector<uint8_t*> buffers_; // owned
    int32_t columnNumber_;
    // Owned. With buffers (bufferSize_ > 0, fixed at construction) every
    // binding's bufferIndex names one of buffers_: Bind makes it first.
    std::vector<XiDbODBCFieldBinding*> bindings_;
};

// A list of fields, deleting them with itself.
class XiDbODBCFieldList {
public:
    XiDbODBCFieldList() = default;
    ~XiDbODBCFieldList() { Clear(); }
    XiDbODBCFieldList(const XiDbODBCFieldList&) = delete;
    XiDbODBCFieldList& operator=(const XiDbODBCFieldList&) = delete;

    void Append(XiDbODBCField* field) { fields_.push_back(field); }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(fields_.size()); }
    // REQUIRES: 0 <= i < GetCount().
    XiDbODBCField* At(int32_t i) const noexcept {
        assert(i >= 0 && i < GetCount());
        return fields_[static_cast<size_t>(i)];
    }
    void Clear() {
        for (XiDbODBCField* field : fields_)
            delete field;
        fields_.clear();
    }

private:
    std::vector<XiDbODBCField*> fields_;
};
