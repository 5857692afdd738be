#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/field.h"
#include "db/core/sort_order.h"

class XiDbTableImp;

// Keywords of key and index definitions.
enum XiDbKeyKeyword : int32_t {
    kXiKwKeyName = 2011,
    kXiKwKeyPart = 2026,
    kXiKwKeySequential = 2029,
    kXiKwIndexDescendingPart = 2031,
    kXiKwIndexUnique = 2032,
    kXiKwKeyIdentity = 2237,
};

// A key of a table: the table's first key is its primary key (alternate
// false), every later key an alternate key. Each key also gets a unique
// index of its own when the table accepts it. Parts are index fields on the
// owning table's fields.
class XiDbKeyImp : public XiImp {
    XI_TYPE_OWN(XiDbKeyImp)

public:
    // Empty name, every flag false.
    XiDbKeyImp() = default;
    XiDbKeyImp(const XiString& name, bool alternate) : name_(name), alternate_(alternate ? 1 : 0) {}
    // Reads a key definition at the reader's current property: named
    // "Primary", a primary key whose fields stop allowing null. An identity
    // key over other than one ShortInt or LongInt part is reported (2215,
    // 2216) and keeps its flags.
    XiDbKeyImp(XiResourceImp& reader, XiDbTableImp& table);
    // The copy for another table: name and flags, with ascending parts on
    // the new table's fields at the same positions.
    XiDbKeyImp(const XiDbKeyImp& source, XiDbTableImp& newTable);
    ~XiDbKeyImp() override = default;

    XiDbKeyImp& operator=(const XiDbKeyImp&) = delete;

    bool ReadProperty(XiResourceImp& reader, XiDbTableImp& table);

    const XiString& GetName() const noexcept { return name_; }
    bool IsAlternate() const noexcept { return alternate_ != 0; }
    bool IsSequential() const noexcept { return sequential_ != 0; }
    bool IsIdentity() const noexcept { return identity_ != 0; }
    // Setting true needs exactly one ShortInt or LongInt part, else false and
    // nothing changes; clearing always succeeds. Sequential is not touched.
    [[nodiscard]] bool SetIdentity(bool flag);
    void SetSequential(bool flag) noexcept { sequential_ = flag ? 1 : 0; }

    void AddField(const XiDbIndexField& part) { parts_.Append(part); }
    XiHandleArrayConstIterator GetFieldIterator() const noexcept {
        return XiHandleArrayConstIterator(parts_);
    }
    const XiHandleArray& GetParts() const noexcept { return parts_; }
    int32_t GetPartCount() const noexcept { return parts_.GetCount(); }
    // REQUIRES: 0 <= index < GetPartCount().
    XiDbIndexFieldImp* PartAt(int32_t index) const noexcept {
        assert(index >= 0 && index < parts_.GetCount());
        return parts_.AtAs<XiDbIndexFieldImp>(index);
    }

    // A sort order with one column per part: (row index, field position) in
    // the part's direction.
    XiDbSortOrder MakeSortOrder(int32_t rowIndex) const;

private:
    XiString name_;
    uint8_t alternate_ = 0;   // false only for a primary key
    uint8_t sequential_ = 0;  // values numbered by the system
    uint8_t identity_ = 0;    // the single field is an SQL identity column
    XiHandleArray parts_{10}; // XiDbIndexFieldImp
};

using XiDbKey = XiHandle<XiDbKeyImp>;

// An index of a table. An index made for a key shares the key's parts.
class XiDbIndexImp : public XiImp {
    XI_TYPE_OWN(XiDbIndexImp)

public:
    XiDbIndexImp() = default;
    XiDbIndexImp(const XiString& name, bool unique) : name_(name), unique_(unique ? 1 : 0) {}
    // Reads an index definition at the reader's current property; the name
    // "Primary" (with case) is reported (2117) and kept.
    XiDbIndexImp(XiResourceImp& reader, XiDbTableImp& table);
    // The copy for another table, parts ascending.
    XiDbIndexImp(const XiDbIndexImp& source, XiDbTableImp& newTable);
    // The key's own index: its name, unique, the key's part objects.
    explicit XiDbIndexImp(const XiDbKeyImp& key);
    ~XiDbIndexImp() override = default;

    XiDbIndexImp& operator=(const XiDbIndexImp&) = delete;

    bool ReadProperty(XiResourceImp& reader, XiDbTableImp& table);

    const XiString& GetName() const noexcept { return name_; }
    bool IsUnique() const noexcept { return unique_ != 0; }
    void AddField(const XiDbIndexField& part) { parts_.Append(part); }
    XiHandleArrayConstIterator GetFieldIterator() const noexcept {
        return XiHandleArrayConstIterator(parts_);
    }
    const XiHandleArray& GetParts() const noexcept { return parts_; }
    int32_t GetPartCount() const noexcept { return parts_.GetCount(); }
    // REQUIRES: 0 <= index < GetPartCount().
    XiDbIndexFieldImp* PartAt(int32_t index) const noexcept {
        assert(index >= 0 && index < parts_.GetCount());
        return parts_.AtAs<XiDbIndexFieldImp>(index);
    }

    // The order the index delivers, as the key's (one column per part).
    XiDbSortOrder MakeSortOrder(int32_t rowIndex) const;

private:
    XiString name_;
    uint8_t unique_ = 0;
    XiHandleArray parts_{10}; // XiDbIndexFieldImp
};

using XiDbIndex = XiHandle<XiDbIndexImp>;

// Adds an ascending part on the table's field of the name of the reader's
// current name property; message 602 when the table has no such field.
void XiDbReadPart(XiResourceImp& reader, XiDbTableImp& table, XiHandleArray& parts, bool descending);
// Re-makes the source's parts ascending on the new table's fields at the
// same positions; a position outside the new table is left out.
void XiDbCopyParts(const XiHandleArray& source, XiDbTableImp& newTable, XiHandleArray& parts);
