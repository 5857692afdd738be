#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/automation/automation.h"

// The automation object "QN.Corvel": another program starts the runtime on
// a project, shows or hides the main frame and hands it script text. In the
// process it is a class of the automation registry; across processes the
// session bus serves the same object (ServeCorvelOnBus).

// The program's class id of "QN.Corvel".
extern const plat::CLSID kCorvelClassId;

class CQNCorvel final : public plat::IDispatch {
public:
    // Dispatch ids by position in the interface.
    enum Member : plat::DISPID { kVisible = 1, kStartCorvel = 2, kProcessCorvelScript = 3 };

    // One lock on the application while the object lives.
    CQNCorvel();

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    plat::HRESULT GetIDsOfNames(const plat::IID& iid, const char16_t* const* names, uint32_t count,
                                plat::LCID locale, plat::DISPID* ids) override;
    plat::HRESULT Invoke(plat::DISPID member, const plat::IID& iid, plat::LCID locale, uint16_t flags,
                         plat::DISPPARAMS* params, plat::VARIANT* result, plat::EXCEPINFO* exception,
                         uint32_t* argumentError) override;

    // Whether the main frame has the visible style (false without one).
    static bool Visible();
    // True starts the runtime without a project when there is no frame yet,
    // then shows the frame; false hides it. The current value changes nothing.
    static void SetVisible(bool visible);
    // The automation start; false when it failed or the runtime already runs.
    static bool StartCorvel(const std::string& project, const std::string& directory, bool start_flag,
                            bool visible);
    // Runs the text as script once the runtime has started; null does nothing.
    // What the run reports is not shown (the caller may be a program with
    // nobody at the screen) but answered, one message a line; empty when
    // nothing was reported.
    static std::string ProcessCorvelScript(const char* text);

private:
    ~CQNCorvel();

    std::atomic<uint32_t> references_{1};
};

// Registers "QN.Corvel" in the automation registry: a new object per request.
void RegisterCorvelAutomation();
// Claims the program's name on the session bus and serves "QN.Corvel" there
// until the process ends; false when there is no session bus or the name is
// taken.
bool ServeCorvelOnBus();
