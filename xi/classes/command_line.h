#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/string.h"

// What an option does with the argument it finds.
enum CommandLineOptionKind : int32_t {
    kCommandLineFlag = 0,     // the target, a bool, becomes true
    kCommandLineValue = 1,    // the target, an XiString, receives the value
    kCommandLineTableEnd = 2, // the row that ends a table
};

// One row of an option table; a table ends with a row of kind
// kCommandLineTableEnd. The table and its targets outlive the parser.
struct CommandLineOption {
    const char* longName; // matched after "--" by the given prefix; null or empty never matches
    char letter;          // matched after a single "-"; 0 never matches
    int32_t kind;         // CommandLineOptionKind
    void* target;         // bool* for a flag, XiString* for a value; may be null
    int32_t result;       // handed back by NextOption; 0: stored silently, parsing goes on
};

// Walks the start arguments against an option table. Each NextOption call
// answers the result of the next option whose result is not 0, storing the
// values of the options it passes; plain arguments are collected in order
// and handed out by NextPositional. Argument 0, the program path, is skipped.
class CommandLineParser {
public:
    // REQUIRES: argv holds argc texts; options ends with a kCommandLineTableEnd row.
    CommandLineParser(char** argv, const CommandLineOption* options, int32_t argc);

    CommandLineParser(const CommandLineParser&) = delete;
    CommandLineParser& operator=(const CommandLineParser&) = delete;

    // The next option's result; -1 for an argument that is malformed, not in
    // the table or lacks its value (the argument is skipped); 0 once every
    // argument is used up.
    int32_t NextOption();
    // The next plain argument collected so far; out is left unchanged and
    // false answered when none is left.
    bool NextPositional(XiString& out);

private:
    void ReadLong(const char* text);
    void ReadShort(char letter);
    // Finds the value of a value option (inline when given, else the next
    // argument) and stores it; -1 when there is none.
    void TakeValue(const CommandLineOption& option, const char* inlineValue, bool hasInline);
    void Found(const CommandLineOption& option);
    // The option found: a flag is set and its argument passed, a value
    // option's value taken as TakeValue does.
    void TakeOption(const CommandLineOption& option, const char* inlineValue, bool hasInline);

    char** argv_;                      // the arguments, not owned
    const CommandLineOption* options_; // the table, not owned
    int32_t argc_;
    int32_t handedOut_ = 0;         // plain arguments already given by NextPositional
    XiStringArray positionals_{10}; // plain arguments in order
    int32_t index_ = 1;             // the argument looked at next
    int32_t result_ = 0;            // the answer being built by NextOption
};
