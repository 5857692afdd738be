#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/object.h"
#include "core/string.h"

class XiExprImp;
class XiExpr;
class XiValueImp;

// The five text forms of an expression tree. The form also picks the column
// of the operator text table: script (forms 0 and 4), query, SQL, English.
enum XiExprTextForm : uint32_t {
    kXiTextScript = 0,
    kXiTextQuery = 1,
    kXiTextSql = 2,
    kXiTextEnglish = 3,
    kXiTextPostfix = 4,
};

// Base of every context in which expressions are bound and evaluated: the
// script scopes, the database contexts and the run-time context derive from
// it. It carries the error collection of binding and evaluation and a kind
// number, which is the null mode of comparisons (0: a null is not comparable,
// 1: nulls first, 2: nulls last). Contexts are shared through handles.
class XiExprContextImp : public XiImp {
    XI_TYPE_OWN(XiExprContextImp)

public:
    explicit XiExprContextImp(uint32_t kind) noexcept : kind_(kind) {}
    ~XiExprContextImp() override = default;

    XiExprContextImp& operator=(const XiExprContextImp&) = delete;

    // A new context of the same kind that shares this context's error
    // collection (the collection is made first, so that both see one).
    virtual void Clone(XiHandle<XiExprContextImp>& out);

    // The error collection, made empty on the first call; the same object on
    // every later call.
    const XiError& GetErrors() {
        if (errors_.IsEmpty())
            MakeErrors();
        return errors_;
    }
    // Whether an error stands in the collection (its code is not 0). The
    // collection is always of the plain error class (this class makes it,
    // a copy shares it), so its code is read without a virtual call.
    [[gnu::always_inline]] bool HasPendingError() { return GetErrors()->XiErrorImp::GetCode() != 0; }
    uint32_t GetKind() const noexcept { return kind_; }

    // Whether the expression depends on the item, a context whose values
    // changed: here, whether it names something of it; false for an empty
    // expression. The argument is free for a derived context's own use.
    virtual bool ExprRefersTo(const XiHandle<XiExprContextImp>& item, const XiExpr& expression,
                              const XiHandleBase& argument);

protected:
    // Shares the other's error collection handle as it stands.
    XiExprContextImp(const XiExprContextImp& other) noexcept
        : XiImp(other), errors_(other.errors_), kind_(other.kind_) {}

private:
    void MakeErrors();

    XiError errors_; // empty until first asked for
    uint32_t kind_;  // null mode of comparisons, fixed at construction
};

using XiExprContext = XiHandle<XiExprContextImp>;

// Base of the name resolver that Bind hands to the nodes of a tree. The
// script resolver and the filter parser of the database layer derive from it.
class XiExprParserImp : public XiImp {
    XI_TYPE_OWN(XiExprParserImp)

public:
    // Makes a new, empty error receiver.
    XiExprParserImp();
    ~XiExprParserImp() override = default;

    XiExprParserImp(const XiExprParserImp&) = delete;
    XiExprParserImp& operator=(const XiExprParserImp&) = delete;

    // The bound node that replaces the given one (an identifier or a call).
    virtual void Resolve(XiExpr& out, const XiExpr& node) = 0;
    // Told of every operator node before its operands are bound; nothing here.
    virtual void NotifyBind(const XiExpr& node);

    const XiError& GetErrors() const noexcept { return errors_; }

private:
    XiError errors_; // receives the errors of resolution
};

using XiExprParser = XiHandle<XiExprParserImp>;

// How a server reads a backslash in an SQL text literal: as itself (the
// standard), or as the start of an escape (MySQL and MariaDB by default).
enum class XiSqlBackslash : uint8_t { kLiteral, kEscape };

// Appends the text as an SQL text literal that the server reads back as
// exactly these bytes: in single quotes, each single quote doubled and,
// where the server reads escapes, each backslash doubled; every other byte
// (line ends, tabs, control characters, bytes above 127) as it is.
void XiAppendSqlStringLiteral(XiString& out, const char* text, int32_t length, XiSqlBackslash backslashes);

// How a tree becomes text: the form and whether dotted names keep their
// qualifier in SQL. Rendering is a double dispatch: a node's ToText asks the
// text info to RenderExpression, which calls back the node's RenderText, so a
// subclass (an SQL dialect) can change how every node and literal looks.
class XiExprTextInfoImp : public XiImp {
    XI_TYPE_OWN(XiExprTextInfoImp)

public:
    // backslashes: how the server that reads the SQL form takes a backslash
    // in a text literal.
    XiExprTextInfoImp(uint32_t form, bool qualifiedNames,
                      XiSqlBackslash backslashes = XiSqlBackslash::kLiteral) noexcept
        : form_(form), qualified_(qualifiedNames ? 1 : 0), backslashes_(backslashes) {}
    ~XiExprTextInfoImp() override = default;

    XiExprTextInfoImp(const XiExprTextInfoImp&) = delete;
    XiExprTextInfoImp& operator=(const XiExprTextInfoImp&) = delete;

    // The literal text of a value in this form: texts quoted and escaped
    // (in SQL as XiAppendSqlStringLiteral writes them),
    // 'T' and 'F' in SQL, dates in quotes; a null is empty in SQL, else "NULL".
    virtual void FormatLiteral(XiString& out, const XiHandle<XiValueImp>& value);
    // The node's RenderText with this text info.
    virtual void RenderExpression(XiString& out, const XiExpr& expr);
    // The character that encloses names in SQL text: the double quote.
    virtual char GetQuoteChar();

    uint32_t GetForm() const noexcept { return form_; }
    bool IsQualified() const noexcept { return qualified_ != 0; }

private:
    uint32_t form_;              // XiExprTextForm
    uint8_t qualified_;          // dotted names keep the part before the first dot
    XiSqlBackslash backslashes_; // how the SQL form's server reads a backslash in a text
};

using XiExprTextInfo = XiHandle<XiExprTextInfoImp>;

// Order of two operator codes' precedence levels: 0 when equal, -1 when a
// binds tighter (a smaller level), 1 otherwise. A leaf has code 0, level 0.
int32_t ComparePrecedence(int32_t a, int32_t b) noexcept;

// Appends the text with the escapes of a script text literal: backslash
// sequences for the control characters 7-13, the double quote and the
// backslash, three octal digits for the other characters below 128 that are
// not printable; every other byte unchanged.
void XiEscapeLiteralText(XiString& out, const char* text, int32_t length);
