#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/array.h"
#include "core/object.h"
#include "core/skip_list.h"
#include "core/string.h"
#include "script/reader/token.h"

class XiResSymbolTableImp;

// One #define symbol: a name, an optional parameter list and the tokens that
// replace it. A symbol defined with an empty pair of parentheses holds one
// empty parameter name, which marks it as function-like without parameters.
// Filled once by the #define handling, then only read (except the pass flag).
class XiResSymbolImp : public XiImp {
    XI_TYPE_KIND(XiResSymbolImp, XiImp)

public:
    // No parameters, no tokens, defined in this pass.
    explicit XiResSymbolImp(const XiString& name) : name_(name) {}
    ~XiResSymbolImp() override = default;

    XiResSymbolImp(const XiResSymbolImp&) = delete;
    XiResSymbolImp& operator=(const XiResSymbolImp&) = delete;

    const XiString& GetName() const noexcept { return name_; }
    int32_t GetParameterCount() const noexcept { return parameters_.GetCount(); }
    // Index operations trust their index (0 <= index < count).
    const XiString& GetParameterAt(int32_t index) const noexcept { return parameters_.At(index); }
    void AddParameter(const XiString& name) { parameters_.Append(name); }
    int32_t GetTokenCount() const noexcept { return tokens_.GetCount(); }
    XiResToken GetTokenAt(int32_t index) const { return XiResToken::Cast(tokens_.At(index)); }
    XiResTokenImp* TokenAt(int32_t index) const noexcept { return tokens_.AtAs<XiResTokenImp>(index); }
    void AddToken(const XiResToken& token) { tokens_.Append(token); }
    bool IsDefinedThisPass() const noexcept { return definedThisPass_; }
    void ClearDefinedThisPass() noexcept { definedThisPass_ = false; }
    // True for a symbol written with parentheses (with or without parameters).
    bool IsFunctionLike() const noexcept { return parameters_.GetCount() > 0; }

private:
    XiString name_;                // the symbol's name
    XiStringArray parameters_{10}; // parameter names in order
    XiHandleArray tokens_{10};     // replacement tokens (XiResTokenImp) in source order
    bool definedThisPass_ = true;  // a second definition in the same pass is refused
};

using XiResSymbol = XiHandle<XiResSymbolImp>;

// Observer of a symbol table: told when symbols come and go and when the
// table is destroyed. The table holds one reference to each client.
class XiResSymbolTableClientImp : public XiImp {
    XI_TYPE_KIND(XiResSymbolTableClientImp, XiImp)

public:
    ~XiResSymbolTableClientImp() override = default;

    virtual void OnSymbolAdded(const XiHandle<XiResSymbolTableImp>& table, const XiResSymbol& symbol) = 0;
    virtual void OnSymbolRemoved(const XiHandle<XiResSymbolTableImp>& table, const XiResSymbol& symbol) = 0;
    virtual void OnTableDestroyed(const XiString& tableName) = 0;

protected:
    XiResSymbolTableClientImp() = default;
};

using XiResSymbolTableClient = XiHandle<XiResSymbolTableClientImp>;

// The #define symbols of one reader, ordered by name (compared exactly, case
// matters), with the clients told of additions and removals. A symbol copied
// into another table is shared, not copied. Within one pass a name can be
// defined once; after ClearDefinedThisPass a later definition replaces it.
class XiResSymbolTableImp : public XiImp {
    XI_TYPE_KIND(XiResSymbolTableImp, XiImp)

public:
    using CreationHook = void (*)(const XiHandle<XiResSymbolTableImp>& table);

    // An empty table; then the creation hook, when set, with a handle of it.
    explicit XiResSymbolTableImp(const XiString& name);
    // Same name, the same symbol objects, no clients; then the creation hook.
    XiResSymbolTableImp(const XiResSymbolTableImp& other);
    // Tells every client OnTableDestroyed, then releases clients and symbols.
    ~XiResSymbolTableImp() override;

    XiResSymbolTableImp& operator=(const XiResSymbolTableImp&) = delete;

    // The symbol of that name; empty when none.
    XiResSymbol Find(const XiString& name) const;
    // The symbol's pointer without touching its count; null when none.
    // Most names asked for are no symbol: the filter answers those.
    XiResSymbolImp* FindPointer(const char* name) const { return MayHold(name) ? FindHashed(name) : nullptr; }
    // False when the table surely holds no symbol of the name (by a filter
    // of the names' first bytes); true when it may.
    bool MayHold(const char* name) const noexcept {
        const uint32_t bit = FilterBit(name);
        return (filter_[bit >> 6] >> (bit & 63)) & 1u;
    }
    // False when the name was defined in this pass (the table unchanged).
    // A symbol of an earlier pass is replaced silently; clients are told of
    // the addition.
    bool Add(const XiResSymbol& symbol);
    // False when the name is absent; clients are told of the removal.
    bool Remove(const XiString& name);
    // Appends the client unless that object is registered already.
    void AddClient(const XiResSymbolTableClient& client);
    // Removes the first registration of the object.
    void RemoveClient(const XiResSymbolTableClient& client);
    void ClearDefinedThisPass();

    const XiString& GetName() const noexcept { return name_; }
    int32_t GetCount() const noexcept { return entries_.GetCount(); }
    bool IsEmpty() const noexcept { return entries_.GetCount() == 0; }
    int32_t GetClientCount() const noexcept { return clients_.GetCount(); }

    // Installs the process-wide creation hook (null removes it).
    static void SetCreationHook(CreationHook hook) noexcept;

private:
    // The filter's bit of a name: a hash of its first two bytes (one when
    // it is shorter), read up to its first NUL as strcmp sees it.
    static uint32_t FilterBit(const char* name) noexcept {
        uint32_t key = static_cast<uint8_t>(name[0]);
        if (key != 0)
            key |= static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8;
        return (key * 0x9E3779B1u) >> (32 - kFilterBitsLog2);
    }
    void AddToFilter(const XiResSymbolImp* symbol) noexcept {
        const uint32_t bit = FilterBit(symbol->GetName().c_str());
        filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    // The filter anew from the symbols held (after a removal).
    void RebuildFilter() noexcept;
    XiResSymbolImp* FindHashed(const char* name) const;
    void CallCreationHook();
    void Notify(bool added, const XiResSymbol& symbol);

    static constexpr uint32_t kFilterBitsLog2 = 8;

    XiString name_;                  // empty for a reader's own table
    mutable XiSkipList entries_{16}; // counted XiResSymbolImp*, by name
    // The same symbols hashed by name (up to its first NUL, as strcmp sees
    // it): every name token asks, so the lookup must not walk the list. The
    // views point into the symbols' own names, which never change.
    std::unordered_map<std::string_view, XiResSymbolImp*> byName_;
    // Every symbol's FilterBit is set (a removal clears what no symbol keeps).
    uint64_t filter_[(1u << kFilterBitsLog2) / 64] = {};
    XiHandleArray clients_{10}; // XiResSymbolTableClientImp
};

using XiResSymbolTable = XiHandle<XiResSymbolTableImp>;
