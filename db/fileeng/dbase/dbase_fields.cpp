// Conversion between the table file's text fields and values.

#include <strings.h>

#include <charconv>
#include <cstring>

#include "core/values/value_type.h"
#include "db/core/db_messages.h"
#include "db/fileeng/dbase/dbase_file.h"

namespace {

// The field's bytes without leading and trailing blanks.
void TrimmedField(const uint8_t* bytes, int32_t width, const char*& first, const char*& last) {
    // Nothing is copied: both pointers lead into the record's bytes and last only as long as those
    // do. A field of blanks gives first == last.
    first = reinterpret_cast<const char*>(bytes);
    last = first + width;
    // Zero bytes count as padding at the end only, not at the front.
    while (last > first && (last[-1] == ' ' || last[-1] == '\0'))
        --last;
    while (first < last && *first == ' ')
        ++first;
}

// The leading number of the text in the C notation, 0 when there is none.
double LeadingNumber(const char* first, const char* last) {
    // from_chars takes no leading plus, so the sign is read by hand: "+12.5" gives 12.5. Trailing
    // text is ignored ("12abc" gives 12), and without digits value stays 0.
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    double value = 0.0;
    (void)std::from_chars(first, last, value, std::chars_format::general);
    return negative ? -value : value;
}

bool HoldsValue(const XiDbColumnImp& column) {
    const XiValue& value = column.GetValue();
    return !value.IsEmpty() && !value->IsNull();
}

// The null keeps the type of the value passed in, so an empty numeric field still reads as a
// double.
XiValue NullOf(XiValue value) {
    value->SetNull(true);
    return value;
}

// The shortest text that reads back as the number; when that is wider than
// the field, the number rounded to as many digits as fit. False when not
// even that fits.
bool FormatNumber(double number, bool single, int32_t width, char* out, int32_t& length) {
    // A float is formatted as a float, so 0.1f becomes "0.1" and not the long digits of its
    // double.
    char buffer[64];
    std::to_chars_result r = single
                                 ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(number))
                                 : std::to_chars(buffer, buffer + sizeof buffer, number);
    // Drops one significant digit per round. For a width of 6, 0.3333333333333333 ends as "0.3333"
    // at precision 4. For a width of 4, 1234567 fails: even precision 1 gives "1e+06", five
    // characters.
    for (int32_t precision = 17; r.ptr - buffer > width && precision > 0; --precision)
        r = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, precision);
    length = static_cast<int32_t>(r.ptr - buffer);
    if (length > width)
        return false;
    std::memcpy(out, buffer, static_cast<size_t>(length));
    return true;
}

} // namespace

int32_t XiDbDBaseFile::FindDescriptor(const XiString& name) const {
    // Case is ignored and 11 characters count, so a table field "CustomerNumber" finds the
    // descriptor "CUSTOMERNUM".
    for (size_t i = 0; i < fields_.size(); ++i)
        if (strncasecmp(fields_[i].name, name.c_str(), 11) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void XiDbDBaseFile::ReadField(XiValue& out, const XiString& name, const uint8_t* bytes) const {
    if (!bytes) {
        out = XiValue(int32_t{0});
        return;
    }
    ReadFieldAt(out, FindDescriptor(name), bytes);
}

void XiDbDBaseFile::ReadFieldAt(XiValue& out, int32_t descriptor, const uint8_t* bytes) const {
    // Without a record the result is a plain integer 0, not a null, whatever the field's type.
    if (!bytes) {
        out = XiValue(int32_t{0});
        return;
    }
    // A table field the file lacks reads as a null string.
    if (descriptor < 0) {
        out = NullOf(XiValue(""));
        return;
    }
    const Field& field = fields_[static_cast<size_t>(descriptor)];
    const char* first;
    const char* last;
    TrimmedField(bytes + field.position, field.width, first, last);
    const bool empty = first == last;
    switch (field.type) {
    case 'C':
        // The length is passed because the field's text has no terminator in the record.
        out = empty ? NullOf(XiValue("")) : XiValue(XiString(first, static_cast<int32_t>(last - first)));
        return;
    case 'N':
        out = empty ? NullOf(XiValue(0.0)) : XiValue(LeadingNumber(first, last));
        return;
    // ReadDescriptors accepts the types C, N and L only, so what is left is a logical field. An
    // empty one, or a letter outside the two sets such as "?", reads as null.
    default:
        break;
    }
    if (!empty && std::strchr("0Ff", *first))
        out = XiValue(false);
    else if (!empty && std::strchr("1Tt", *first))
        out = XiValue(true);
    else
        out = NullOf(XiValue(false));
}

int32_t XiDbDBaseFile::DescriptorOfColumn(const XiDbRowImp& row, int32_t column) const {
    // A row of the table (an access row's too) holds the fields in table
    // order under names that may carry the row's qualifier.
    if (row.GetColumnCount() == table_->GetFieldCount())
        return DescriptorOfField(column);
    // Any other row is matched by name, without the part up to the last point: "orders.total"
    // looks for "total".
    const XiString& name = row.ColumnAt(column)->GetName();
    const char* point = std::strrchr(name.c_str(), '.');
    return FindDescriptor(point ? XiString(point + 1) : name);
}

bool XiDbDBaseFile::FillRow(const uint8_t* bytes, XiDbRowImp& row) const {
    // The row keeps its values when there is no record.
    if (!bytes)
        return false;
    XiValue value;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        XiDbColumnImp* column = row.ColumnAt(i);
        ReadFieldAt(value, DescriptorOfColumn(row, i), bytes);
        (void)column->GetValue()->AssignFrom(value);
    }
    return true;
}

bool XiDbDBaseFile::WriteColumn(const XiDbColumnImp& column, int32_t descriptor, uint8_t* bytes) const {
    const Field& field = fields_[static_cast<size_t>(descriptor)];
    char* target = reinterpret_cast<char*>(bytes + field.position);
    // Blanks first, so a null needs no more writing and reads back as null. An empty string leaves
    // the same blanks and reads back as null too.
    std::memset(target, ' ', static_cast<size_t>(field.width));
    const XiValue& value = column.GetValue();
    if (value.IsEmpty() || value->IsNull())
        return true;
    const int32_t code = value->GetTypeCode();
    const bool floating = code == kXiTypeFloat || code == kXiTypeDouble || code == kXiTypeNumeric;
    // Only floating values may be rounded to fit. Integers take the text path below and are
    // refused when too wide.
    if (field.type == 'N' && floating) {
        int32_t length = 0;
        return FormatNumber(value.AsDouble(), code == kXiTypeFloat, field.width, target, length);
    }
    XiString text;
    value->ToString(text);
    // Text is never cut to the field's width; the whole record is refused instead.
    if (text.GetLength() > field.width)
        return false;
    std::memcpy(target, text.c_str(), static_cast<size_t>(text.GetLength()));
    return true;
}

// Bytes of fields the row does not name stay as they were, which lets UpdateRecord start from the
// stored record. On failure some fields may already be written, so callers pass a buffer of their
// own and not the cached record.
bool XiDbDBaseFile::RowToRecord(const XiDbRowImp& row, uint8_t* bytes) const {
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        const XiDbColumnImp* column = row.ColumnAt(i);
        const int32_t descriptor = DescriptorOfColumn(row, i);
        // A column without a descriptor passes only while it is empty or null.
        if (descriptor >= 0 ? !WriteColumn(*column, descriptor, bytes) : HoldsValue(*column))
            return false; // a value with no field to hold it would be lost
    }
    return true;
}
