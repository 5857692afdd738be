#pragma once

#include <cstdint>

// The switches of a list definition that the list keeps for itself, since
// the definition is gone once the list is created and the list's callers
// still ask for them: single selection (1665), rows dragged within the list
// and dragged out (flags A and B), the marked current row and the search
// column. Owned by its list; only the list's definition setters change it,
// each together with the definition's own word.
class XiListMirrors {
public:
    bool GetMirrorOf1665() const noexcept { return of1665_; }
    bool GetMirrorFlagA() const noexcept { return flagA_; }
    bool GetMirrorFlagB() const noexcept { return flagB_; }
    bool IsMarkingCurrentRow() const noexcept { return markCurrentRow_; }
    // A 1-based column number, or a column id once resolved; 0 none.
    int32_t GetSearchColumn() const noexcept { return searchColumn_; }
    bool IsSearchColumnResolved() const noexcept { return searchColumnResolved_; }

    void SetMirrorOf1665(bool on) noexcept { of1665_ = on; }
    void SetMirrorFlagA(bool on) noexcept { flagA_ = on; }
    void SetMirrorFlagB(bool on) noexcept { flagB_ = on; }
    void SetMarkingCurrentRow(bool on) noexcept { markCurrentRow_ = on; }
    void SetSearchColumn(int32_t value, bool isId) noexcept {
        searchColumn_ = value;
        searchColumnResolved_ = isId;
    }

private:
    bool of1665_ = false;
    bool flagA_ = false;
    bool flagB_ = false;
    bool markCurrentRow_ = false;
    int32_t searchColumn_ = 0;
    bool searchColumnResolved_ = true; // searchColumn_ holds an id
};
