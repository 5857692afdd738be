#pragma once

#include <cstdint>
#include <vector>

#include "core/defs/binary_record.h"
#include "core/output.h"

// The record form of message bodies: the binary record form of definition
// nodes with counted strings (one byte for up to 254 bytes, then 255 and
// wider lengths) in place of 16-bit lengths, and an end mark of the 4-byte
// word 0xFFFFFFFF alone. A body is the records of a message's top-level
// properties and the end mark.

// Appends a counted string of count bytes to out.
void AppendCountedString(std::vector<uint8_t>& out, const char* text, uint64_t count);

// Writes node records in the message form, appending to a byte buffer it
// does not own (the buffer must outlive the writer). Every write answers
// true: the form holds every value a node can carry.
class XiSocketOutputImp : public XiResOutputImp {
    XI_TYPE_KIND(XiSocketOutputImp, XiResOutputImp)

public:
    XiSocketOutputImp(std::vector<uint8_t>& out, const XiError& errors);
    ~XiSocketOutputImp() override = default;

    bool IsBinary() override { return true; }
    [[nodiscard]] bool WriteInclude(const XiString& fileName) override;
    [[nodiscard]] bool BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) override;
    [[nodiscard]] bool EndComposite() override;
    [[nodiscard]] bool WriteName(const XiHandle<XiResBasePropertyImp>& definition,
                                 const XiString& text) override;
    [[nodiscard]] bool WriteString(const XiHandle<XiResBasePropertyImp>& definition,
                                   const XiString& text) override;
    [[nodiscard]] bool WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition,
                                    int32_t keyword) override;
    [[nodiscard]] bool WriteInteger(const XiHandle<XiResBasePropertyImp>& definition,
                                    int16_t number) override;
    [[nodiscard]] bool WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) override;
    [[nodiscard]] bool WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) override;
    [[nodiscard]] bool WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) override;
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                                   const XiHandle<XiBlobImp>& blob) override;
    // An empty expression is the single item 13; any other writes itself.
    [[nodiscard]] bool WriteExpression(const XiHandle<XiResBasePropertyImp>& definition,
                                       const XiExpr& expr) override;
    [[nodiscard]] bool WriteStatement(const XiHandle<XiResBasePropertyImp>& definition,
                                      const XiExpr& expr) override;
    // Texts (items 0, 1, 10, 14 to 16) come as a 16-bit length and the
    // bytes and go out as counted strings; 11, 12, 13 and unknown items are
    // the tag alone.
    [[nodiscard]] bool WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) override;
    // A 16-bit count, then each argument's name and expression; false at the
    // first argument without an expression.
    [[nodiscard]] bool WriteExprList(const XiHandle<XiResNodeImp>& arguments) override;
    // Text has no record form: false.
    [[nodiscard]] bool WriteText(const XiString& text) override;

private:
    void Header(const XiHandle<XiResBasePropertyImp>& definition, uint8_t kind);
    void Put(const void* bytes, size_t count);
    void PutLE(uint64_t bits, int bytes);

    std::vector<uint8_t>& out_; // the body being written, not owned
};

// Reads a body in the message form, self-describing (each record makes its
// own definition of its keyword id and kind). The bytes are not copied and
// must outlive the stream. Damage (a body that ends inside a record, a length
// beyond the body, nesting too deep) is reported to the receiver and ends the
// reading; IsDamaged then answers true.
class XiSocketStreamImp : public XiResBinaryStreamImp {
    XI_TYPE_KIND(XiSocketStreamImp, XiResBinaryStreamImp)

public:
    XiSocketStreamImp(const uint8_t* data, uint32_t size, const XiError& errors)
        : XiResBinaryStreamImp(data, size, errors) {}
    ~XiSocketStreamImp() override = default;
};
