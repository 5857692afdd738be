#pragma once

#include <cstdint>

#include "platform/automation/automation.h"

// Connection points of our automation stand-in: how a hosted control finds
// the objects it reports its events and property changes to. A control
// offers IConnectionPointContainer; each of its connection points takes
// sinks by Advise (holding one reference on the sink until Unadvise).
namespace plat {

// Ids of this layer's own interfaces (not those of any other system).
inline const IID IID_IConnectionPointContainer{0x51A0C001, 0x0E81, 0x4C00, {0x9A, 0x10, 0, 0, 0, 0, 0, 1}};
inline const IID IID_IPropertyNotifySink{0x51A0C001, 0x0E81, 0x4C00, {0x9A, 0x10, 0, 0, 0, 0, 0, 2}};

// A control's report that a bound property changed or is about to.
class IPropertyNotifySink : public IUnknown {
public:
    virtual HRESULT OnChanged(DISPID member) = 0;
    // S_OK lets the change happen, S_FALSE refuses it.
    virtual HRESULT OnRequestEdit(DISPID member) = 0;
};

class IConnectionPoint : public IUnknown {
public:
    // The cookie names the connection for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    // The connection point for the sink interface (counted), or E_NOINTERFACE.
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
};

} // namespace plat
