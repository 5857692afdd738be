#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/domain.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiDbDatabaseImp;
class XiExprContextImp;

// Keywords of a field definition.
enum XiDbFieldKeyword : int32_t {
    kXiKwFieldName = 2011,
    kXiKwFieldDataType = 2012,
    kXiKwFieldLength = 2013,
    kXiKwFieldPrecision = 2014,
    kXiKwFieldAllowNull = 2016,
    kXiKwFieldDomain = 2039,
    kXiKwFieldHeading = 2119,
    kXiKwFieldDescription = 2120,
    kXiKwFieldDefault = 2170,
    kXiKwFieldWidth = 2198,
    kXiKwFieldHidden = 2206,
    kXiKwFieldGlobalName = 2207,
};

// One field of a table definition: name, value type, null rule, texts for
// lists and reports, default value, global name and the numbers that the
// table and the engines give it. Fields are owned by their table's field
// list; keys and indexes reach them through index fields.
class XiDbFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbFieldImp)
    XI_POOLED(XiDbFieldImp, 200)

public:
    // A field of code: the type is shared, allow-null from its nullable flag.
    XiDbFieldImp(const XiString& name, const XiHandle<XiValueTypeImp>& type);
    // The copy a table copy makes: name, type (shared), allow-null and hidden;
    // no texts, no default, no global name, no numbers.
    explicit XiDbFieldImp(const XiDbFieldImp& source);
    // Reads a field-definition node at the reader's current property, its
    // properties in the order written. The database and the definition
    // context serve the domain lookup; the table's global name and the
    // unqualified flag the global name. Every problem is reported through the
    // reader; the field always ends with a value type (a VarString local
    // domain of length 1 at worst).
    XiDbFieldImp(XiResourceImp& reader, XiDbDatabaseImp* database, const XiString& tableGlobalName,
                 const XiHandle<XiExprContextImp>& definitionContext, bool unqualified);
    ~XiDbFieldImp() override = default;

    XiDbFieldImp& operator=(const XiDbFieldImp&) = delete;

    // Handles the reader's current property; false for a keyword that is not
    // a field property.
    bool ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database, const XiString& tableGlobalName,
                      const XiHandle<XiExprContextImp>& definitionContext, bool unqualified);

    const XiString& GetName() const noexcept { return name_; }
    const XiString& GetGlobalName() const noexcept { return globalName_; }
    XiHandle<XiValueTypeImp> GetValueType() const { return type_; }
    const XiHandle<XiValueTypeImp>& ValueType() const noexcept { return type_; }
    bool AllowsNull() const noexcept { return allowNull_ != 0; }
    const XiString& GetHeading() const noexcept { return heading_; }
    const XiString& GetDescription() const noexcept { return description_; }
    const XiValue& GetDefaultValue() const noexcept { return defaultValue_; }
    int32_t GetStorageNumber() const noexcept { return storageNumber_; }
    // The index in the table's field list; -1 outside a table.
    int32_t GetPosition() const noexcept { return position_; }
    bool IsHidden() const noexcept { return hidden_ != 0; }
    // True while the type is not the field's own local domain.
    bool HasSharedType() const noexcept { return sharedType_ != 0; }
    int32_t GetBackEndColumn() const noexcept { return backEndColumn_; }

    void SetAllowNull(bool flag) noexcept { allowNull_ = flag ? 1 : 0; }
    // The descriptive texts, changed while a project runs (nothing is stored).
    void SetName(const XiString& name) { name_ = name; }
    void SetHeading(const XiString& heading) { heading_ = heading; }
    void SetDescription(const XiString& description) { description_ = description; }
    void SetPosition(int32_t position) noexcept { position_ = position; }
    void SetStorageNumber(int32_t number) noexcept { storageNumber_ = number; }
    void SetBackEndColumn(int32_t number) noexcept { backEndColumn_ = number; }

    // The name every local domain gets ("LocalDomain" until ReleaseStatics).
    static const XiString& LocalDomainName();
    // Empties the local-domain name and the list of qualified global names;
    // called once at shutdown.
    static void ReleaseStatics();
    // Gives the table-qualified global name back to the process-wide list
    // when this field took it there, so that the definition can be read
    // again while the process runs; a name the field was refused stays with
    // the field that holds it.
    void ReleaseGlobalName();

private:
    // A new local domain of String, length 1, then the given type code.
    void MakeLocalDomain(int32_t typeCode);
    // Gives a field without type the String local domain before a size is set.
    void EnsureType() {
        if (type_.IsEmpty())
            MakeLocalDomain(kXiTypeString);
    }
    void ReadDataType(XiResourceImp& reader);
    void ReadSize(XiResourceImp& reader, int32_t keyword);
    void ReadDomain(XiResourceImp& reader, XiDbDatabaseImp* database,
                    const XiHandle<XiExprContextImp>& definitionContext);
    void ReadDefault(XiResourceImp& reader);
    bool ReadGlobalName(XiResourceImp& reader, const XiString& tableGlobalName, bool unqualified);
    // Message 2093 and the VarString local domain.
    void ReportNoType(XiResourceImp& reader);

    XiString name_;
    XiString globalName_;           // empty unless the definition gives one
    XiHandle<XiValueTypeImp> type_; // a domain for definition fields
    uint8_t allowNull_ = 1;
    XiString heading_;
    XiString description_;
    XiValue defaultValue_;      // empty when there is none
    int32_t storageNumber_ = 0; // numbered by the file engines
    int32_t position_ = -1;     // index in the table's field list
    uint8_t hidden_ = 0;
    uint8_t sharedType_ = 0;     // length, precision and width refused while set
    int32_t backEndColumn_ = -1; // ordinal of the column in an SQL table
    XiString registeredName_;    // the qualified name this field took, until released
};

using XiDbField = XiHandle<XiDbFieldImp>;

// One part of a key or index: a field and a direction.
class XiDbIndexFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbIndexFieldImp)

public:
    XiDbIndexFieldImp(const XiDbField& field, bool descending)
        : field_(field), descending_(descending ? 1 : 0) {}

    const XiDbField& GetField() const noexcept { return field_; }
    bool IsDescending() const noexcept { return descending_ != 0; }
    // The field's position in its table (-1 outside a table).
    int32_t GetFieldPosition() const noexcept { return field_->GetPosition(); }

private:
    XiDbField field_; // never empty
    uint8_t descending_;
};

using XiDbIndexField = XiHandle<XiDbIndexFieldImp>;
