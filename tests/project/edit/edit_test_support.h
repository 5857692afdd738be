#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "project/edit/edit_buffer.h"

// One piece as the tests see it: store, offset, length.
struct PieceView {
    bool inAdd;
    uint32_t offset;
    uint32_t length;

    bool operator==(const PieceView& other) const {
        return inAdd == other.inAdd && offset == other.offset && length == other.length;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PieceView& piece) {
    return out << "(" << (piece.inAdd ? "add" : "loaded") << "," << piece.offset << "," << piece.length
               << ")";
}

inline std::vector<PieceView> Pieces(const XiDescriptorListInfo& list) {
    std::vector<PieceView> pieces;
    for (const XiEditDescriptor* p = list.GetHeader()->GetNext(0); p; p = p->GetNext(0))
        pieces.push_back({p->IsInAdd(), p->GetOffset(), p->GetLength()});
    return pieces;
}

// The texts of the current list's pieces, in order.
inline std::vector<std::string> PieceTexts(const XiEditBufferImp& buffer) {
    std::vector<std::string> texts;
    for (const XiEditDescriptor* p = buffer.GetFirstDescriptor()->GetNext(0); p; p = p->GetNext(0))
        texts.emplace_back(p->GetText(buffer), p->GetLength());
    return texts;
}

inline std::string Text(XiEditBufferImp& buffer) {
    char* range = buffer.GetRange(0, buffer.GetLength());
    std::string text(range);
    delete[] range;
    return text;
}

// Checks that the list's index is exact: on every level each piece's width
// is the number of characters up to the next piece of that level (or to the
// end), the header's levels above the level count span the whole text, and
// the level-0 back links mirror the forward ones. Returns the text length.
inline uint32_t CheckIndex(const XiEditDescriptor* header, int16_t levels) {
    std::vector<const XiEditDescriptor*> order;
    std::vector<uint32_t> starts;
    uint32_t total = 0;
    const XiEditDescriptor* prev = header;
    for (const XiEditDescriptor* p = header->GetNext(0); p; p = p->GetNext(0)) {
        EXPECT_EQ(p->GetPrev(), prev);
        EXPECT_LE(p->GetHeight(), levels);
        order.push_back(p);
        starts.push_back(total);
        total += p->GetLength();
        prev = p;
    }
    auto startOf = [&](const XiEditDescriptor* p) -> uint32_t {
        if (p == header)
            return 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == p)
                return starts[i];
        }
        ADD_FAILURE() << "a level links a piece that is not on level 0";
        return 0;
    };
    for (int16_t l = 0; l < kXiEditMaxLevels; ++l) {
        std::vector<const XiEditDescriptor*> onLevel{header};
        for (const XiEditDescriptor* p : order) {
            if (p->GetHeight() > l)
                onLevel.push_back(p);
        }
        for (size_t i = 0; i < onLevel.size(); ++i) {
            const XiEditDescriptor* p = onLevel[i];
            const XiEditDescriptor* next = i + 1 < onLevel.size() ? onLevel[i + 1] : nullptr;
            EXPECT_EQ(p->GetNext(l), next) << "level " << l;
            uint32_t to = next ? startOf(next) : total;
            EXPECT_EQ(p->GetWidth(l), to - startOf(p)) << "level " << l;
        }
    }
    return total;
}

inline uint32_t CheckIndex(const XiDescriptorListInfo& list) {
    return CheckIndex(list.GetHeader(), list.GetLevels());
}
inline uint32_t CheckIndex(const XiEditBufferImp& buffer) {
    return CheckIndex(buffer.GetFirstDescriptor(), kXiEditMaxLevels);
}

// An editor that records the buffer's calls as short texts.
class RecordingEditor : public XiBufferEditorImp {
    XI_TYPE_OWN(RecordingEditor)
public:
    void RecalcExtents() override { calls.push_back("extents"); }
    void RebuildLineTable() override { calls.push_back("lines"); }
    void SetCaretPosition(int32_t position) override { calls.push_back("caret " + std::to_string(position)); }
    void SetReadOnly(bool readOnly) override { calls.push_back(readOnly ? "read-only" : "writable"); }
    void RepaintAll() override { calls.push_back("repaint"); }

    std::vector<std::string> calls;
};

// A buffer after Reset that holds text, loaded as from a file (one piece
// over the loaded text).
inline XiHandle<XiEditBufferImp> BufferWith(const char* text) {
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    std::string bytes(text);
    if (bytes.empty())
        return buffer;
    FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    EXPECT_TRUE(file != nullptr);
    EXPECT_TRUE(buffer->LoadFile(file, false));
    std::fclose(file);
    return buffer;
}

// One edit as its own undo step.
inline void TypeAt(XiEditBufferImp& buffer, const char* text, int32_t position) {
    buffer.BeginGroup();
    for (int32_t i = 0; text[i]; ++i)
        buffer.InsertChar(text[i], position + i);
    buffer.EndGroup();
}

inline void DeleteAt(XiEditBufferImp& buffer, int32_t position, int32_t count) {
    buffer.BeginGroup();
    buffer.Delete(position, count, true);
    buffer.EndGroup();
}
