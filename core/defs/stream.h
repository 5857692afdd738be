#pragma once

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
// one file and resource. Pooled (200 per chunk).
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

private:
    // The names, shared by the references made for one file and resource
    // (a script read makes one reference per line). Counted by them.
    struct Source {
        int32_t holders;
        XiString fileName;     // the source file
        XiString resourceName; // the resource defined there; may be empty
    };

    // The line first: it fills the base's tail, so that a reference takes
    // 24 bytes.
    uint32_t line_;  // line in that file
    Source* source_; // never null; held by this reference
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
