#include "core/defs/source_offset.h"

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/stream.h"
#include "core/defs/scope.h"

XiResOffsetImp::XiResOffsetImp() = default;

XiResOffsetImp::~XiResOffsetImp() = default;

void XiResOffsetImp::SetDefinition(const XiHandle<XiResBasePropertyImp>& definition) {
    definition_ = definition;
}

void XiResOffsetImp::SetStream(const XiHandle<XiResStreamImp>& stream) {
    stream_ = stream;
}

void XiResOffsetImp::ReadNodeAgain(XiHandle<XiResNodeImp>& out) {
    out.Reset();
    if (stream_.IsEmpty())
        return;
    // Each reading gets a scope of its own, linked under nothing.
    XiResScope context = XiMake<XiResScopeImp>();
    // The stream may drop its last other holder of this offset while reading.
    XiHandle<XiResOffsetImp> self(this);
    XiResStream stream = stream_;
    if (!stream->SeekOffset(self))
        return;
    if (!stream->ReadNode(definition_, context, out))
        out.Reset();
}

void XiResOffsetTextImp::ReadAgain(XiHandle<XiResNodeImp>& out) {
    ReadNodeAgain(out);
}

void XiResOffsetBinaryImp::ReadAgain(XiHandle<XiResNodeImp>& out) {
    ReadNodeAgain(out);
}
