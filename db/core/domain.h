#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

// A domain: a value type with a name, under which a database keeps it, and
// an optional default value. Fields read from a definition always hold a
// domain: a named one of their database, shared, or a local one of their
// own. The reading of a domain definition and its validation belong to the
// view layer, which extends this class.
class XiDbDomainImp : public XiValueTypeImp {
    XI_TYPE_KIND(XiDbDomainImp, XiValueTypeImp)

public:
    // A String type of that length, no default value.
    XiDbDomainImp(const XiString& name, int32_t length) : XiValueTypeImp(name, length) {}
    ~XiDbDomainImp() override = default;

    // The default value; empty when the domain has none.
    const XiValue& GetDefaultValue() const noexcept { return defaultValue_; }
    void SetDefaultValue(const XiValue& value) { defaultValue_ = value; }

private:
    XiValue defaultValue_; // empty when there is none
};

using XiDbDomain = XiHandle<XiDbDomainImp>;
