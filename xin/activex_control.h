#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/automation/connection_point.h"
#include "platform/ui/mfc_wnd.h"
#include "xin/event_core.h"

// The host of an ActiveX control in an XI window: it reads the control's
// type data once when it attaches (the events of its default source
// interface, the properties and methods of its default interface), connects
// two sinks to the control's connection points so that its events and
// property changes reach the XI handler as events 32, 33 and 34, and answers
// the control's ambient properties. Controls are the in-process automation
// classes of the platform. GUI thread only.

class CXinActiveXCtrl;

// One function of an interface, as the tables keep it.
struct XinActiveXMember {
    static constexpr int kTypesKept = 20;
    int32_t member_id = 0;
    std::string member_name;
    int16_t param_count = 0;
    int16_t optional_count = 0;
    plat::VARTYPE param_types[kTypesKept] = {}; // the first 20 declared types
};

struct XinActiveXProperty {
    int32_t member_id = 0;
    std::string member_name;
    plat::VARTYPE var_type = plat::VT_EMPTY;
};

// The events of the default source interface, each with its name list:
// [0] the event's name, then the parameter names from the last declared to
// the first (the order of the dispatch arguments), then null.
struct XinActiveXEventTable {
    std::vector<XinActiveXMember> entries;
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<const char*>> lists; // pointers into names, null-terminated
    const XinActiveXMember* Find(int32_t id, const char* const** list) const;
};
struct XinActiveXPropertyTable {
    std::vector<XinActiveXProperty> entries;
};
struct XinActiveXMethodTable {
    std::vector<XinActiveXMember> entries;
};

// Builds the tables from an interface of the type data.
std::unique_ptr<XinActiveXEventTable> XinActiveXEventTableBuild(const plat::TypeInterface& source);
std::unique_ptr<XinActiveXMethodTable> XinActiveXMethodTableBuild(const plat::TypeInterface& source);
std::unique_ptr<XinActiveXPropertyTable> XinActiveXPropertyTableBuild(const plat::TypeInterface& source);

// The counting of a sink: made with no reference; the last Release deletes it.
template <typename Interface> class XinCountedSink : public Interface {
public:
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Answers the interface itself, counted, for the ids given; else E_NOINTERFACE.
    plat::HRESULT Answer(bool known, void** out) {
        *out = known ? static_cast<Interface*>(this) : nullptr;
        if (!known)
            return plat::E_NOINTERFACE;
        AddRef();
        return plat::S_OK;
    }

private:
    uint32_t references_ = 0;
};

// The control's events: each Invoke becomes event 32 of the host's window.
// The connection point's advice holds its one reference.
class CDispatchEvents : public XinCountedSink<plat::IDispatch> {
public:
    explicit CDispatchEvents(CXinActiveXCtrl* owner) : owner_(owner) {}
    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    plat::HRESULT GetIDsOfNames(const plat::IID& iid, const char16_t* const* names, uint32_t count,
                                plat::LCID locale, plat::DISPID* ids) override;
    plat::HRESULT Invoke(plat::DISPID member, const plat::IID& iid, plat::LCID locale, uint16_t flags,
                         plat::DISPPARAMS* params, plat::VARIANT* result, plat::EXCEPINFO* exception,
                         uint32_t* argument_error) override;

private:
    CXinActiveXCtrl* owner_; // not counted
};

// The control's property changes: events 34 (changed) and 33 (request to
// edit, which the handler may refuse by clearing allow).
class CPropertyNotifySink : public XinCountedSink<plat::IPropertyNotifySink> {
public:
    explicit CPropertyNotifySink(CXinActiveXCtrl* owner) : owner_(owner) {}
    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    plat::HRESULT OnChanged(plat::DISPID member) override;
    plat::HRESULT OnRequestEdit(plat::DISPID member) override;

private:
    std::string NameOf(plat::DISPID member) const;
    CXinActiveXCtrl* owner_;
};

// The hosting window of a control (record kind 12).
class CXinActiveXCtrl : public plat::CWnd, public XinWCoreOwner {
public:
    // Ambient ids the host answers.
    static constexpr plat::DISPID kAppearance = -716, kSupportsMnemonics = -714, kShowHatching = -712,
                                  kShowGrabHandles = -711, kUiDead = -710, kUserMode = -709, kLocaleId = -705,
                                  kForeColor = -704, kFont = -703, kBackColor = -701;
    // Misc status bits that keep the control from the focus.
    static constexpr uint32_t kInvisibleAtRunTime = 0x400, kNoUiActivate = 0x4000;

    ~CXinActiveXCtrl() override;
    // The window's end takes the host with it.
    void PostNcDestroy() override { delete this; }
    // Reads the type data and connects the sinks to control (not counted);
    // false when the control is missing or the events cannot be read. A
    // control without connection points works without events (true).
    bool Attach(plat::IUnknown* control);
    // Disconnects the sinks and drops the tables.
    void Detach();
    // True with the answer in *v; false leaves it to the container.
    bool AmbientPropertyGet(plat::DISPID id, plat::VARIANT* v) const;
    bool VisibleAtRunTime() const { return !(misc_status & (kInvisibleAtRunTime | kNoUiActivate)); }
    // The control's dispatch interface (counted), or null.
    plat::IDispatch* DispatchGet() const;
    // The parameter names of the first event of that name (exact case),
    // null-terminated; null when there is none.
    const char* const* EventParamNamesGet(const char* name) const;

    std::unique_ptr<XinActiveXEventTable> event_table;
    std::unique_ptr<XinActiveXPropertyTable> property_table;
    std::unique_ptr<XinActiveXMethodTable> method_table;
    plat::IID event_iid{};
    uint32_t user_mode = 1; // 1 run mode, 0 design mode
    plat::IUnknown* control = nullptr;
    CDispatchEvents* event_sink = nullptr;
    CPropertyNotifySink* property_sink = nullptr;
    uint32_t event_cookie = 0, property_cookie = 0;
    uint32_t fore_color = 0x80000008, back_color = 0x80000005; // the window text and window colours
    uint32_t locale = 1024;
    uint32_t ambients_given = 0; // nothing sets it: the container's colours and font apply
    uint32_t misc_status = 0;
    std::string class_text;
    plat::IUnknown* site_reference = nullptr; // the control as created: one reference, released at the end

private:
    bool SinksConnect();
    void SinksDisconnect();
};

struct XinWindowDef;
// The hosting window of a registered automation class (definition kind
// 15): 1 with the record (kind 12) in *out; 0 and *out null for a missing
// parent or ProgID, an empty title, a class not registered, a control that
// cannot be made or attached.
uint32_t XinActiveXControlCreate(XinWindow** out, XinWindowDef* def);

// The natural size (HIMETRIC) of the content of a control of the class
// named by text (a "{...}" class id text, else a ProgID): 1 with *width and
// *height set; 0 when the class is unknown, cannot be made or gives no size.
int32_t XinActiveXExtentGet(const char* text, int32_t* width, int32_t* height);

// Raises event 32 on the core: the name, one converted argument per
// dispatch argument (in their order) with its parameter name, when known.
// 0 without a record or handler.
int XinActiveXEventRaise(XinWCore* core, const char* name, const plat::DISPPARAMS* params,
                         const char* const* names);
