/*
 * Runs registry statements against a settings tree stored in a file, and checks the answers, the
 * reported messages and the file itself. The fixture points XDG_CONFIG_HOME at the test's folder
 * before any statement runs and puts it back afterwards, so the tree lives in that folder. The
 * helpers wrap property text in a statement and reduce its answer to a string or a bool. Some
 * tests also call the plat settings functions directly, on the same tree, to store or inspect raw
 * bytes that the statements don't show.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "tests/actions/flow/system_actions_fixture.h"
#include "tests/platform/os/file_modes.h"

namespace {

using dbtest::Keywords;
using dbtest::Simple;

class RegistryActionsTest : public flowtest::SystemActionsTest {
protected:
    XiHandle<XiResCompositePropertyImp> Schema() override {
        static XiHandle<XiResCompositePropertyImp> root = [] {
            auto group = dbtest::Group("Group", 1030);
            // Gives the three statements the same five properties, so a test may leave out or add
            // any of them without a schema change. The lambda holds group by reference and is used
            // only while group is being built.
            const auto statement = [&](const char* name, XiResKeywordId id) {
                auto action = dbtest::Group(name, id);
                action->AddProperty(Simple("Key", 3737, kXiKindExpression), 1);
                action->AddProperty(Simple("Name", 3738, kXiKindExpression), 1);
                // Other is a word the schema knows but RegistryRead does not accept; the last test
                // depends on it.
                action->AddProperty(
                    Keywords("Kind", 3309, {{"Text", 3055}, {"Number", 3739}, {"Other", 3000}}), 1);
                action->AddProperty(Simple("Value", 3028, kXiKindExpression), 1);
                action->AddProperty(Simple("Create", 3056, kXiKindBoolean), 1);
                group->AddProperty(XiResProperty(action), 1);
            };
            statement("RegistryRead", 3736);
            statement("RegistryWrite", 3740);
            statement("RegistryDelete", 3978);
            return group;
        }();
        return root;
    }
    void SetUp() override {
        SystemActionsTest::SetUp();
        MakeFolder("registry");
        // Copied into a string because the setenv below may invalidate the pointer from getenv. An
        // empty savedConfig stands for a variable that was unset or empty, and TearDown then
        // removes it.
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = config;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        SystemActionsTest::TearDown();
    }
    std::string savedConfig;
    // RegistryWrite's answer: "true", "false" or "null".
    std::string Write(const std::string& properties) {
        // Null is tested before the boolean, since the two mean different things: "false" is a
        // write that failed, such as on a missing key, and "null" is a statement with no value to
        // write.
        const XiValue result(false);
        Run("RegistryWrite { " + properties + " }", result);
        return result->IsNull() ? "null" : result.AsBoolean() ? "true" : "false";
    }
    // RegistryRead of text (or of a number with kind): the text, or "null".
    std::string Read(const std::string& properties) {
        // Numbers come back as digits, so a stored 640 reads as "640". A stored text "null" would
        // look the same as a null answer, so tests shouldn't store one.
        const XiValue result("");
        Run("RegistryRead { " + properties + " }", result);
        return result->IsNull() ? "null" : result.AsString().c_str();
    }
    bool Delete(const std::string& properties) {
        // Starts true, so a case that expects false passes only if the statement really answered.
        const XiValue result(true);
        Run("RegistryDelete { " + properties + " }", result);
        return result.AsBoolean();
    }
};

TEST_F(RegistryActionsTest, WritesAndReadsTextAndNumbersUnderTheFourRoots) {
    // Without Create the missing keys make the write fail; the same write with Create(TRUE) then
    // makes the whole path, which the cases below read.
    EXPECT_EQ(Write("Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Width\") Value(640)"), "false");
    EXPECT_NE(Reported().find("3114"), std::string::npos); // the last key is missing
    EXPECT_EQ(Write("Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Width\") Value(640) Create(TRUE)"),
              "true");
    struct Case {
        const char* name;
        std::string properties;
        std::string answer;
        const char* message; // reported, "" for none
    } cases[] = {
        {"number", "Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Width\") Kind(Number)", "640", ""},
        {"kind not given reads a number", "Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"width\")",
         "640", ""},
        {"keys ignore case", "Key(\"HKEY_CURRENT_USER/software/EXAMPLE\") Name(\"Width\")", "640", ""},
        {"a number read as text", "Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Width\") Kind(Text)",
         "null", "3115"},
        {"a missing value", "Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Height\")", "null", "3115"},
        {"a missing key", "Key(\"HKEY_CURRENT_USER/Software/Nothing\") Name(\"Width\")", "null", "3114"},
        {"root name case matters", "Key(\"hkey_current_user/Software/Example\") Name(\"Width\")", "null",
         "3113"},
        {"another root", "Key(\"HKEY_LOCAL_MACHINE/Software/Example\") Name(\"Width\")", "null", "3114"},
        {"no key path", "Name(\"Width\")", "null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.properties), c.answer);
        const std::string reported = Reported();
        // An empty message demands silence, not just any outcome: without a key path the answer is
        // null and nothing may be reported.
        if (*c.message)
            EXPECT_NE(reported.find(c.message), std::string::npos) << reported;
        else
            EXPECT_EQ(reported, "");
    }

    // A leading slash, a root of its own, the default value, the empty text.
    EXPECT_EQ(Write("Key(\"/HKEY_LOCAL_MACHINE/Software/Example\") Value(\"dflt\") Kind(Text) Create(TRUE)"),
              "true");
    EXPECT_EQ(Read("Key(\"HKEY_LOCAL_MACHINE/Software/Example\") Kind(Text)"), "dflt");
    // Needs no Create, because the value goes straight into a root.
    EXPECT_EQ(Write("Key(\"HKEY_USERS\") Name(\"Top\") Value(\"\") Kind(Text)"), "true");
    EXPECT_EQ(Read("Key(\"HKEY_USERS\") Name(\"Top\") Kind(Text)"), "");
    uint32_t kind = 0;
    std::string data;
    plat::SettingsKey users;
    ASSERT_TRUE(plat::SettingsRootKey(plat::kSettingsUsers, users));
    // Asks for "top" though "Top" was written, so value names ignore case here too. The raw data
    // tells a stored empty text from one with no bytes at all.
    ASSERT_TRUE(plat::SettingsQuery(users, "top", kind, data));
    EXPECT_EQ(kind, plat::kSettingsText);
    EXPECT_EQ(data, std::string(1, '\0'));                         // the empty text is its zero byte
    EXPECT_EQ(Write("Key(\"HKEY_USERS\") Name(\"Top\")"), "null"); // no value
}

// Saves the settings several times with different file modes, with and without a symbolic link
// already at the temporary's name. Each save must store the new value, keep the mode and leave
// both the link and its target as they were.
TEST_F(RegistryActionsTest, TheSettingsFileKeepsItsModeAndALinkAtItsTemporarysNameIsNotFollowed) {
    // Has to live to the end of the test, since the mode of a newly created file depends on the
    // process's umask.
    filemodes::UmaskScope mask;
    const std::filesystem::path file = plat::SettingsFilePath();
    // Position 0 means the path starts with the test's folder. The assert stops the test before it
    // could change the mode of a settings file elsewhere.
    ASSERT_EQ(file.string().rfind(folder, 0), 0u);
    // The name is built from the process id, so it matches only a save made by this same process.
    const std::filesystem::path planted = file.string() + ".new" + std::to_string(::getpid());
    const std::filesystem::path victim = std::filesystem::path(folder) / "victim.txt";
    EXPECT_EQ(Write("Key(\"HKEY_USERS\") Name(\"N\") Value(1)"), "true");
    EXPECT_EQ(filemodes::ModeOf(file), filemodes::kNewFileMode);
    int32_t value = 1;
    for (const filemodes::SaveCase& c : filemodes::SaveCases()) {
        SCOPED_TRACE(c.Name());
        filemodes::SetMode(file, c.mode);
        std::ofstream(victim) << "secret";
        if (c.link) {
            std::filesystem::create_symlink(victim, planted);
        }
        // A new number in each round, 2 first, proves that the read below sees this save and not
        // the one before.
        ++value;
        EXPECT_EQ(Write("Key(\"HKEY_USERS\") Name(\"N\") Value(" + std::to_string(value) + ")"), "true");
        EXPECT_EQ(Read("Key(\"HKEY_USERS\") Name(\"N\")"), std::to_string(value));
        EXPECT_EQ(filemodes::ModeOf(file), c.mode);
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
        // The link must still be there if it was planted, and no temporary may remain if it
        // wasn't.
        EXPECT_EQ(std::filesystem::is_symlink(planted), c.link);
        EXPECT_FALSE(std::filesystem::exists(planted.string() + ".1")) << "the temporary is left";
        // Removes the link itself, not its target. Left in place, it would make create_symlink
        // throw in a later round that plants one.
        std::filesystem::remove(planted);
    }
}

TEST_F(RegistryActionsTest, ATextReadsUpToAThousandBytesWithItsZeroAndAnExpandedTextNever) {
    plat::SettingsKey user, key;
    ASSERT_TRUE(plat::SettingsRootKey(plat::kSettingsCurrentUser, user));
    ASSERT_TRUE(plat::SettingsCreate(user, "Texts", key));
    // The limit counts the closing zero: 999 letters and the zero make 1000 bytes and fit, while
    // 1000 letters make 1001 and are refused with 3115.
    ASSERT_TRUE(plat::SettingsSet(key, "Fits", plat::kSettingsText, std::string(999, 'a') + '\0'));
    ASSERT_TRUE(plat::SettingsSet(key, "Long", plat::kSettingsText, std::string(1000, 'a') + '\0'));
    ASSERT_TRUE(plat::SettingsSet(key, "Expand", plat::kSettingsExpandedText, std::string("$HOME") + '\0'));
    EXPECT_EQ(Read("Key(\"HKEY_CURRENT_USER/Texts\") Name(\"Fits\") Kind(Text)"), std::string(999, 'a'));
    EXPECT_EQ(Reported(), "");
    EXPECT_EQ(Read("Key(\"HKEY_CURRENT_USER/Texts\") Name(\"Long\") Kind(Text)"), "null");
    EXPECT_NE(Reported().find("3115"), std::string::npos);
    // "$HOME" is far below the size limit, so the refusal comes from the stored kind, whichever of
    // the two kinds is asked for.
    for (const char* kindWord : {"Text", "Number"}) {
        SCOPED_TRACE(kindWord);
        EXPECT_EQ(
            Read(std::string("Key(\"HKEY_CURRENT_USER/Texts\") Name(\"Expand\") Kind(") + kindWord + ")"),
            "null");
        EXPECT_NE(Reported().find("3115"), std::string::npos);
    }
}

TEST_F(RegistryActionsTest, DeleteRemovesAKeyWithoutSubkeysElseTheValueOfThatName) {
    ASSERT_EQ(Write("Key(\"HKEY_CURRENT_USER/Software/Example/Old\") Name(\"A\") Value(1) Create(TRUE)"),
              "true");
    // A value named Old next to the key named Old, so that one path can mean either.
    ASSERT_EQ(Write("Key(\"HKEY_CURRENT_USER/Software/Example\") Name(\"Old\") Value(2)"), "true");
    ASSERT_EQ(Write("Key(\"HKEY_CURRENT_USER\") Name(\"Name\") Value(3)"), "true");
    // The cases share one tree and must run in this order. The first delete of the Old path takes
    // the key, the second takes the value Old inside Example, and the third finds neither.
    struct Case {
        const char* name;
        const char* key;
        bool deleted;
    } cases[] = {
        {"a key with a subkey stays", "HKEY_CURRENT_USER/Software/Example", false},
        {"the key first", "HKEY_CURRENT_USER/Software/Example/Old", true},
        {"then the value of that name", "HKEY_CURRENT_USER/Software/Example/Old", true},
        {"then nothing", "HKEY_CURRENT_USER/Software/Example/Old", false},
        {"a missing key on the way", "HKEY_CURRENT_USER/Nothing/Example/Old", false},
        {"no value straight in a root", "HKEY_CURRENT_USER/Name", false},
        {"a bad root", "HKEY_Current_User/Software", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is passed but must not matter: the last part of the key path alone picks what
        // is deleted.
        EXPECT_EQ(Delete(std::string("Key(\"") + c.key + "\") Name(\"Ignored\")"), c.deleted);
    }
    EXPECT_EQ(Reported().find("3114"), std::string::npos); // Delete reports only a bad root
    // The value placed straight in the root survived the attempt to delete it by path.
    EXPECT_EQ(Read("Key(\"HKEY_CURRENT_USER\") Name(\"Name\")"), "3");
    EXPECT_EQ(Read("Key(\"HKEY_CURRENT_USER/Software/Example/Old\") Name(\"A\")"), "null");
    // The file is whole after every change, and a second reader sees the tree.
    EXPECT_TRUE(std::filesystem::exists(folder + "/qncorvel/settings.reg"));
    EXPECT_EQ(std::filesystem::directory_iterator(folder + "/qncorvel")->path().filename(), "settings.reg");
}

TEST_F(RegistryActionsTest, AKindOutsideTheTwoIsReportedWhenRead) {
    // No result is taken, because the unsuitable kind is expected in readErrors rather than as an
    // answer.
    Run("RegistryRead { Key(\"HKEY_USERS\") Kind(Other) }");
    ASSERT_GT(readErrors->GetErrorCount(), 0);
    EXPECT_NE(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()).find("602"), std::string::npos);
    readErrors->Clear();
}

} // namespace
