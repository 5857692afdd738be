#include "script/reader/symbol_table.h"

#include <cstring>

namespace {

XiResSymbolTableImp::CreationHook g_creationHook = nullptr;

// Symbol names are compared byte for byte: the exact, case-sensitive test
// that #define names need, and cheap on the path every name token takes.
int CompareSymbolWithName(const void* item, const void* key) {
    return std::strcmp(static_cast<const XiResSymbolImp*>(item)->GetName().c_str(),
                       static_cast<const char*>(key));
}

int CompareSymbols(const void* item, const void* key) {
    return std::strcmp(static_cast<const XiResSymbolImp*>(item)->GetName().c_str(),
                       static_cast<const XiResSymbolImp*>(key)->GetName().c_str());
}

std::string_view KeyOf(const XiResSymbolImp* symbol) {
    return std::string_view(symbol->GetName().c_str());
}

void ReleaseSymbol(void* item) {
    XiBaseObject::Release(static_cast<XiResSymbolImp*>(item));
}

} // namespace

XiResSymbolTableImp::XiResSymbolTableImp(const XiString& name) : name_(name) {
    CallCreationHook();
}

XiResSymbolTableImp::XiResSymbolTableImp(const XiResSymbolTableImp& other)
    : XiImp(other), name_(other.name_) {
    XiSkipListIterator it(other.entries_);
    for (; it.IsValid(); it.Next()) {
        auto* symbol = static_cast<XiResSymbolImp*>(it.Current());
        if (!entries_.Insert(symbol, CompareSymbols))
            continue;
        XiBaseObject::AddRef(symbol);
        byName_.emplace(KeyOf(symbol), symbol);
        AddToFilter(symbol);
    }
    CallCreationHook();
}

XiResSymbolTableImp::~XiResSymbolTableImp() {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.AtAs<XiResSymbolTableClientImp>(i)->OnTableDestroyed(name_);
    clients_.RemoveAll();
    byName_.clear();
    XiSkipListIterator it(entries_);
    while (it.IsValid())
        ReleaseSymbol(it.DetachCurrent());
    entries_.Reset();
}

void XiResSymbolTableImp::CallCreationHook() {
    if (!g_creationHook)
        return;
    // The hook may take and drop handles of the table: hold it meanwhile.
    IncRef();
    {
        XiResSymbolTable self(this);
        g_creationHook(self);
    }
    DecRef();
}

XiResSymbol XiResSymbolTableImp::Find(const XiString& name) const {
    return XiResSymbol(FindPointer(name.c_str()));
}

XiResSymbolImp* XiResSymbolTableImp::FindHashed(const char* name) const {
    auto found = byName_.find(std::string_view(name));
    return found == byName_.end() ? nullptr : found->second;
}

bool XiResSymbolTableImp::Add(const XiResSymbol& symbol) {
    XiResSymbolImp* present = FindPointer(symbol->GetName().c_str());
    if (present) {
        if (present->IsDefinedThisPass())
            return false;
        entries_.Remove(present->GetName().c_str(), CompareSymbolWithName);
        byName_.erase(KeyOf(present));
        ReleaseSymbol(present);
    }
    if (!entries_.Insert(symbol.Get(), CompareSymbols))
        return false;
    XiBaseObject::AddRef(symbol.Get());
    byName_.emplace(KeyOf(symbol.Get()), symbol.Get());
    AddToFilter(symbol.Get());
    Notify(true, symbol);
    return true;
}

bool XiResSymbolTableImp::Remove(const XiString& name) {
    void* item = entries_.Remove(name.c_str(), CompareSymbolWithName);
    if (!item)
        return false;
    // Kept alive by this handle while the clients are told of it.
    XiResSymbol removed(static_cast<XiResSymbolImp*>(item));
    byName_.erase(KeyOf(removed.Get()));
    RebuildFilter();
    ReleaseSymbol(item);
    Notify(false, removed);
    return true;
}

void XiResSymbolTableImp::RebuildFilter() noexcept {
    for (uint64_t& word : filter_)
        word = 0;
    for (const auto& entry : byName_)
        AddToFilter(entry.second);
}

void XiResSymbolTableImp::Notify(bool added, const XiResSymbol& symbol) {
    if (clients_.GetCount() == 0)
        return;
    XiResSymbolTable self(this);
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        auto* client = clients_.AtAs<XiResSymbolTableClientImp>(i);
        if (added)
            client->OnSymbolAdded(self, symbol);
        else
            client->OnSymbolRemoved(self, symbol);
    }
}

void XiResSymbolTableImp::AddClient(const XiResSymbolTableClient& client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        if (clients_.At(i).Get() == client.Get())
            return;
    clients_.Append(client);
}

void XiResSymbolTableImp::RemoveClient(const XiResSymbolTableClient& client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        if (clients_.At(i).Get() == client.Get()) {
            clients_.RemoveAt(i);
            return;
        }
    }
}

void XiResSymbolTableImp::ClearDefinedThisPass() {
    for (XiSkipListIterator it(entries_); it.IsValid(); it.Next())
        static_cast<XiResSymbolImp*>(it.Current())->ClearDefinedThisPass();
}

void XiResSymbolTableImp::SetCreationHook(CreationHook hook) noexcept {
    g_creationHook = hook;
}
