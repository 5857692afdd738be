/*
 * Checks the symbol table's pass rules, client notices, copying and creation hook, and that a
 * copied token shares its value. A recording client writes each notice to a log owned by the test,
 * with + for added, - for removed and ~ for a destroyed table, so their order and number can be
 * compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/reader/symbol_table.h"

namespace {

class RecordingClient : public XiResSymbolTableClientImp {
    XI_TYPE_KIND(RecordingClient, XiResSymbolTableClientImp)

public:
    explicit RecordingClient(std::vector<std::string>* log) : log_(log) {}
    void OnSymbolAdded(const XiResSymbolTable&, const XiResSymbol& s) override {
        log_->push_back(std::string("+") + s->GetName().c_str());
    }
    void OnSymbolRemoved(const XiResSymbolTable&, const XiResSymbol& s) override {
        log_->push_back(std::string("-") + s->GetName().c_str());
    }
    void OnTableDestroyed(const XiString& name) override { log_->push_back(std::string("~") + name.c_str()); }

private:
    std::vector<std::string>* log_;
};

XiResSymbol Symbol(const char* name) {
    return XiMake<XiResSymbolImp>(XiString(name));
}

TEST(SymbolTable, OneDefinitionPerPassThenReplacement) {
    std::vector<std::string> log;
    auto table = XiMake<XiResSymbolTableImp>(XiString("t"));
    table->AddClient(XiMake<RecordingClient>(&log));

    XiResSymbol first = Symbol("A");
    EXPECT_TRUE(table->Add(first));
    // Within one pass the first definition stays: the repeat is refused, and the log compared
    // below shows no notice for it.
    EXPECT_FALSE(table->Add(Symbol("A")));
    EXPECT_TRUE(table->Find(XiString("A")).SameObject(first));
    EXPECT_TRUE(table->Find(XiString("a")).IsEmpty());

    // Opens a new pass, in which the same name is accepted again and replaces the old symbol, so
    // the count stays at 1.
    table->ClearDefinedThisPass();
    XiResSymbol second = Symbol("A");
    EXPECT_TRUE(table->Add(second));
    EXPECT_TRUE(table->Find(XiString("A")).SameObject(second));
    EXPECT_EQ(table->GetCount(), 1);
    // The replacement is announced only as an addition.
    EXPECT_EQ(log, (std::vector<std::string>{"+A", "+A"}));

    EXPECT_FALSE(table->Remove(XiString("B")));
    EXPECT_TRUE(table->Remove(XiString("A")));
    EXPECT_TRUE(table->Find(XiString("A")).IsEmpty());
    EXPECT_EQ(log.back(), "-A");
}

TEST(SymbolTable, DestructionTellsClientsAndCopiesShareSymbols) {
    std::vector<std::string> log;
    XiResSymbol a = Symbol("A");
    {
        auto table = XiMake<XiResSymbolTableImp>(XiString("edit"));
        auto client = XiMake<RecordingClient>(&log);
        table->AddClient(client);
        // Registering the same client twice must leave one entry.
        table->AddClient(client);
        EXPECT_EQ(table->GetClientCount(), 1);
        table->Add(a);
        auto copy = XiMake<XiResSymbolTableImp>(*table);
        // Clients are not copied, so the copy, destroyed first at the end of the block, has nobody
        // to tell.
        EXPECT_EQ(copy->GetClientCount(), 0);
        EXPECT_TRUE(copy->Find(XiString("A")).SameObject(a));
    }
    EXPECT_EQ(log.back(), "~edit");
    // Both tables have released the symbol, leaving only the local handle.
    EXPECT_EQ(a->GetRefCount(), 1);
}

int g_hookCalls = 0;
void CountingHook(const XiResSymbolTable& table) {
    XiResSymbolTable extra = table; // the hook may take and drop handles
    ++g_hookCalls;
}

TEST(SymbolTable, CreationHookSeesTheNewTable) {
    g_hookCalls = 0;
    XiResSymbolTableImp::SetCreationHook(CountingHook);
    {
        auto table = XiMake<XiResSymbolTableImp>(XiString());
        // The handle taken and dropped inside the hook must neither destroy the new table nor
        // leave an extra count.
        EXPECT_EQ(table->GetRefCount(), 1);
    }
    // The hook is static state, so it is cleared before other tests create tables.
    XiResSymbolTableImp::SetCreationHook(nullptr);
    EXPECT_EQ(g_hookCalls, 1);
}

TEST(Token, CopySharesTheValue) {
    XiResTokenImp token;
    token.SetKind(kXiTokenName);
    token.SetValue(XiString("x"));
    XiResTokenImp copy(token);
    EXPECT_TRUE(copy.GetValue().SameObject(token.GetValue()));
    EXPECT_EQ(copy.GetKind(), kXiTokenName);
}

} // namespace
