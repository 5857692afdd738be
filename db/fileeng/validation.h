#pragma once

#include <cstdint>

#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

// The least of validation definitions that the file-database tables use:
// a check of one value and whether a refusal is to be reported. The rule
// layer derives its validation kinds from it and registers their readers;
// the view layer's domains hand theirs out through the lookup below.
class XiDbValidateDefImp : public XiImp {
    XI_TYPE_OWN(XiDbValidateDefImp)

public:
    explicit XiDbValidateDefImp(bool reportRefusal = true) : report_(reportRefusal ? 1 : 0) {}
    // False: the value is refused. The base accepts every value.
    virtual bool Check(const XiValue& value) const {
        (void)value;
        return true;
    }
    bool ReportsRefusal() const noexcept { return report_ != 0; }
    void SetReportsRefusal(bool flag) noexcept { report_ = flag ? 1 : 0; }

private:
    uint8_t report_; // a refusal is reported to the error receiver
};
using XiDbValidateDef = XiHandle<XiDbValidateDefImp>;

// Reads one validation property (validation definition out, reader, owner):
// true when a registered kind took the property's keyword.
using XiDbValidateReader = bool (*)(XiDbValidateDef& out, XiResourceImp& reader, const XiHandleBase& owner);

class XiDbMakeValidImp {
public:
    // True when a registered validation kind has the property's keyword and
    // read it into the handle; false when none has (no kind is registered
    // until the rule layer registers its own).
    static bool ReadValidateDef(XiDbValidateDef& out, XiResourceImp& reader, const XiHandleBase& owner);
    static void Register(int32_t keyword, XiDbValidateReader reader);
    static void Clear();
};

// The validation definition of a value type (a domain's); empty when it has
// none. Installed by the layer that owns domains; until then none has one.
using XiDbValidationLookup = void (*)(XiDbValidateDef& out, const XiValueTypeImp& type);
void XiDbSetValidationLookup(XiDbValidationLookup lookup);
void XiDbGetValidation(XiDbValidateDef& out, const XiValueTypeImp& type);
