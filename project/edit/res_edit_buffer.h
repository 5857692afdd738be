#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/node_update.h"
#include "core/defs/scope.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "project/edit/edit_buffer.h"
#include "script/reader/symbol_table.h"

class XiResEditBufferImp;
class XiResFileImp;
class XiResFileListImp;

// Text categories of a piece, which the editors turn into colours.
enum XiResTextType : int32_t {
    kXiTextError = 0,       // a syntax error, or not parsed yet (red)
    kXiTextDefinition = 1,  // definition text (the default colour)
    kXiTextDirective = 2,   // a preprocessor directive line (blue)
    kXiTextComment = 3,     // a comment (green)
    kXiTextGrey = 4,        // grey; assigned by nothing yet
    kXiTextRedefinition = 5 // a redefined #define symbol (red)
};

// What a piece holds of its node's definition text.
enum XiResParseState : int32_t {
    kXiParseUnmarked = 0,
    kXiParseHead = 1,  // name and opening bracket, or a closing brace
    kXiParseValue = 2, // a property's value text with its closing bracket
};

// What the text before the caret is, as ClassifyPosition tells it.
enum XiResPositionClass : int32_t {
    kXiPositionInvalid = 0, // nothing a definition can continue from
    kXiPositionAfter = 1,   // after a complete definition, or only blanks: a child of the out node goes here
    kXiPositionInValue = 2, // inside a property's open value
    kXiPositionOnName = 3,  // on a definition's name (the out node's)
    kXiPositionInComposite = 4, // inside a composite's open body (the out node)
};

// Blanks per nesting level of generated definition text.
inline constexpr int32_t kXiIndentWidth = 2;

// A piece of a project-aware buffer: besides its run of text it records the
// node whose definition text it belongs to, the enclosing node, how far into
// that definition it lies and the category of its text. The parse buffer
// writes these records; edits carry them along (a split copies them into
// both halves).
class XiResEditDescriptor : public XiEditDescriptor {
public:
    XiResEditDescriptor(uint32_t offset, int16_t height) : XiEditDescriptor(offset, height) {}

    void GetForeColor(XiColor& out) const override;
    void CopyFrom(const XiEditDescriptor& other) override;
    // Removes the nodes whose definition began here from the tree and
    // clears them from the following pieces.
    void OnRemoved(XiEditBufferImp& buffer) override;

    // The node is this piece's or one of its started nodes.
    bool HasNode(const XiResNodeImp* n) const;
    // n is a strict ancestor of the piece's node or of a started node.
    bool IsInside(const XiResNodeImp* n) const;
    // Follows the composite starts and ends of the piece in the counter.
    void TrackDepth(int32_t& depth) const;
    // True when, counted after n's start, the piece closes as many
    // composites as it opens and the counter comes to 0.
    bool ClosesNode(const XiResNodeImp* n, int32_t& depth) const;
    // The counter (starting at 1) after the entries that follow n's start.
    int32_t DepthAfter(const XiResNodeImp* n) const;
    // The enclosing node after the piece's text.
    XiResNode GetParentAfter() const;
    // Asked on the piece that holds the caret, with position the piece's
    // start and limit the caret: what the text up to the caret is
    // (XiResPositionClass) and, in out, the node it concerns. out is left
    // as it was for kXiPositionInValue and kXiPositionInvalid.
    int32_t ClassifyPosition(XiResEditBufferImp& buffer, int32_t limit, int32_t position, XiResNode& out);

    XiResEditDescriptor* Next() const { return static_cast<XiResEditDescriptor*>(GetNext(0)); }
    // The previous piece, null before the first one.
    XiResEditDescriptor* Prev() const;

    XiResNode parent;               // the node enclosing the text
    XiResNode node;                 // the node whose definition text this is; empty between definitions
    int32_t parseState = 0;         // XiResParseState
    int32_t textType = 0;           // XiResTextType
    uint8_t startsDefinition = 0;   // the piece begins its node's text
    int32_t depth = 0;              // nesting depth of the node below the list's root
    XiHandleArray startedNodes{10}; // nodes begun inside the piece after its own; empty = "}"
};

// One context of a project-aware buffer: a piece list read as one resource,
// with that resource's root node and variable context.
class XiResDescriptorListInfo : public XiDescriptorListInfo {
public:
    XiResDescriptorListInfo(const XiString& name, const XiResNode& root, bool isMainFile,
                            const XiResScope& context)
        : XiDescriptorListInfo(name), root(root), isMainFile(isMainFile ? 1 : 0), context(context) {}

    XiResNode root;     // the resource's definition node; may be empty
    uint8_t isMainFile; // this file holds the resource's own text, not only an include
    XiResScope context; // handed to the parse buffer for binding expressions
};

// The node client of a project-aware buffer: passes every notice of a list
// root's tree to the buffer.
class XiResEditBufferResNodeClientImp : public XiResNodeClientImp {
    XI_TYPE_KIND(XiResEditBufferResNodeClientImp, XiResNodeClientImp)
public:
    explicit XiResEditBufferResNodeClientImp(XiResEditBufferImp* buffer)
        : XiResNodeClientImp(0), buffer_(buffer) {}
    void NodeUpdated(const XiResNode& node, const XiResNodeUpdate& notice) override;
    void Detach() override { buffer_ = nullptr; }
    void NodeDestroyed() override {}
    bool NodeChanged() override;

private:
    XiResEditBufferImp* buffer_; // not counted; null once detached
};

// The edit buffer of one project source file. Each piece list is one
// context (a resource read from the file, as its main file or as an
// include) with its own root node and #define table. Edits reparse the
// stretch they touched (through a parse buffer) so that the context's nodes
// follow the text; changes made to the nodes are written back into the
// text (OnNodeUpdated). GUI thread only.
//
// Flags: ignoreNodeNotices during undo and redo, while a node change is
// being written into the text and while the file parses; reparsing while a
// parse buffer runs; fullReparsePending from a parse's request until the
// next whole parse.
class XiResEditBufferImp : public XiEditBufferImp {
    XI_TYPE_KIND(XiResEditBufferImp, XiEditBufferImp)
public:
    // fileList and file are not counted and may be null.
    XiResEditBufferImp(XiResFileListImp* fileList, XiResFileImp* file);
    ~XiResEditBufferImp() override;

    // ---- overrides ----
    void GetAutoIndent(XiString& out, int32_t position) override;
    void SelectList(int32_t index, const XiString& name) override;
    void SetEditor(const XiHandle<XiBufferEditorImp>& editor) override;
    bool Undo() override;
    bool Redo() override;
    void FlushReparse() override;
    void DescriptorsChanged(XiEditDescriptor* first, int32_t position, XiEditDescriptor* last) override;
    void RemoveList(int32_t index) override;
    XiEditDescriptor* MakeDescriptor(uint32_t offset, uint16_t height) override;
    void DumpDescriptors() override;
    void SetModified(bool modified) override;
    // A node of a list root's tree changed: the text follows.
    virtual void OnNodeUpdated(const XiResNode& node, const XiResNode& changed, uint32_t change,
                               uint32_t kind);

    // ---- contexts ----
    // Makes list index the context of the resource name with the root (a
    // new list when the entry is empty or belongs to another name or root;
    // it starts with the text of the previous current list) and selects its
    // #define table.
    void SelectContext(int32_t index, const XiString& name, const XiResNode& root, bool isMainFile,
                       const XiResScope& context);
    XiResDescriptorListInfo* MakeList(const XiString& name, const XiResNode& root, bool isMainFile,
                                      const XiResScope& context);
    XiResDescriptorListInfo* GetCurrentContext() const {
        return static_cast<XiResDescriptorListInfo*>(GetCurrentList());
    }

    // ---- reparsing ----
    // Parses the whole text of the current list.
    void FullReparse();
    void SetFullReparsePending(bool flag) noexcept { fullReparsePending_ = flag ? 1 : 0; }
    bool IsFullReparsePending() const noexcept { return fullReparsePending_ != 0; }
    void SetIgnoreNodeNotices(bool flag) noexcept { ignoreNodeNotices_ = flag ? 1 : 0; }
    bool IsIgnoringNodeNotices() const noexcept { return ignoreNodeNotices_ != 0; }
    bool IsReparsing() const noexcept { return reparsing_ != 0; }
    XiResFileImp* GetFile() const noexcept { return file_; }
    XiResFileListImp* GetFileList() const noexcept { return fileList_; }
    // Tells the file's clients that a parse of it opened the included file.
    void ReportIncludeOpened(XiResFileImp* included);
    const XiError& GetErrors() const noexcept { return errors_; }
    const XiResSymbolTable& GetSymbolTable() const noexcept { return symbolTable_; }

    // ---- editor support ----
    // The start of the first piece whose node is the node; -1 when none.
    int32_t FindNodePosition(const XiResNodeImp* node);
    // The offset of the node's definition text in the buffer; -1 when the
    // buffer holds no text for it.
    int32_t OffsetOfNode(const XiResNodeImp* node) { return FindNodePosition(node); }
    // The file name of an #include line at position (see the .cpp).
    void GetIncludeNameAt(XiString& out, int32_t position);
    // Empties every list root before a reload (notices suppressed) and
    // lets each root send one everything-changed notice afterwards.
    void BeginReload();
    void EndReload();
    XiResEditDescriptor* FirstPiece() const {
        XiEditDescriptor* header = GetFirstDescriptor();
        return header ? static_cast<XiResEditDescriptor*>(header->GetNext(0)) : nullptr;
    }

    // ---- writing node changes into the text ----
    // Writes the node's definition text at pos (see the .cpp); returns the
    // number of characters written.
    int32_t WriteNode(const XiResNode& node, int32_t pos, int32_t level, int32_t& total,
                      const XiString& indent);
    static XiString MakeIndent(int32_t level);
    void InsertMarked(const XiString& text, int32_t pos, const XiResNode& node, int32_t state, bool isClose);
    // Rewrites a property's value text from the piece at pos; false when
    // nothing was rewritten.
    bool RewriteValue(XiResEditDescriptor* piece, int32_t pos, int32_t& start, int32_t& newLength,
                      int32_t& oldLength);
    // Rewrites the head and started nodes of the piece at pos, leaving out
    // skip and its subtree.
    void RewriteNodes(XiResEditDescriptor* piece, int32_t pos, const XiResNodeImp* skip, int32_t& start,
                      int32_t& newLength, int32_t& oldLength);

protected:
    XiDescriptorListInfo* MakeListInfo(const XiString& name) override;

private:
    void SelectSymbolTable(int32_t index, const XiString& name);
    // The piece at pos in the current list (null at the end).
    XiResEditDescriptor* PieceAt(int32_t pos);
    XiResEditDescriptor* PieceAtPublic(int32_t pos);
    void WriteRemoval(XiResEditDescriptor* piece, int32_t pos, const XiResNodeImp* target);
    void WriteAddition(XiResEditDescriptor* piece, int32_t pos, XiResDescriptorListInfo& list,
                       const XiResNode& target, const XiResNode& added);
    // The partial reparse of an edit in the current list.
    void ReparseChange(XiEditDescriptor* first, int32_t position, XiEditDescriptor* last);
    void RunParse(XiResEditDescriptor* first, XiResEditDescriptor* last, int32_t position);

    XiResFileListImp* fileList_;                           // for the parse's includes; not counted
    XiHandle<XiResEditBufferResNodeClientImp> nodeClient_; // registered with every list root
    uint8_t ignoreNodeNotices_ = 0;                        // node notices are not written into the text
    uint8_t fullReparsePending_ = 0;                       // partial reparses wait for a whole one
    uint8_t reparsing_ = 0;                                // a parse buffer is running
    XiHandleArray symbolTables_{10};                       // XiResSymbolTableImp per list index
    XiResSymbolTable symbolTable_;                         // the current context's table
    XiResFileImp* file_;                                   // the owning source file; not counted
    XiError errors_;                                       // receives the parse buffers' messages
};
