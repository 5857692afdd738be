#include "xi/classes/command_line.h"

#include <cassert>
#include <cstring>

#include "platform/os/string_compare.h"

CommandLineParser::CommandLineParser(char** argv, const CommandLineOption* options, int32_t argc)
    : argv_(argv), options_(options), argc_(argc) {
    assert(options != nullptr);
    assert(argc == 0 || argv != nullptr);
}

int32_t CommandLineParser::NextOption() {
    if (index_ >= argc_)
        return 0;
    result_ = 0;
    while (index_ < argc_ && result_ == 0) {
        const char* text = argv_[index_];
        if (text[0] == '-' && text[1] == '-') {
            ReadLong(text + 2);
        } else if (text[0] == '-' && text[1] != '\0' && text[2] == '\0') {
            ReadShort(text[1]);
        } else if (text[0] == '-') {
            // A lone dash, or letters run together with a value: the whole
            // argument is skipped, never taken as a plain argument.
            result_ = -1;
            ++index_;
        } else {
            positionals_.Append(XiString(text));
            ++index_;
        }
    }
    return result_;
}

bool CommandLineParser::NextPositional(XiString& out) {
    if (handedOut_ >= positionals_.GetCount())
        return false;
    out = positionals_.At(handedOut_++);
    return true;
}

void CommandLineParser::ReadLong(const char* text) {
    const char* equals = std::strchr(text, '=');
    const int32_t length =
        equals ? static_cast<int32_t>(equals - text) : static_cast<int32_t>(std::strlen(text));
    // An empty name ("--" alone, or "--=x") would match every row by its
    // empty prefix; it names no option.
    if (length > 0) {
        const XiString name(text, length);
        for (const CommandLineOption* row = options_; row->kind != kCommandLineTableEnd; ++row) {
            if (row->longName == nullptr || row->longName[0] == '\0')
                continue;
            if (plat::XinStringCompareN(row->longName, name.c_str(), length) != 0)
                continue;
            TakeOption(*row, equals ? equals + 1 : nullptr, equals != nullptr);
            return;
        }
    }
    result_ = -1;
    ++index_;
}

void CommandLineParser::TakeOption(const CommandLineOption& option, const char* inlineValue, bool hasInline) {
    Found(option);
    if (option.kind == kCommandLineFlag) {
        if (option.target)
            *static_cast<bool*>(option.target) = true;
        ++index_;
    } else {
        TakeValue(option, inlineValue, hasInline);
    }
}

void CommandLineParser::ReadShort(char letter) {
    for (const CommandLineOption* row = options_; row->kind != kCommandLineTableEnd; ++row) {
        if (row->letter == 0 || row->letter != letter)
            continue;
        TakeOption(*row, nullptr, false);
        return;
    }
    result_ = -1;
    ++index_;
}

void CommandLineParser::Found(const CommandLineOption& option) {
    result_ = option.result;
}

void CommandLineParser::TakeValue(const CommandLineOption& option, const char* inlineValue, bool hasInline) {
    const char* value = inlineValue;
    if (hasInline) {
        if (value[0] == '\0')
            value = nullptr;
    } else if (index_ + 1 < argc_) {
        value = argv_[++index_];
    }
    ++index_;
    if (value == nullptr) {
        result_ = -1;
        return;
    }
    if (option.target)
        *static_cast<XiString*>(option.target) = XiString(value);
}
