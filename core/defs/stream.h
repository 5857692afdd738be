#pragma once

#include <cassert>
#include <cstdint>

#include "core/block_pool.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"

class XiResBasePropertyImp;
class XiResNodeImp;
class XiResOffsetImp;
class XiResScopeImp;
class XiExpr;

// Where a definition came from. Every error reported about a definition is
// passed through the reference of the node concerned, which puts the file and
// line (or the binary file) in front of the message. References are immutable
// and shared by handles between nodes and error receivers. The plain
// reference leaves messages as they are.
class XiResErrorReferenceImp : public XiImp {
    XI_TYPE_KIND(XiResErrorReferenceImp, XiImp)

public:
    XiResErrorReferenceImp() = default;
    ~XiResErrorReferenceImp() override = default;

    XiResErrorReferenceImp(const XiResErrorReferenceImp&) = delete;
    XiResErrorReferenceImp& operator=(const XiResErrorReferenceImp&) = delete;

    // The message decorated with the position; here the message itself.
    virtual void FormatMessage(XiString& out, const XiString& message);
};

using XiResErrorReference = XiHandle<XiResErrorReferenceImp>;

// A position in a script source: file, line and, when the definition is a
// named resource, its name. The names are held once for the references of
// one file and resource; a node can keep a position of this class without
// the object (see XiResSourceReferenceSlot). Pooled (200 per chunk).
class XiResFileReferenceImp : public XiResErrorReferenceImp {
    XI_TYPE_KIND(XiResFileReferenceImp, XiResErrorReferenceImp)
    XI_POOLED(XiResFileReferenceImp, 200)

public:
    XiResFileReferenceImp(const XiString& fileName, uint32_t line, const XiString& resourceName);
    // Another line of the same file and resource as the reference.
    XiResFileReferenceImp(const XiResFileReferenceImp& sameSource, uint32_t line);
    ~XiResFileReferenceImp() override;

    // "Error in line <line> of file <file>: <message>" (string 610), or with a
    // resource name "Error in resource <name>, line ..." (string 768); the
    // project's texts for those ids replace the default formats.
    void FormatMessage(XiString& out, const XiString& message) override;

    const XiString& GetFileName() const noexcept { return source_->fileName; }
    uint32_t GetLine() const noexcept { return line_; }
    const XiString& GetResourceName() const noexcept { return source_->resourceName; }

    // Moves the reference to another line of its source. References are
    // immutable to everyone else: only a sole holder may move one.
    // REQUIRES: GetRefCount() == 1.
    void MoveToLine(uint32_t line) noexcept {
        assert(GetRefCount() == 1 && "a shared reference is moved");
        line_ = line;
    }

private:
    friend class XiResSourceReferenceSlot;

    // The names, shared by the references made for one file and resource
    // (a script read makes one reference per line) and by the slots that
    // keep a line of them. Counted by both. Sources live in a process-wide
    // table whose entries never move, so that a slot finds its source by
    // number; a source the table has no room for has no number.
    struct Source {
        static constexpr uint32_t kNoNumber = UINT32_MAX;

        int32_t holders;
        uint32_t number;       // its entry in the table, or kNoNumber
        XiString fileName;     // the source file
        XiString resourceName; // the resource defined there; may be empty
    };

    // A reference that takes over the caller's hold on the source.
    XiResFileReferenceImp(Source& source, uint32_t line) : line_(line), source_(&source) {}

    // Sources are made with one holder, the caller.
    static Source* NewSource(const XiString& fileName, const XiString& resourceName);
    static Source& SourceNumbered(uint32_t number) noexcept;
    static void Hold(Source& source) noexcept { ++source.holders; }
    // REQUIRES: a holder; the last one deletes the source.
    static void Drop(Source& source) noexcept;
    static void DeleteSource(Source& source) noexcept;

    // The line first: it fills the base's tail, so that a reference takes
    // 24 bytes.
    uint32_t line_;  // line in that file
    Source* source_; // never null; held by this reference
};

// Where a definition node came from, in the room of one handle: the node's
// counted reference object, or, for the plain file reference of a script
// line, only its line and the number of its source, the names held by the
// slot as by a reference. A script read thus needs no reference object per
// line; the object is made when someone first asks for the reference and
// then kept in the slot. Not copyable; used on the GUI thread like the
// references themselves.
class XiResSourceReferenceSlot : private XiHandle<XiResErrorReferenceImp> {
public:
    XiResSourceReferenceSlot() noexcept = default;
    ~XiResSourceReferenceSlot() { Reset(); }

    XiResSourceReferenceSlot(const XiResSourceReferenceSlot&) = delete;
    XiResSourceReferenceSlot& operator=(const XiResSourceReferenceSlot&) = delete;

    // Keeps the reference (an empty handle empties the slot); one of exactly
    // the file reference class as its line and source.
    void Set(const XiResErrorReference& reference);
    void Reset() noexcept {
        if (HoldsLine())
            DropLine();
        else
            XiHandleBase::Reset();
    }
    bool IsSet() const noexcept { return object_ != nullptr; }
    // The reference, its object made first when the slot holds a line. The
    // handle may be assigned to; it stays valid until the slot is set or
    // reset another way.
    XiResErrorReference& Handle() {
        if (HoldsLine())
            MakeObject();
        return *this;
    }

private:
    // The handle's pointer holds either an object (its low bit clear) or a
    // line: bit 0 set, bits 1 to 31 the source's number, bits 32 to 63 the
    // line. A line is never passed to the handle's own operations.
    static constexpr uintptr_t kLineBit = 1;

    bool HoldsLine() const noexcept { return (reinterpret_cast<uintptr_t>(object_) & kLineBit) != 0; }
    uint32_t Number() const noexcept {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object_) >> 1) & 0x7fffffffu;
    }
    uint32_t Line() const noexcept {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object_) >> 32);
    }
    void MakeObject();
    // Lets go of the line's source and empties the slot.
    void DropLine() noexcept;
};

// A definition read from a binary project file. Pooled (200 per chunk).
class XiResBinaryReferenceImp : public XiResErrorReferenceImp {
    XI_TYPE_KIND(XiResBinaryReferenceImp, XiResErrorReferenceImp)
    XI_POOLED(XiResBinaryReferenceImp, 200)

public:
    explicit XiResBinaryReferenceImp(const XiString& fileName, const XiString& resourceName = XiString())
        : fileName_(fileName), resourceName_(resourceName) {}

    // "Error in binary file <file>: <message>" (string 734), or with a
    // resource name "Error in resource <name> of binary file <file>: ...".
    void FormatMessage(XiString& out, const XiString& message) override;

    const XiString& GetFileName() const noexcept { return fileName_; }
    const XiString& GetResourceName() const noexcept { return resourceName_; }

private:
    XiString fileName_;     // the binary file
    XiString resourceName_; // the resource read from it; may be empty
};

// An error receiver that stands in for another: every report is decorated by
// the source reference, kept here as by any receiver, and then forwarded to
// the target with the same code and the decorated text. Objects built from a
// definition keep one to report their later errors with its position.
class XiErrorReferenceImp : public XiErrorImp {
    XI_TYPE_KIND(XiErrorReferenceImp, XiErrorImp)

public:
    // Either handle may be empty (no decoration, no forwarding).
    XiErrorReferenceImp(const XiError& target, const XiResErrorReference& reference)
        : target_(target), reference_(reference) {}

    // Answers the target's acceptance (this receiver's own when there is no target).
    bool Report(int32_t code, const XiString& message) override;
    // Clears this receiver, then the target.
    void Clear() override;

    const XiError& GetTarget() const noexcept { return target_; }
    const XiResErrorReference& GetReference() const noexcept { return reference_; }

private:
    XiError target_;                // the receiver stood in for
    XiResErrorReference reference_; // decorates every message
};

// A source of definition nodes: the script text parser, the binary record
// reader and the server message reader derive from it. The definition reader
// pulls a whole tree out of a stream through these operations only.
class XiResStreamImp : public XiImp {
    XI_TYPE_KIND(XiResStreamImp, XiImp)

public:
    explicit XiResStreamImp(const XiError& errors) : errors_(errors) {}
    ~XiResStreamImp() override = default;

    XiResStreamImp(const XiResStreamImp&) = delete;
    XiResStreamImp& operator=(const XiResStreamImp&) = delete;

    // True only for script text, whose nodes the reader checks against their
    // parents and completes.
    virtual bool IsText() = 0;
    // The name of the source; empty here.
    virtual void GetSourceName(XiString& out);
    // Nothing here.
    virtual void SetKeepReading(uint8_t flag);
    // The next child of the composite being read under the parent definition;
    // false at the end of that composite. A true result with an empty handle
    // means the stream went on over something that yields no node.
    virtual bool ReadNode(const XiHandle<XiResBasePropertyImp>& parentDefinition,
                          const XiHandle<XiResScopeImp>& context, XiHandle<XiResNodeImp>& out) = 0;
    // An expression value in the stream's own form.
    virtual XiExpr& ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                   const XiString& subjectName) = 0;
    // The reference for errors at the current position; a plain one here.
    virtual void MakeErrorReference(XiResErrorReference& out);
    // The current reading position; empty here.
    virtual void MakeOffset(XiHandle<XiResOffsetImp>& out);
    // Restores a position; false here.
    virtual bool SeekOffset(const XiHandle<XiResOffsetImp>& offset);
    // Called once after a whole tree has been read; nothing here.
    virtual void EndRead();
    // Lets the stream give a node its order; nothing here.
    virtual void AssignNodeNumber(const XiHandle<XiResNodeImp>& node);

    const XiError& GetErrors() const noexcept { return errors_; }

protected:
    XiError errors_; // receives the stream's errors; shared with derived classes
};

using XiResStream = XiHandle<XiResStreamImp>;
