#pragma once

#include <cstdint>

#include "core/object.h"

class XiResBasePropertyImp;
class XiResNodeImp;
class XiResStreamImp;

// Where in its source a definition node was read, so that the node can be
// read again later from the same place without reading the whole source. The
// stream makes the offset (MakeOffset); the reader that stores it in a node
// fills in the stream and the parent definition. The offset holds both by
// counted handles, so a node can be read again after its first reader is gone.
class XiResOffsetImp : public XiImp {
    XI_TYPE_KIND(XiResOffsetImp, XiImp)

public:
    ~XiResOffsetImp() override;

    XiResOffsetImp(const XiResOffsetImp&) = delete;
    XiResOffsetImp& operator=(const XiResOffsetImp&) = delete;

    // Reads the node again with a new variable context of its own; empty when
    // there is no stream, it cannot seek or it reads nothing.
    virtual void ReadAgain(XiHandle<XiResNodeImp>& out) = 0;

    const XiHandle<XiResBasePropertyImp>& GetDefinition() const noexcept { return definition_; }
    void SetDefinition(const XiHandle<XiResBasePropertyImp>& definition);
    const XiHandle<XiResStreamImp>& GetStream() const noexcept { return stream_; }
    void SetStream(const XiHandle<XiResStreamImp>& stream);

protected:
    XiResOffsetImp();
    // The reading of ReadAgain, the same for every kind of offset.
    void ReadNodeAgain(XiHandle<XiResNodeImp>& out);

private:
    XiHandle<XiResBasePropertyImp> definition_; // definition of the parent the node was read under
    XiHandle<XiResStreamImp> stream_;           // the stream that can read it again
};

using XiResOffset = XiHandle<XiResOffsetImp>;

// A position in a script file.
class XiResOffsetTextImp : public XiResOffsetImp {
    XI_TYPE_KIND(XiResOffsetTextImp, XiResOffsetImp)

public:
    explicit XiResOffsetTextImp(uint32_t filePosition) : position_(filePosition) {}

    void ReadAgain(XiHandle<XiResNodeImp>& out) override;

    uint32_t GetFilePosition() const noexcept { return position_; }

private:
    uint32_t position_; // the file position the file stream seeks to
};

// A position inside a block of a binary project file.
class XiResOffsetBinaryImp : public XiResOffsetImp {
    XI_TYPE_KIND(XiResOffsetBinaryImp, XiResOffsetImp)

public:
    XiResOffsetBinaryImp(uint32_t firstExtent, uint32_t currentExtent, uint32_t dataPosition)
        : firstExtent_(firstExtent), currentExtent_(currentExtent), dataPosition_(dataPosition) {}

    void ReadAgain(XiHandle<XiResNodeImp>& out) override;

    uint32_t GetFirstExtent() const noexcept { return firstExtent_; }
    uint32_t GetCurrentExtent() const noexcept { return currentExtent_; }
    uint32_t GetDataPosition() const noexcept { return dataPosition_; }

private:
    uint32_t firstExtent_;   // the block's first extent
    uint32_t currentExtent_; // the extent holding the position
    uint32_t dataPosition_;  // data position inside that extent
};
