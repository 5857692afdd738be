#pragma once

#include <cstdint>
#include <cstdio>

#include "core/output.h"
#include "core/error.h"
#include "core/string.h"

// Writes definition nodes as script text, the syntax that the script reader
// reads back: one line per simple property, "Name {" ... "}" around a
// composite's children, two blanks of indentation per open composite, and
// "@<id>" in place of the name of an unnamed definition. Every write answers
// false once no file is open. Destroying the writer closes the file.
class XiResOutputTextImp : public XiResOutputImp {
    XI_TYPE_KIND(XiResOutputTextImp, XiResOutputImp)

public:
    // Mode 0 creates or truncates the file, mode 1 appends to it, any other
    // mode opens nothing. Without a file, error 104 (message 664) is reported.
    XiResOutputTextImp(const XiString& fileName, const XiError& errors, int32_t mode);
    ~XiResOutputTextImp() override;

    bool IsBinary() override;
    [[nodiscard]] bool WriteInclude(const XiString& fileName) override;
    [[nodiscard]] bool BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) override;
    [[nodiscard]] bool EndComposite() override;
    [[nodiscard]] bool WriteName(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) override;
    // Line feeds, double quotes and backslashes are escaped.
    [[nodiscard]] bool WriteString(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) override;
    // A named definition writes the keyword's name, an unnamed one the number.
    [[nodiscard]] bool WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword) override;
    [[nodiscard]] bool WriteInteger(const XiHandle<XiResBasePropertyImp>& definition, int16_t number) override;
    [[nodiscard]] bool WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) override;
    // The text reads back as the same double.
    [[nodiscard]] bool WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) override;
    [[nodiscard]] bool WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) override;
    // Only the blob's size.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                     const XiHandle<XiBlobImp>& blob) override;
    // An empty expression is NULL, or nothing when its definition allows an
    // empty expression.
    [[nodiscard]] bool WriteExpression(const XiHandle<XiResBasePropertyImp>& definition, const XiExpr& expr) override;
    [[nodiscard]] bool WriteStatement(const XiHandle<XiResBasePropertyImp>& definition, const XiExpr& expr) override;
    // No binary records in text: false, nothing written.
    [[nodiscard]] bool WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) override;
    [[nodiscard]] bool WriteExprList(const XiHandle<XiResNodeImp>& arguments) override;
    [[nodiscard]] bool WriteText(const XiString& text) override;

    bool IsOpen() const noexcept { return file_ != nullptr; }
    // Closes the file; false when any write, the flush or the close failed,
    // so that a caller can keep the old file instead of a cut one.
    [[nodiscard]] bool Close();
    uint32_t GetDepth() const noexcept { return depth_; }

    // The double as the writer puts it: "%g" when that reads back equal,
    // else the shortest text that does.
    static void FormatDouble(XiString& out, double number);

private:
    // The indentation, the property's name (or "@<id>"), then the value part.
    [[nodiscard]] bool WriteProperty(const XiHandle<XiResBasePropertyImp>& definition, const XiString& value);
    void Put(const XiString& text);
    void Indent();
    static void PropertyName(XiString& out, const XiHandle<XiResBasePropertyImp>& definition);
    static void ExpressionText(XiString& out, const XiExpr& expr);

    FILE* file_ = nullptr; // text-mode output; null when opening failed or closed
    bool failed_ = false;  // a write to the file failed
    uint32_t depth_ = 0;   // open composites
};
