#pragma once

#include <string>
#include <vector>

#include "core/string.h"
#include "platform/os/string_compare.h"

// The base paths of the file sets that open databases of this process hold
// in the engine. Routines that open a file set only to read it (the info
// record, the listing) must not close a set held this way: closing it would
// take the set away from its database.
class Kfs2OpenSets {
public:
    static void Add(const XiString& base) { Bases().push_back(base.c_str()); }
    // Removes one entry of the base, when there.
    static void Remove(const XiString& base) {
        std::vector<std::string>& bases = Bases();
        for (size_t i = 0; i < bases.size(); ++i) {
            if (plat::XinStringCompare(bases[i].c_str(), base.c_str()) == 0) {
                bases.erase(bases.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    // Compared as the engine finds an open set: by its base path.
    static bool Holds(const XiString& base) {
        for (const std::string& held : Bases())
            if (plat::XinStringCompare(held.c_str(), base.c_str()) == 0)
                return true;
        return false;
    }

private:
    static std::vector<std::string>& Bases() {
        static std::vector<std::string> bases;
        return bases;
    }
};
