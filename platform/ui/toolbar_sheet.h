#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace plat {

// The customise sheet of a frame's toolbars (dialog 20538): one check box
// per toolbar, checked while the toolbar shows, and the commands of every
// toolbar's buttons, listed under the toolbar's name. Modal. OK keeps the
// boxes' states in the toolbars' shown flags; Cancel leaves them as given.
class SECToolBarSheet : public CDialog {
public:
    struct Toolbar {
        std::string name;
        bool shown = false;
        std::vector<std::string> commands; // the buttons' texts, in button order
    };
    static constexpr int kCommandList = 2001;
    // The box of toolbar i has the id kFirstToolbarBox + i.
    static constexpr int kFirstToolbarBox = 3000;

    SECToolBarSheet(CWnd* owner, std::vector<Toolbar> toolbars);
    const std::vector<Toolbar>& GetToolbars() const { return m_toolbars; }
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<Toolbar> m_toolbars;
};

} // namespace plat
