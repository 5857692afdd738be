#include "core/defs/stream.h"

#include <cassert>

#include "core/defs/node.h"
#include "core/defs/source_offset.h"
#include "core/message_ids.h"
#include "core/message_text.h"

void XiResErrorReferenceImp::FormatMessage(XiString& out, const XiString& message) {
    out = message;
}

XiResFileReferenceImp::XiResFileReferenceImp(const XiString& fileName, uint32_t line,
                                             const XiString& resourceName)
    : line_(line), source_(new Source{1, fileName, resourceName}) {}

XiResFileReferenceImp::XiResFileReferenceImp(const XiResFileReferenceImp& sameSource, uint32_t line)
    : line_(line), source_(sameSource.source_) {
    ++source_->holders;
}

XiResFileReferenceImp::~XiResFileReferenceImp() {
    assert(source_->holders > 0);
    if (--source_->holders == 0)
        delete source_;
}

void XiResFileReferenceImp::FormatMessage(XiString& out, const XiString& message) {
    const int64_t line = line_;
    const XiString& fileName = source_->fileName;
    const XiString& resourceName = source_->resourceName;
    if (resourceName.IsEmpty()) {
        LookupMessage(out, kXiMsgErrorInLine, line, fileName, message);
        return;
    }
    LookupMessage(out, kXiMsgErrorInResourceLine, resourceName, line, fileName, message);
}

void XiResBinaryReferenceImp::FormatMessage(XiString& out, const XiString& message) {
    if (resourceName_.IsEmpty()) {
        LookupMessage(out, kXiMsgErrorInBinaryFile, fileName_, message);
        return;
    }
    LookupMessage(out, kXiMsgErrorInBinaryResource, resourceName_, fileName_, message);
}

bool XiErrorReferenceImp::Report(int32_t code, const XiString& message) {
    XiString text = message;
    if (reference_.IsSet())
        reference_->FormatMessage(text, message);
    bool accepted = XiErrorImp::Report(code, text);
    if (target_.IsEmpty())
        return accepted;
    return ForwardTo(target_);
}

void XiErrorReferenceImp::Clear() {
    XiErrorImp::Clear();
    if (target_.IsSet())
        target_->Clear();
}

void XiResStreamImp::GetSourceName(XiString& out) {
    out.Empty();
}

void XiResStreamImp::SetKeepReading(uint8_t) {}

void XiResStreamImp::MakeErrorReference(XiResErrorReference& out) {
    out = XiMake<XiResErrorReferenceImp>();
}

void XiResStreamImp::MakeOffset(XiHandle<XiResOffsetImp>& out) {
    out.Reset();
}

bool XiResStreamImp::SeekOffset(const XiHandle<XiResOffsetImp>&) {
    return false;
}

void XiResStreamImp::EndRead() {}

void XiResStreamImp::AssignNodeNumber(const XiHandle<XiResNodeImp>&) {}

// One per line of a script read: kept to 24 bytes.
static_assert(sizeof(void*) != 8 || sizeof(XiResFileReferenceImp) <= 24,
              "a reference outgrew its pool block");
