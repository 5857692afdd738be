#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/object.h"
#include "core/string.h"

class XiResBasePropertyImp;
class XiResNodeImp;
class XiBlobImp;
class XiExpr;

// Abstract writer of definition nodes. Its operations follow the structure of
// a node: begin and end of a composite, one operation per property kind, and
// the primitives with which expressions write their binary records. The
// script text writer, the binary record writer and the server's socket writer
// implement it. Every operation answers whether it wrote; "definition" is the
// property definition being written, which gives its name and keyword id.
// Writers are counted objects; whoever made one holds it by handle.
class XiResOutputImp : public XiImp {
    XI_TYPE_OWN(XiResOutputImp)

public:
    explicit XiResOutputImp(const XiError& errors) : errors_(errors) {}
    ~XiResOutputImp() override = default;

    XiResOutputImp(const XiResOutputImp&) = delete;
    XiResOutputImp& operator=(const XiResOutputImp&) = delete;

    // True for a writer of binary records (source texts are then not used).
    virtual bool IsBinary() = 0;
    [[nodiscard]] virtual bool WriteInclude(const XiString& fileName) = 0;
    [[nodiscard]] virtual bool BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) = 0;
    // False when no composite is open.
    [[nodiscard]] virtual bool EndComposite() = 0;
    [[nodiscard]] virtual bool WriteName(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) = 0;
    [[nodiscard]] virtual bool WriteString(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) = 0;
    [[nodiscard]] virtual bool WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword) = 0;
    [[nodiscard]] virtual bool WriteInteger(const XiHandle<XiResBasePropertyImp>& definition, int16_t number) = 0;
    [[nodiscard]] virtual bool WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) = 0;
    [[nodiscard]] virtual bool WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) = 0;
    [[nodiscard]] virtual bool WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) = 0;
    [[nodiscard]] virtual bool WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                             const XiHandle<XiBlobImp>& blob) = 0;
    // The expression may be empty.
    [[nodiscard]] virtual bool WriteExpression(const XiHandle<XiResBasePropertyImp>& definition, const XiExpr& expr) = 0;
    // An expression property written as a bare statement; may be empty.
    [[nodiscard]] virtual bool WriteStatement(const XiHandle<XiResBasePropertyImp>& definition, const XiExpr& expr) = 0;
    // One expression record: the code byte, then count bytes (none for 0).
    [[nodiscard]] virtual bool WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) = 0;
    // The arguments of a call by name: their count, then per argument its
    // name and its expression's record.
    [[nodiscard]] virtual bool WriteExprList(const XiHandle<XiResNodeImp>& arguments) = 0;
    // Verbatim text.
    [[nodiscard]] virtual bool WriteText(const XiString& text) = 0;

    const XiError& GetErrors() const noexcept { return errors_; }

private:
    XiError errors_; // receives the writer's failures; may be empty
};

using XiResOutput = XiHandle<XiResOutputImp>;
