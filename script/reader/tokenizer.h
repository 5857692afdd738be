#pragma once

#include <cstdint>

// The reserved words of the script reader, recognised in any letter case and
// never replaced by #define symbols: "AND", "CONVERTTOVARIABLE", "EXACTLY",
// "FALSE", "LIKE", "NOT", "OR" and "TRUE".
struct XiReservedWord {
    int32_t kind; // token kind: 11 for the operator words, 6 for TRUE and FALSE
    int32_t code; // operator code of kind 11; 1 for TRUE and 0 for FALSE
};

// Looks the word (length characters) up in the word table. An ordinary name
// costs at most two character tests.
bool XiFindReservedWord(const char* word, int32_t length, XiReservedWord& out) noexcept;
