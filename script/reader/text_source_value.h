#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/string.h"
#include "core/expr/expr_node.h"
#include "core/defs/scope.h"

// A script text that reaches the system at run time (a value typed into a
// field, an expression kept as text) read into an expression with the same
// syntax as project files. A small value object made on the spot.
struct XiResTextSource {
    XiResTextSource(const XiError& errors, const XiString& text, const XiResScope& context)
        : text(text), context(context), errors(errors) {}

    // One value expression of the text, unbound; empty when the text holds
    // none or reading it failed (the messages went to the receiver).
    void ParseValue(XiExpr& out);
    // One expression through the definition text parser. Without a subject
    // name it is bound at once in the context, as an action argument is
    // bound, and the bound expression is returned; with one it is returned
    // unbound. The flag is passed by callers and not used here.
    void ParseExpression(XiExpr& out, uint8_t flag, const XiString& subjectName, bool bindFlag);

    XiString text;                // the script text to read
    XiResScope context; // where names are resolved
    XiError errors;               // receives syntax and binding errors
};
