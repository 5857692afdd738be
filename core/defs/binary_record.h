#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/defs/block_heap.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/stream.h"
#include "core/output.h"

// Binary definition records: one record per property, a composite's children
// followed by an end record. All numbers little-endian, no padding:
//
//   keyword id (4; 0xFFFFFFFF ends the enclosing composite), kind (1), value:
//   0 none: a string (dropped)   1 composite: nothing   2 name, 4 string: a string
//   3 keyword, 5 integer: 2      6 long: 4              7 double: 8 (IEEE 754)
//   8 boolean: 1                 9 expression: an encoded expression
//   10 binary: a 4-byte length and that many bytes
//
// A string is a 2-byte length (read as signed: at most 32,767) and its bytes.
// Expressions are written by the expression nodes themselves in a prefix code
// (script/expr_node.h lists the codes) through WriteExprToken and
// WriteExprList.

// Writes node trees as binary records into a block. Every operation answers
// false as soon as a block write fails (the store reports it); values the
// format cannot hold (texts of 32,768 bytes or more, keyword values beyond 16
// bits, records without a keyword id) are refused with a report of code 101
// instead of being written corrupt. Held by handle by its creator.
class XiResOutputBinaryImp : public XiResOutputImp {
    XI_TYPE_KIND(XiResOutputBinaryImp, XiResOutputImp)

public:
    XiResOutputBinaryImp(const XiResBinaryBlock& block, const XiError& errors);
    ~XiResOutputBinaryImp() override = default;

    bool IsBinary() override;
    // Nothing written; true.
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
    // The blob's size, then its bytes.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                                   const XiHandle<XiBlobImp>& blob) override;
    // An empty expression is the single code 13; any other writes itself.
    [[nodiscard]] bool WriteExpression(const XiHandle<XiResBasePropertyImp>& definition,
                                       const XiExpr& expr) override;
    [[nodiscard]] bool WriteStatement(const XiHandle<XiResBasePropertyImp>& definition,
                                      const XiExpr& expr) override;
    [[nodiscard]] bool WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) override;
    // The count of the arguments, then each one's name and expression; an
    // argument without an expression fails the write.
    [[nodiscard]] bool WriteExprList(const XiHandle<XiResNodeImp>& arguments) override;
    // Text has no binary form: false, nothing written.
    [[nodiscard]] bool WriteText(const XiString& text) override;

    // The keyword value written as 16 bits; false (reported) beyond them.
    [[nodiscard]] bool WriteKeywordValue(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword);

    const XiResBinaryBlock& GetBlock() const noexcept { return block_; }

private:
    bool Header(const XiHandle<XiResBasePropertyImp>& definition, uint8_t kind);
    bool Put(const void* bytes, uint32_t count);
    bool PutString(const XiString& text);
    // True when the text fits a record; else the refusal is reported.
    bool FitsRecord(const XiString& text);
    void Refuse(const XiString& message);

    XiResBinaryBlock block_; // the block written to
};

// Reads binary records from a block as a definition stream: self-describing
// (each record makes an ad-hoc definition of its keyword id and kind) or
// against the definitions of the parent (records of unknown keywords are
// passed over whole). Nothing read is trusted: lengths, counts, kinds,
// operator codes and nesting are checked against the block; damaged data is
// reported once (code 111, to the stream's receiver) and ends the reading
// without reading beyond the block or allocating more than the store holds.
class XiResBinaryStreamImp : public XiResStreamImp {
    XI_TYPE_KIND(XiResBinaryStreamImp, XiResStreamImp)

public:
    // recordOffsets: every node gets an offset to read it again; useSchema:
    // read against the definitions.
    XiResBinaryStreamImp(const XiResBinaryBlock& block, const XiError& errors, uint8_t recordOffsets,
                         uint8_t useSchema);
    ~XiResBinaryStreamImp() override = default;

    bool IsText() override;
    // The name of the file that holds the block.
    void GetSourceName(XiString& out) override;
    bool ReadNode(const XiHandle<XiResBasePropertyImp>& parentDefinition,
                  const XiHandle<XiResScopeImp>& context, XiHandle<XiResNodeImp>& out) override;
    // One encoded expression; the subject name is not used.
    XiExpr& ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                           const XiString& subjectName) override;
    // A binary reference naming the block's file and the resource (one
    // shared by all nodes).
    void MakeErrorReference(XiResErrorReference& out) override;
    // The resource the block holds, for messages; set before the first read.
    void SetResourceName(const XiString& name) { resourceName_ = name; }
    void MakeOffset(XiHandle<XiResOffsetImp>& out) override;
    bool SeekOffset(const XiHandle<XiResOffsetImp>& offset) override;
    // The node's order is the counter, which then advances.
    void AssignNodeNumber(const XiHandle<XiResNodeImp>& node) override;

    // True once damaged data has been met (until the next SeekOffset).
    bool IsDamaged() const noexcept { return damaged_; }
    const XiResBinaryBlock& GetBlock() const noexcept { return block_; }

protected:
    // ---- the record form of message bodies ----
    // A self-describing reader over size bytes in memory (not copied: they
    // must outlive the stream) in the record form that messages use: texts
    // are counted strings (one byte, or 255 and wider lengths, or a two-byte
    // text converted to Windows-1252), the end mark is the 4-byte word alone,
    // a null literal carries no text, and a kind beyond the table is kept
    // without a value. The same checks hold: no read past the bytes, no
    // allocation beyond them, bounded nesting.
    XiResBinaryStreamImp(const uint8_t* data, uint32_t size, const XiError& errors);
    // The message form: a blob of the size (> 0) bytes at offset in the
    // bytes read, taken over in place by a reader that owns them, instead of
    // a copy; empty (as here) to have them copied.
    virtual XiHandle<XiBlobImp> AdoptBlob(uint32_t offset, uint32_t size);

private:
    enum class Header { kRecord, kEnd, kNone };

    // Reads the next record header; kNone at the end of the block or on damage.
    Header ReadHeader(int32_t& id, uint8_t& kind);
    bool ReadNodeAt(const XiHandle<XiResBasePropertyImp>& parentDefinition,
                    const XiHandle<XiResScopeImp>& context, XiHandle<XiResNodeImp>& out, int32_t depth);
    bool ReadValue(const XiHandle<XiResNodeImp>& node, XiResPropertyKind kind, bool adHoc,
                   const XiHandle<XiResBasePropertyImp>& parentDefinition,
                   const XiHandle<XiResScopeImp>& context, int32_t depth);
    // Passes over one record's value by its kind (a composite with its
    // children up to their end record).
    bool SkipValue(uint8_t kind, int32_t depth);
    // One operator whose operands are being decoded.
    struct PendingOperator {
        uint8_t code;        // kXiRecordUnary, kXiRecordBinary or kXiRecordTernary
        uint8_t op;          // the operator code
        uint32_t count;      // operands it takes
        size_t firstOperand; // where its operands start in operands_
    };

    // depth: calls around the expression (each nests one Decode).
    void Decode(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                const XiHandle<XiResBasePropertyImp>& definition, int32_t depth);
    // Reads the operator byte of an operator record and makes it wait for
    // its operands; false on damage.
    bool BeginOperator(uint8_t code);
    // A record that is no operator: a literal, a name, a call, or nothing.
    void DecodeLeaf(XiExpr& out, uint8_t code, const XiHandle<XiResScopeImp>& context,
                    const XiHandle<XiResBasePropertyImp>& definition, int32_t depth);
    void DecodeCallByName(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                          const XiHandle<XiResBasePropertyImp>& definition, int32_t depth);
    void DecodeCallNode(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                        const XiHandle<XiResBasePropertyImp>& definition, int32_t depth);
    bool ReadChildren(const XiHandle<XiResNodeImp>& node, const XiHandle<XiResScopeImp>& context,
                      int32_t depth);

    // count bytes of the block; false (and damaged) when they are not there.
    bool Get(void* bytes, uint32_t count) {
        if (damaged_)
            return false;
        if (memory_ ? GetFromMemory(bytes, count) : block_->Read(bytes, count))
            return true;
        Damaged();
        return false;
    }
    bool GetFromMemory(void* bytes, uint32_t count) {
        if (count > memorySize_ - memoryPosition_)
            return false;
        std::memcpy(bytes, memory_ + memoryPosition_, count);
        memoryPosition_ += count;
        return true;
    }
    // Bytes a length read now may claim at most.
    uint32_t BytesLeft() const;
    // A counted string of the message form; wide: a two-byte text's length.
    bool GetCountedString(XiString& out);
    bool GetCountedLength(uint64_t& out, bool& wide);
    bool GetString(XiString& out);
    bool GetU8(uint8_t& out) { return Get(&out, 1); }
    bool GetI16(int16_t& out);
    bool GetU32(uint32_t& out);
    // Marks the stream damaged and reports it once.
    void Damaged();

    XiResBinaryBlock block_;                 // the block read from
    uint8_t recordOffsets_;                  // record an offset for every node
    uint32_t order_ = 1;                     // the next node's order
    uint8_t useSchema_;                      // 0 self-describing, 1 against the definitions
    int32_t depth_ = 0;                      // composites entered and not yet ended
    bool damaged_ = false;                   // damaged data met; reads give nothing
    bool reported_ = false;                  // the damage has been reported
    XiResErrorReference reference_;          // shared by every node read; made on first use
    XiString resourceName_;                  // the resource read, for messages; may be empty
    std::string scratch_;                    // buffer of string reads
    std::vector<PendingOperator> operators_; // operators of the expressions being decoded
    std::vector<XiExpr> operands_;           // their operands decoded so far
    const uint8_t* memory_ = nullptr;        // message form: the bytes read (not owned), else null
    uint32_t memorySize_ = 0;                // message form: their count
    uint32_t memoryPosition_ = 0;            // message form: the next byte to read
};
