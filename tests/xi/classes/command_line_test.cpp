#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xi/classes/command_line.h"

namespace {

// A table like the executable's: a value option, a flag, an option stored
// silently and one whose row has no long name.
struct Targets {
    XiString host, port, silent, path;
    bool verbose = false;
};

std::vector<CommandLineOption> MakeTable(Targets& t) {
    return {
        {"host", 'h', kCommandLineValue, &t.host, 10},     {"port", 'p', kCommandLineValue, &t.port, 1},
        {"verbose", 'v', kCommandLineFlag, &t.verbose, 2}, {"silent", 's', kCommandLineValue, &t.silent, 0},
        {"", 'R', kCommandLineValue, &t.path, 6},          {nullptr, 0, kCommandLineTableEnd, nullptr, 0},
    };
}

struct Parsed {
    std::vector<int32_t> results;
    std::vector<std::string> plain;
};

Parsed Parse(std::vector<std::string> args, const CommandLineOption* table) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    CommandLineParser parser(argv.data(), table, static_cast<int32_t>(argv.size()));
    Parsed run;
    for (int32_t r = parser.NextOption(); r != 0; r = parser.NextOption())
        run.results.push_back(r);
    XiString text;
    while (parser.NextPositional(text))
        run.plain.emplace_back(text.c_str());
    return run;
}

TEST(CommandLineParser, OptionsValuesAndPlainArguments) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<int32_t> results;
        std::vector<std::string> plain;
        const char* host;
        const char* port;
        bool verbose;
    };
    const Case cases[] = {
        {"short value then plain", {"-p", "80", "file"}, {1}, {"file"}, "", "80", false},
        {"long with equals", {"--host=server"}, {10}, {}, "server", "", false},
        {"long with next argument", {"--host", "server", "a"}, {10}, {"a"}, "server", "", false},
        {"long by prefix", {"--ho=server"}, {10}, {}, "server", "", false},
        {"first row wins a shared prefix", {"--p=7"}, {1}, {}, "", "7", false},
        {"equals with nothing after", {"--host=", "a"}, {-1}, {"a"}, "", "", false},
        {"value option last", {"a", "-h"}, {-1}, {"a"}, "", "", false},
        {"long value option last", {"--port"}, {-1}, {}, "", "", false},
        {"letters run together", {"-hserver", "b"}, {-1}, {"b"}, "", "", false},
        {"lone dash", {"-", "b"}, {-1}, {"b"}, "", "", false},
        {"unknown long", {"--nothing", "b"}, {-1}, {"b"}, "", "", false},
        {"unknown short", {"-x", "b"}, {-1}, {"b"}, "", "", false},
        {"flag long ignores a value", {"--verbose=no"}, {2}, {}, "", "", true},
        {"flag short", {"-v", "a", "b"}, {2}, {"a", "b"}, "", "", true},
        // An empty name would match the first row; it names no option, and
        // the row without a long name is reached only by its letter.
        {"two dashes alone", {"--", "a"}, {-1}, {"a"}, "", "", false},
        {"empty name with a value", {"--=x"}, {-1}, {}, "", "", false},
        {"value that starts with a dash", {"-h", "-v"}, {10}, {}, "-v", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Targets t;
        const auto table = MakeTable(t);
        const Parsed run = Parse(c.args, table.data());
        EXPECT_EQ(run.results, c.results);
        EXPECT_EQ(run.plain, c.plain);
        EXPECT_STREQ(t.host.c_str(), c.host);
        EXPECT_STREQ(t.port.c_str(), c.port);
        EXPECT_EQ(t.verbose, c.verbose);
    }
}

TEST(CommandLineParser, SilentOptionsAreStoredWithinOneCall) {
    Targets t;
    const auto table = MakeTable(t);
    std::vector<std::string> args = {"prog", "-s", "one", "--silent=two", "x", "-v", "y"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    CommandLineParser parser(argv.data(), table.data(), static_cast<int32_t>(argv.size()));
    // The first call passes both silent options and the plain argument and
    // stops at the flag; what follows it is not read yet.
    EXPECT_EQ(parser.NextOption(), 2);
    EXPECT_STREQ(t.silent.c_str(), "two");
    XiString text("unchanged");
    EXPECT_TRUE(parser.NextPositional(text));
    EXPECT_STREQ(text.c_str(), "x");
    EXPECT_FALSE(parser.NextPositional(text));
    EXPECT_STREQ(text.c_str(), "x");
    EXPECT_EQ(parser.NextOption(), 0);
    EXPECT_TRUE(parser.NextPositional(text));
    EXPECT_STREQ(text.c_str(), "y");
}

TEST(CommandLineParser, RowWithoutLongNameIsReachedByLetterOnly) {
    Targets t;
    const auto table = MakeTable(t);
    const Parsed run = Parse({"-R", "/tmp/target", "--R=x"}, table.data());
    EXPECT_EQ(run.results, (std::vector<int32_t>{6, -1}));
    EXPECT_STREQ(t.path.c_str(), "/tmp/target");
}

} // namespace
