#pragma once

#include <vector>

#include "core/array.h"
#include "runtime/windows/window.h"

// A window that detail windows are opened from. It keeps the details
// opened from it; keeping them in step with it is the master's own work.
class XiCvMasterWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiCvMasterWindowImp, XiCvWindowImp)

public:
    // Built from the definition, without owner and opener.
    XiCvMasterWindowImp(XiResourceImp* definition, const XiString& name,
                        const XiResAction& closeReturnActions)
        : XiCvWindowImp(nullptr, XiHandle<XiWindowImp>(), name, XiResAction(), closeReturnActions) {
        ReadDefinition(definition);
    }
    // Built from the definition, opened by the statement from the owner.
    XiCvMasterWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner, const XiString& name,
                        const XiResAction& opener, const XiResAction& closeReturnActions)
        : XiCvWindowImp(nullptr, owner, name, opener, closeReturnActions) {
        ReadDefinition(definition);
    }

    // 3018: a detail action, run when the master opens; 3162: single
    // detail. Others as a window's.
    bool ReadProperty(XiResourceImp& reader) override;
    // Opens as a window does, then runs the detail actions in order and
    // comes to the front of the details they opened.
    using XiCvWindowImp::Show;
    [[nodiscard]] bool Show() override;

    // Details are not counted: a detail holds its master as its owner and
    // leaves the list when it goes. Registering checks the master's detail
    // buttons of the detail's name, removing unchecks them; with single
    // detail set, registering first asks every visible detail to close.
    // REQUIRES: detail is not null.
    void AddDetail(XiCvWindowImp* detail);
    void RemoveDetail(const XiCvWindowImp* detail);
    int32_t GetDetailCount() const noexcept { return details_.GetCount(); }
    // The first registered detail whose window name is the name (case
    // ignored); empty when none.
    void FindDetail(XiHandle<XiCvWindowImp>& out, const XiString& name) const;

    // The details show and hide with the master.
    void Show(bool shown) override;
    // Minimising hides every detail, restoring shows every one again.
    void OnSize(XiSizeEvent& size) override;
    // Every detail is asked first; at the first refusal the answer is the
    // force flag (with force the master goes on and closes them).
    bool CanClose(bool force) override;
    // Closes every detail still registered, with force.
    void OnClose() override;
    // The details left are detached (they no longer name this master),
    // then the window goes as every window does.
    void OnDestroy() override;

    bool IsSingleDetail() const noexcept { return singleDetail_ != 0; }
    int32_t GetDetailActionCount() const noexcept { return detailActions_.GetCount(); }

protected:
    // Checks or unchecks the master's detail buttons of the name.
    void SetDetailButtonState(const XiString& name, bool on);

private:
    // A copy of the details list, counted (closing and showing change it).
    std::vector<XiHandle<XiCvWindowImp>> Details() const;
    void ShowDetails(bool shown);

    XiPtrArray details_{10};          // XiCvDetailWindowImp, in the order opened
    uint8_t minimised_ = 0;           // of the last size event
    XiHandleArray detailActions_{10}; // Detail statements (3018), in definition order
    uint8_t singleDetail_ = 0;        // 3162
};

// A window opened from a master window by the Detail statement.
class XiCvDetailWindowImp : public XiCvMasterWindowImp {
    XI_TYPE_KIND(XiCvDetailWindowImp, XiCvMasterWindowImp)

public:
    XiCvDetailWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& master, const XiString& name,
                        const XiResAction& opener, const XiResAction& closeReturnActions)
        : XiCvMasterWindowImp(definition, master, name, opener, closeReturnActions), master_(master) {}
    ~XiCvDetailWindowImp() override;

    // Leaves its master's list (its buttons there unchecked), then closes as
    // a master does.
    void OnClose() override;
    // With a master: the close-return actions run once (also after a close
    // with force), and a detail still registered leaves the master's list;
    // the master is forgotten. Then it goes as a master does.
    void OnDestroy() override;
    // The master it is registered with; empty once the master went.
    const XiHandle<XiWindowImp>& GetMaster() const noexcept { return master_; }
    // The master goes first: the detail forgets it.
    void DetachMaster() { master_.Reset(); }

private:
    XiHandle<XiWindowImp> master_; // kept when showing drops the owner
    uint8_t unregistered_ = 0;     // has left its master's list
};
