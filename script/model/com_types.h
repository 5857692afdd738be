#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "platform/automation/automation.h"

class XiResCOMObjectStructureImp;

// The counted holder of one automation interface. A script automation
// object keeps its dispatch interface in one, together with the type data
// read when the object was created (empty when it has none); the holder is
// shared through handles, and the interface is released with the last
// handle when the holder owns it.
class XiCOMIdImp : public XiImp {
    XI_TYPE_OWN(XiCOMIdImp)

public:
    // Owns the interface (one reference) until SetOwned clears that.
    explicit XiCOMIdImp(plat::IDispatch* interface) noexcept : interface_(interface) {}
    ~XiCOMIdImp() override;

    XiCOMIdImp(const XiCOMIdImp&) = delete;
    XiCOMIdImp& operator=(const XiCOMIdImp&) = delete;

    // The interface was lent: the holder never releases it.
    void SetOwned() noexcept { owned_ = 0; }
    plat::IDispatch* GetInterface() const noexcept { return interface_; }
    bool IsOwned() const noexcept { return owned_ != 0; }
    const XiHandle<XiResCOMObjectStructureImp>& GetTypeInformation() const noexcept { return typeInfo_; }
    void SetTypeInformation(const XiHandle<XiResCOMObjectStructureImp>& info);

private:
    plat::IDispatch* interface_;                    // may be null
    uint8_t owned_ = 1;                             // release at destruction
    XiHandle<XiResCOMObjectStructureImp> typeInfo_; // the interface's own type data
};

// One property of an object or one parameter of a method, as the type data
// states it. Never changed after construction.
class XiResCOMMemberImp : public XiImp {
    XI_TYPE_OWN(XiResCOMMemberImp)

public:
    XiResCOMMemberImp(const XiString& name, const XiString& typeText, uint16_t variantType, bool byReference,
                      bool optional)
        : name_(name), typeText_(typeText), variantType_(variantType), byReference_(byReference ? 1 : 0),
          optional_(optional ? 1 : 0) {}
    ~XiResCOMMemberImp() override = default;

    const XiString& GetName() const noexcept { return name_; }
    const XiString& GetTypeText() const noexcept { return typeText_; }
    uint16_t GetVariantType() const noexcept { return variantType_; }
    bool IsByReference() const noexcept { return byReference_ != 0; }
    bool IsOptional() const noexcept { return optional_ != 0; }

private:
    XiString name_;
    XiString typeText_;    // display text of the type
    uint16_t variantType_; // modifier bits included
    uint8_t byReference_;
    uint8_t optional_; // parameters only
};

// One method, or one property accessor that takes parameters.
class XiResCOMMethodImp : public XiImp {
    XI_TYPE_OWN(XiResCOMMethodImp)

public:
    XiResCOMMethodImp(const XiString& name, const XiString& resultTypeText, bool resultByReference)
        : name_(name), resultTypeText_(resultTypeText), resultByReference_(resultByReference ? 1 : 0) {}
    ~XiResCOMMethodImp() override = default;

    int32_t GetParameterCount() const noexcept { return parameters_.GetCount(); }
    // REQUIRES: 0 <= index < GetParameterCount().
    XiResCOMMemberImp* GetParameter(int32_t index) const noexcept {
        return parameters_.AtAs<XiResCOMMemberImp>(index);
    }
    void AppendParameter(const XiHandle<XiResCOMMemberImp>& parameter) { parameters_.Append(parameter); }
    void SetPropertyGet(bool flag) noexcept { propertyGet_ = flag ? 1 : 0; }
    void SetPropertyPut(bool flag) noexcept { propertyPut_ = flag ? 1 : 0; }
    void SetCallingConvention(int32_t convention) noexcept { callingConvention_ = convention; }
    void SetMemberId(int32_t id) noexcept { memberId_ = id; }

    const XiString& GetName() const noexcept { return name_; }
    const XiString& GetResultTypeText() const noexcept { return resultTypeText_; }
    bool IsResultByReference() const noexcept { return resultByReference_ != 0; }
    bool IsPropertyGet() const noexcept { return propertyGet_ != 0; }
    bool IsPropertyPut() const noexcept { return propertyPut_ != 0; }
    int32_t GetCallingConvention() const noexcept { return callingConvention_; }
    int32_t GetMemberId() const noexcept { return memberId_; }

private:
    XiString name_;
    XiString resultTypeText_;
    uint8_t resultByReference_;
    uint8_t propertyGet_ = 0;
    uint8_t propertyPut_ = 0; // also for put-by-reference accessors
    int32_t callingConvention_ = 0;
    int32_t memberId_ = 0;         // the DISPID
    XiHandleArray parameters_{10}; // XiResCOMMemberImp in declaration order
};

// The type data of one automation object: its properties and methods.
// Built once when the object is created and only read afterwards.
class XiResCOMObjectStructureImp : public XiImp {
    XI_TYPE_OWN(XiResCOMObjectStructureImp)

public:
    XiResCOMObjectStructureImp() = default;
    ~XiResCOMObjectStructureImp() override = default;

    void SetName(const XiString& name) { name_ = name; }
    void SetHelpFile(const XiString& file) { helpFile_ = file; }
    void SetTypeName(const XiString& name) { typeName_ = name; }
    void SetHelpContext(uint32_t context) noexcept { helpContext_ = context; }
    // Rebuilt from the text: letters, "_", and digits once a letter or "_"
    // began it; a text that leaves nothing keeps the name before.
    void SetClassName(const XiString& text);
    void AppendProperty(const XiHandle<XiResCOMMemberImp>& property) { properties_.Append(property); }
    void AppendMethod(const XiHandle<XiResCOMMethodImp>& method) { methods_.Append(method); }

    int32_t GetPropertyCount() const noexcept { return properties_.GetCount(); }
    XiResCOMMemberImp* GetProperty(int32_t index) const noexcept {
        return properties_.AtAs<XiResCOMMemberImp>(index);
    }
    int32_t GetMethodCount() const noexcept { return methods_.GetCount(); }
    XiResCOMMethodImp* GetMethod(int32_t index) const noexcept {
        return methods_.AtAs<XiResCOMMethodImp>(index);
    }
    // The first method of the name (case-sensitive) that fits the invoke kind
    // (1 any, 2 a getter, 4 a putter); empty for none or another kind.
    void FindMethod(XiHandle<XiResCOMMethodImp>& out, const XiString& name, int32_t invokeKind) const;
    void FindMethodById(XiHandle<XiResCOMMethodImp>& out, int32_t memberId, int32_t invokeKind) const;
    void FindProperty(XiHandle<XiResCOMMemberImp>& out, const XiString& name) const;
    // "Members:", a line per property, "Methods:", a line per method such as
    // "M( a, b )"; lines end with "\n".
    void DumpText(XiString& out) const;
    // The same lines, one by one, into the debug log.
    void DumpToDebugLog() const;

    const XiString& GetName() const noexcept { return name_; }
    const XiString& GetClassName() const noexcept { return className_; }
    const XiString& GetHelpFile() const noexcept { return helpFile_; }
    const XiString& GetTypeName() const noexcept { return typeName_; }
    uint32_t GetHelpContext() const noexcept { return helpContext_; }

private:
    XiString name_;      // the ProgID the reading was asked for
    XiString className_; // from the object's user-type name
    XiString helpFile_;
    XiString typeName_; // the documentation name of the class
    uint32_t helpContext_ = 0;
    XiHandleArray properties_{10}; // XiResCOMMemberImp
    XiHandleArray methods_{10};    // XiResCOMMethodImp
};

// The display text of an automation type and whether it is by reference:
// empty (not by reference) for vectors, arrays and reserved types.
void XiCOMTypeText(XiString& out, uint16_t variantType, bool& byReference);
