#include "core/defs/stream.h"

#include <cassert>
#include <mutex>
#include <new>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/source_offset.h"
#include "core/message_ids.h"
#include "core/message_text.h"

void XiResErrorReferenceImp::FormatMessage(XiString& out, const XiString& message) {
    out = message;
}

namespace {

// The table of sources: pages of entries, made as needed and never moved
// or freed, so that a number finds its source without a lock; numbers of
// deleted sources are given out again. Making and deleting a source (once
// per file and resource read) take the lock.
struct SourceTable {
    static constexpr uint32_t kPageBits = 10;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    static constexpr uint32_t kPages = 1024; // room for about a million sources at once

    std::mutex lock;
    void* pages[kPages] = {};   // kPageSize entries of uninitialised Source storage each
    uint32_t used = 0;          // numbers below this have been given out
    std::vector<uint32_t> free; // numbers given back
};

// Never destroyed: nodes released at exit may still let go of sources.
SourceTable& Sources() {
    static SourceTable* table = new SourceTable;
    return *table;
}

} // namespace

XiResFileReferenceImp::Source* XiResFileReferenceImp::NewSource(const XiString& fileName,
                                                                const XiString& resourceName) {
    SourceTable& table = Sources();
    uint32_t number = Source::kNoNumber;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        if (!table.free.empty()) {
            number = table.free.back();
            table.free.pop_back();
        } else if (table.used < SourceTable::kPages * SourceTable::kPageSize) {
            number = table.used++;
            void*& page = table.pages[number >> SourceTable::kPageBits];
            if (!page)
                page = ::operator new(sizeof(Source) * SourceTable::kPageSize);
        }
    }
    if (number == Source::kNoNumber)
        return new Source{1, number, fileName, resourceName};
    return new (&SourceNumbered(number)) Source{1, number, fileName, resourceName};
}

XiResFileReferenceImp::Source& XiResFileReferenceImp::SourceNumbered(uint32_t number) noexcept {
    assert(number < Sources().used);
    void* page = Sources().pages[number >> SourceTable::kPageBits];
    return static_cast<Source*>(page)[number & (SourceTable::kPageSize - 1)];
}

void XiResFileReferenceImp::Drop(Source& source) noexcept {
    assert(source.holders > 0 && "source released more often than held");
    if (--source.holders == 0)
        DeleteSource(source);
}

void XiResFileReferenceImp::DeleteSource(Source& source) noexcept {
    const uint32_t number = source.number;
    if (number == Source::kNoNumber) {
        delete &source;
        return;
    }
    source.~Source();
    SourceTable& table = Sources();
    std::lock_guard<std::mutex> hold(table.lock);
    table.free.push_back(number);
}

XiResFileReferenceImp::XiResFileReferenceImp(const XiString& fileName, uint32_t line,
                                             const XiString& resourceName)
    : line_(line), source_(NewSource(fileName, resourceName)) {}

XiResFileReferenceImp::XiResFileReferenceImp(const XiResFileReferenceImp& sameSource, uint32_t line)
    : line_(line), source_(sameSource.source_) {
    Hold(*source_);
}

XiResFileReferenceImp::~XiResFileReferenceImp() {
    Drop(*source_);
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

void XiResSourceReferenceSlot::Set(const XiResErrorReference& reference) {
    // Everything is taken from the reference before the slot lets go of what
    // it holds: the reference may be this slot's own handle.
    using Source = XiResFileReferenceImp::Source;
    XiResErrorReferenceImp* object = reference.Get();
    const auto* file = object && object->ClassId() == XiResFileReferenceImp::StaticTypeId()
                           ? static_cast<const XiResFileReferenceImp*>(object)
                           : nullptr;
    XiImp* kept = object;
    if (file && file->source_->number != Source::kNoNumber) {
        XiResFileReferenceImp::Hold(*file->source_);
        const uintptr_t line = (static_cast<uintptr_t>(file->line_) << 32) |
                               (static_cast<uintptr_t>(file->source_->number) << 1) | kLineBit;
        kept = reinterpret_cast<XiImp*>(line);
    } else {
        XiBaseObject::AddRef(object);
    }
    if (object_)
        Reset();
    object_ = kept;
}

void XiResSourceReferenceSlot::DropLine() noexcept {
    XiResFileReferenceImp::Source& source = XiResFileReferenceImp::SourceNumbered(Number());
    object_ = nullptr;
    XiResFileReferenceImp::Drop(source);
}

void XiResSourceReferenceSlot::MakeObject() {
    assert(HoldsLine());
    XiResFileReferenceImp::Source& source = XiResFileReferenceImp::SourceNumbered(Number());
    // The new reference takes over the slot's hold on the source.
    auto* reference = new XiResFileReferenceImp(source, Line());
    object_ = reference;
    XiBaseObject::AddRef(reference);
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
// A slot keeps a line in its handle's pointer.
static_assert(sizeof(uintptr_t) == 8, "a slot's line needs a 64-bit pointer");
static_assert(sizeof(XiResSourceReferenceSlot) == sizeof(void*), "a slot outgrew its handle");
