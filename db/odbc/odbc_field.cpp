// Result columns of ODBC statements, bound to buffers and moved into values.

#include "db/odbc/odbc_field.h"

#include <cassert>
#include <cstring>
#include <string>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/values/value_type.h"
#include "db/odbc/odbc_database.h"

namespace {

// Picks the C type and buffer size for a result column from its value type and the database's
// dialect, and turns what the driver writes there into a script value. The constructor fixes both
// once; Bind records a statement's column and hands the driver a buffer; after a fetch, ReadValue
// looks the record up again and converts by the value's type, through ReadDateTime for dates and
// ReadBinary for binary data, which may call the driver again. Unbind drops only the records and
// tells the driver nothing, so the buffers must outlive the last fetch into them.
constexpr int32_t kLongBinaryBuffer = 1024;
constexpr int32_t kLongTextBuffer = 32767;

// The C type and buffer size of a value type on the database's dialect.
void ChooseBuffer(const XiValueTypeImp* type, const XiDbODBCDatabaseImp* database, int16_t& cType,
                  int32_t& size) {
    // Size 0 means that no buffer is made: the constructor allocates none and Bind leaves the
    // driver alone. A missing type ends here.
    cType = 0;
    size = 0;
    if (!type)
        return;
    const int32_t dialect = database ? database->GetDialect() : 0;
    XiString format;
    switch (type->GetTypeCode()) {
    case kXiTypeString:
        cType = SQL_C_CHAR;
        size = type->GetLength() + 1;
        return;
    case kXiTypeVarString:
        cType = SQL_C_CHAR;
        // Lengths below 2 count as no usable limit and get the long buffer: length 1 gives 2 < 3,
        // so 32767, while length 2 gives a buffer of 3 bytes with the terminator.
        size = type->GetLength() + 1 < 3 ? kLongTextBuffer : type->GetLength() + 1;
        return;
    case kXiTypeShortInt:
        cType = SQL_C_SHORT;
        size = 2;
        return;
    case kXiTypeLongInt:
        // A type with a non-empty format arrives as text as long as the format; ReadValue later
        // tells the two cases apart by cType_.
        if (type->GetFormat(format) && !format.IsEmpty()) {
            cType = SQL_C_CHAR;
            size = format.GetLength() + 1;
        } else {
            cType = SQL_C_LONG;
            size = 4;
        }
        return;
    case kXiTypeFloat:
        cType = SQL_C_FLOAT;
        size = 4;
        return;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        cType = SQL_C_DOUBLE;
        size = 8;
        return;
    case kXiTypeBoolean:
        cType = SQL_C_CHAR;
        size = 2;
        return;
    case kXiTypeDateTime:
        cType = SQL_C_CHAR;
        // Character sizes include the terminating zero, so 20 bytes leave room for 19 characters.
        size = dialect == kXiDialectOracle ? 20 : 28;
        return;
    case kXiTypeDate:
    case kXiTypeTime: {
        cType = SQL_C_CHAR;
        const bool wide = dialect == kXiDialectAccess || dialect == kXiDialectSqlServer;
        size = wide ? 28 : dialect == kXiDialectOracle ? 20 : (type->GetTypeCode() == kXiTypeDate ? 15 : 18);
        return;
    }
    case kXiTypeBinary:
        cType = SQL_C_BINARY;
        // A bound binary column longer than its buffer is read again in ReadBinary, which works
        // only where the driver allows SQLGetData on bound columns. Elsewhere the size stays 0 and
        // the whole value is read unbound.
        size = database && database->CanGetDataOnBoundColumns() ? kLongBinaryBuffer : 0;
        return;
    default:
        return;
    }
}

// The driver's date text made to fit the pattern's fraction: a pattern that
// ends in ".SSS" takes 0 to 6 fraction digits, rounded to three.
std::string FitFraction(const char* text, const XiString& pattern) {
    std::string out(text);
    const char* fraction = std::strstr(pattern.c_str(), ".SSS");
    if (!fraction)
        return out;
    const size_t dot = out.find('.');
    if (dot == std::string::npos) {
        // No fraction: the pattern's own is dropped below by the caller.
        return out + ".000";
    }
    size_t end = dot + 1;
    while (end < out.size() && out[end] >= '0' && out[end] <= '9')
        ++end;
    // Fractions are padded or cut to the three digits of the pattern: "10:20:30.5" becomes
    // "10:20:30.500" and "10:20:30.123987" becomes "10:20:30.123". With more than six digits the
    // empty result makes ReadDateTime store null.
    const size_t digits = end - dot - 1;
    if (digits > 6)
        return std::string(); // not a fraction the driver gives
    std::string part = out.substr(dot + 1, digits);
    while (part.size() < 3)
        part += '0';
    part.resize(3); // the drivers' micro- and nanoseconds beyond the millisecond
    return out.substr(0, dot + 1) + part + out.substr(end);
}

} // namespace

XiDbODBCField::XiDbODBCField(const XiHandle<XiValueTypeImp>& type, const XiDbODBCDatabaseImp* database,
                             int32_t column)
    : database_(database), columnNumber_(column) {
    ChooseBuffer(type.Get(), database, cType_, bufferSize_);
    if (bufferSize_ > 0)
        buffers_.push_back(new uint8_t[static_cast<size_t>(bufferSize_)]());
}

XiDbODBCField::~XiDbODBCField() {
    // The driver is not told that these buffers go, so no statement may fetch into them
    // afterwards.
    for (uint8_t* buffer : buffers_)
        delete[] buffer;
    for (XiDbODBCFieldBinding* binding : bindings_)
        delete binding;
}

XiDbODBCFieldBinding* XiDbODBCField::FindBinding(SQLHSTMT statement, int32_t column) {
    for (XiDbODBCFieldBinding* binding : bindings_)
        if (binding->statement == statement && binding->column == column)
            return binding;
    return nullptr;
}

const uint8_t* XiDbODBCField::GetBoundBuffer(SQLHSTMT statement, int32_t column, const SQLLEN*& indicator) {
    XiDbODBCFieldBinding* binding = FindBinding(statement, column);
    // The indicator is cleared first, so that a caller gets null for both when there is no binding
    // or the field has no buffer.
    indicator = nullptr;
    if (!binding || bufferSize_ <= 0)
        return nullptr;
    indicator = &binding->indicator;
    assert(static_cast<size_t>(binding->bufferIndex) < buffers_.size());
    return buffers_[static_cast<size_t>(binding->bufferIndex)];
}

bool XiDbODBCField::Bind(SQLHSTMT statement, int32_t column) {
    XiDbODBCFieldBinding* binding = FindBinding(statement, column);
    if (!binding) {
        // The index counts the bindings this statement already has here: its first column uses
        // buffer 0, a second one buffer 1. Another statement starts at 0 again and overwrites the
        // same buffer, so a row must be read before the other statement fetches.
        int32_t index = 0;
        for (const XiDbODBCFieldBinding* other : bindings_)
            if (other->statement == statement)
                ++index;
        // Each binding is its own heap object because the driver keeps the address of its
        // indicator; held by value in the vector, it would move when the vector grows.
        binding = new XiDbODBCFieldBinding{statement, column, index, SQL_NULL_DATA};
        bindings_.push_back(binding);
    }
    // The record is kept even without a buffer, since ReadValue takes a missing record for null
    // and would never reach ReadBinary.
    if (bufferSize_ <= 0)
        return true;
    while (static_cast<int32_t>(buffers_.size()) <= binding->bufferIndex)
        buffers_.push_back(new uint8_t[static_cast<size_t>(bufferSize_)]());
    return XiDbODBCDriverManager::Api().BindCol(statement, static_cast<SQLUSMALLINT>(column), cType_,
                                                buffers_[static_cast<size_t>(binding->bufferIndex)],
                                                bufferSize_, &binding->indicator) == SQL_SUCCESS;
}

void XiDbODBCField::Unbind(SQLHSTMT statement) {
    // After an erase the next binding has moved to index i, so i advances only when nothing was
    // removed.
    for (size_t i = 0; i < bindings_.size();) {
        if (bindings_[i]->statement == statement) {
            delete bindings_[i];
            bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool XiDbODBCField::ReadDateTime(const char* text, const XiHandle<XiValueImp>& value) {
    const int32_t code = value->GetTypeCode();
    const XiString pattern = database_ ? database_->GetDateLiteralFormat(code, 0) : XiString();
    std::string fitted = FitFraction(text, pattern);
    auto dateTime = XiMake<XiDateTimeImp>();
    // Text that does not fit the pattern becomes null and still counts as read, so one odd date
    // does not fail the row.
    if (fitted.empty() || !dateTime->Parse(fitted.c_str(), pattern.c_str())) {
        value->SetNull(true);
        return true;
    }
    if (code == kXiTypeTime && database_ && database_->GetDialect() == kXiDialectSqlServer)
        dateTime->SetDateNull(true);
    XiValue(value).AssignValue(XiValue(dateTime));
    return true;
}

bool XiDbODBCField::ReadValue(SQLHSTMT statement, int32_t column, const XiHandle<XiValueImp>& value) {
    XiDbODBCFieldBinding* binding = FindBinding(statement, column);
    const uint8_t* buffer = nullptr;
    if (binding && bufferSize_ > 0) {
        assert(static_cast<size_t>(binding->bufferIndex) < buffers_.size());
        buffer = buffers_[static_cast<size_t>(binding->bufferIndex)];
    }
    // The indicator counts only with a buffer. A bound field without one goes on, because
    // ReadBinary learns about null from SQLGetData.
    if (!binding || (buffer && binding->indicator == SQL_NULL_DATA)) {
        value->SetNull(true);
        return true;
    }
    const char* text = reinterpret_cast<const char*>(buffer);
    switch (value->GetTypeCode()) {
    case kXiTypeVarString:
        if (!buffer)
            break;
        // The indicator holds the full length without the terminator. With an 11-byte buffer, 10
        // fits (10 + 1 = 11) and 11 was cut (12 > 11).
        if (binding->indicator == SQL_NO_TOTAL || binding->indicator + 1 > bufferSize_)
            return false; // the text was cut
        if (TrimsBlanks())
            return SetTrimmedText(text, value);
        // Straight into the value's own buffer: no value made per row.
        return value->SetFromData(kXiTypeVarString, text);
    case kXiTypeBoolean:
        if (!buffer)
            break;
        XiValue(value).AssignValue(XiValue(text[0] == 'T'));
        return true;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        if (!buffer)
            break;
        return ReadDateTime(text, value);
    case kXiTypeNumeric:
        if (!buffer)
            break;
        {
            double number = 0;
            // Copied bytewise, as the buffer is a plain byte array and not a double object.
            std::memcpy(&number, buffer, sizeof number);
            XiValue(value).AssignValue(XiValue(number));
        }
        return true;
    case kXiTypeBinary:
        return ReadBinary(statement, column, binding, buffer, value);
    case kXiTypeLongInt:
        if (buffer && cType_ == SQL_C_CHAR) {
            XiValue(value).AssignValue(XiValue(XiString(text)));
            return true;
        }
        [[fallthrough]];
    default:
        if (!buffer)
            break;
        // Unlike the variable-length text above, a fixed-length one is not checked for having been
        // cut, and the result of storing it is ignored.
        if (cType_ == SQL_C_CHAR && value->GetTypeCode() == kXiTypeString) {
            if (TrimsBlanks())
                (void)SetTrimmedText(text, value);
            else
                (void)value->SetFromData(kXiTypeVarString, text);
            return true;
        }
        if (cType_ == SQL_C_CHAR) {
            XiValue(value).AssignValue(XiValue(XiString(text)));
            return true;
        }
        return value->SetFromData(value->GetTypeCode(), buffer);
    }
    value->SetNull(true);
    return true;
}

bool XiDbODBCField::TrimsBlanks() const noexcept {
    return database_ && database_->IsTrimOn();
}

// The text without its trailing blanks and tabs (CHAR columns come padded);
// the fetched buffer itself stays as the driver wrote it.
bool XiDbODBCField::SetTrimmedText(const char* text, const XiHandle<XiValueImp>& value) {
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    const std::string kept(text, length);
    return value->SetFromData(kXiTypeVarString, kept.c_str());
}

bool XiDbODBCField::ReadBinary(SQLHSTMT statement, int32_t column, XiDbODBCFieldBinding* binding,
                               const uint8_t* buffer, const XiHandle<XiValueImp>& value) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    auto blob = XiMake<XiBlobImp>();
    if (buffer) {
        const SQLLEN total = binding->indicator;
        if (total >= 0 && total <= bufferSize_) {
            blob->SetData(static_cast<uint32_t>(total), buffer);
        } else if (total > bufferSize_) {
            // The bound buffer holds only the start, so the whole value is fetched again into a
            // blob of its full size; nothing is joined to the first part.
            blob->Allocate(static_cast<uint32_t>(total));
            SQLLEN got = 0;
            if (api.GetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY, blob->GetData(),
                            total, &got) != SQL_SUCCESS)
                return false;
        } else {
            return false; // a length the driver does not give
        }
        value->SetBlob(blob);
        return true;
    }
    // Unbound: the first byte tells the total; a driver that does not know
    // it is read in pieces until it has no more.
    uint8_t first = 0;
    SQLLEN length = 0;
    // One byte is requested so that the driver reports the total length. For longer data it
    // answers SQL_SUCCESS_WITH_INFO, which is expected here, and the next call continues at the
    // second byte.
    SQLRETURN rc =
        api.GetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY, &first, 1, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return false;
    if (length == SQL_NULL_DATA) {
        value->SetNull(true);
        return true;
    }
    if (length == SQL_NO_TOTAL) {
        std::vector<uint8_t> bytes(1, first);
        uint8_t piece[4096];
        for (;;) {
            SQLLEN got = 0;
            rc = api.GetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY, piece, sizeof piece,
                             &got);
            if (rc == SQL_NO_DATA)
                break;
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
                return false;
            // The driver reports what was left before the call, not what it wrote. With 10000
            // bytes left, got is 10000 but the piece holds 4096; with 1808 left, just 1808 bytes
            // are taken.
            const size_t n = got == SQL_NO_TOTAL || got > static_cast<SQLLEN>(sizeof piece) ? sizeof piece
                             : got < 0                                                      ? 0
                                       : static_cast<size_t>(got);
            bytes.insert(bytes.end(), piece, piece + n);
            // Plain success means that this piece was the last; with more to come the driver
            // answers SQL_SUCCESS_WITH_INFO.
            if (rc == SQL_SUCCESS)
                break;
        }
        blob->SetData(static_cast<uint32_t>(bytes.size()), bytes.data());
    } else if (length < 0) {
        return false;
    } else {
        blob->Allocate(static_cast<uint32_t>(length));
        // The first byte is already consumed, so the rest goes in behind it: for a length of 5,
        // byte 0 is set here and 4 bytes are read to offset 1. Length 0 gives an empty blob, not
        // null.
        if (length > 0)
            blob->GetData()[0] = first;
        if (length > 1) {
            SQLLEN got = 0;
            if (api.GetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY, blob->GetData() + 1,
                            length - 1, &got) != SQL_SUCCESS)
                return false;
        }
    }
    value->SetBlob(blob);
    return true;
}
