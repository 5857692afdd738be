#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/node_children.h"
#include "core/defs/node_update.h"
#include "core/defs/property_def.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"

// Whether a node given to AddChild, InsertChildAfter or InsertChildAt is
// linked to its new parent (and takes the next source position there).
inline constexpr uint8_t kXiLinkParent = 1;
inline constexpr uint8_t kXiNoParentLink = 0;
// How WriteTo writes a node: a root with or without its own header, and
// children in order of definition or in source order.
inline constexpr uint8_t kXiWriteRootHeader = 1;
inline constexpr uint8_t kXiNoRootHeader = 0;
inline constexpr uint8_t kXiWriteBySourcePosition = 1;
inline constexpr uint8_t kXiWriteInOrder = 0;

class XiBlobImp;
class XiResNodeImp;
class XiResOffsetImp;
class XiResErrorReferenceImp;
class XiResStreamImp;
class XiResOutputImp;
class XiResScopeImp;

using XiResNode = XiHandle<XiResNodeImp>;

// Called at the end of every node constructor while it is set.
using XiResNodeCreatedHook = void (*)(const XiResNode& node);

// What only some definition nodes need: observers and their batching
// state, the place to read the node again, the scope it opens, a binary
// value. Made on first use; owned by its node.
struct XiResNodeExtra {
    XiHandle<XiResOffsetImp> offset;  // where the node can be read again
    XiHandle<XiResScopeImp> context;  // the variable scope this node opens
    XiHandle<XiBlobImp> blob;         // the value of a kind-10 node
    XiValue previousValue;            // the old value while a change is announced
    XiHandleArray clients{10};        // XiResNodeClientImp observers
    XiHandleArray pendingUpdates{10}; // XiResNodeUpdateImp held while batching
    int32_t updateDepth = 0;          // nesting depth of notice batching
    uint8_t suppressed = 0;           // notices are dropped
};

// A definition node: one property of the definition language with its value,
// or a composite with its child properties. Every node points to its property
// definition, which gives its keyword id, name and kind. A node owns its
// children (counted handles, kept sorted by Order, equal orders in the order
// of adding) and is referred to by them through an uncounted parent pointer,
// which only the child-adding operations with setParent set and the removing
// operations and the parent's destructor clear.
//
// Every change (a child added or removed, a value changed) makes one change
// notice, which goes to the node's clients and then up through the parents;
// batches (BeginUpdate / EndUpdate) hold notices back and merge them, and a
// suppression (SuppressUpdates / EndUpdate) drops them for one final kind-6
// notice. Nodes are reference counted heap objects, used on the GUI thread.
class XiResNodeImp : public XiImp {
    XI_TYPE_KIND(XiResNodeImp, XiImp)
    XI_POOLED(XiResNodeImp, 300)

public:
    // Makes the value object for the definition's kind (not yet set) and calls
    // the node-created hook when one is set. The definition must not be empty.
    XiResNodeImp(const XiResProperty& property, int32_t order, bool isRoot);
    // Tells every client NodeDestroyed and unlinks the children.
    ~XiResNodeImp() override;

    XiResNodeImp(const XiResNodeImp&) = delete;
    XiResNodeImp& operator=(const XiResNodeImp&) = delete;

    virtual int32_t GetChildCount() const;
    // The child at the index (0 <= index < count).
    virtual void GetChild(XiResNode& out, int32_t index) const;
    // The first child, in child order, whose definition has the id; empty when none.
    virtual void FindChild(XiResNode& out, XiResKeywordId id) const;
    // The node and its subtree in definition-text form for display: mode 1
    // puts each property on a line of its own, indented two blanks a level;
    // other modes separate by blanks.
    virtual void GetText(XiString& out, int32_t mode, int32_t indent);
    virtual bool HasChild(const XiResNodeImp* child) const;
    // True when the node lies anywhere below this one.
    virtual bool ContainsDeep(const XiResNodeImp* node) const;
    // Index among the children, or -1.
    virtual int32_t IndexOf(const XiResNodeImp* child) const;
    // The value as text, by kind (strings quoted, keywords by name).
    virtual void GetValueText(XiString& out);
    // Inserts the child after every child whose order is not greater; false
    // when it is already a child. With setParent it is linked to this node
    // and takes the next source position. Kind-1 notice.
    virtual bool AddChild(const XiResNode& child, uint8_t setParent);
    // After the previous child (at the front for an empty handle); false when
    // previous is not a child.
    virtual bool InsertChildAfter(const XiResNode& previous, const XiResNode& child, uint8_t setParent);
    // At the index (a negative one: the end), moved as far as the orders
    // require; false when the index is beyond the count or the child is
    // already one. The child always takes the next source position.
    virtual bool InsertChildAt(int32_t index, const XiResNode& child, uint8_t setParent);
    // False when it is not a child. Later siblings move down one source
    // position; the child's contexts are detached. Kind-2 notice.
    virtual bool RemoveChild(const XiResNode& child);
    // Composites: adds a default-valued node for every required property
    // that no child has, recursively.
    virtual void AddRequiredChildren();
    // True when the definition is repeatable or no child of the parent has it.
    virtual bool CanAddTo(const XiResNodeImp& parent) const;
    // Reports every required property without a child (101, message 626),
    // formatted by a reference of the stream when one is given; false then.
    virtual bool CheckRequired(const XiError& errors, const XiHandle<XiResStreamImp>& stream);
    // Removes this node's definition from the list when it is required.
    virtual void StrikeRequired(XiHandleArray& definitions) const;
    // Writes the node through the writer; false as soon as a write fails. A
    // root is written without its own header unless writeRootHeader is set;
    // byPosition writes children in source order.
    [[nodiscard]] virtual bool WriteTo(const XiHandle<XiResOutputImp>& output, uint8_t writeRootHeader,
                                       uint8_t byPosition);
    // Detaches every child, then leaves the parent (a parentless root sends
    // a kind-2 notice for itself).
    virtual void Delete();
    // Tells the clients of the subtree, children first, that the nodes are released.
    virtual void NotifyReleased();
    // Hands a notice to the machinery: dropped while suppressed, held and
    // merged while batching, else delivered at once.
    virtual void Notify(const XiResNodeUpdate& notice);

    // The last child whose source position is the given one; empty when the
    // position is not below the child count or no child has it.
    void FindChildByPosition(XiResNode& out, int32_t position) const;
    void GetParent(XiResNode& out) const;
    void GetRoot(XiResNode& out);
    // The value as messages show it: keyword names, expression text, other
    // values quoted.
    void GetValueDisplayText(XiString& out);
    // The text as written in the source when there is one, else GetValueText.
    void GetSourceText(XiString& out);
    // Same kind, same property (by name, or by id when one name is empty) and
    // equal content, children pairwise.
    bool IsEqual(const XiResNodeImp& other) const;

    // Kinds with a value object (2 to 8): converts the value into the node's
    // type; false (nothing changed) when it does not convert. A different
    // value clears the source text and sends a kind-3 notice.
    [[nodiscard]] bool SetValue(const XiValue& value);
    // SetValue for a reader's fresh literal: when nobody else holds it, one
    // of the node's own type object that converts to itself is taken over
    // instead of copied into the node's value (a value held elsewhere too
    // goes through SetValue). Same result and notices.
    [[nodiscard]] bool AdoptValue(XiValue&& value);
    // AdoptValue of the literal of the payload (XiValue(kXiLiteralType,
    // payload)), without making the value object while the node can keep
    // the bare payload instead: until someone asks for the value, which is
    // then made exactly as AdoptValue would have kept it.
    [[nodiscard]] bool AdoptLiteral(const XiString& text);
    [[nodiscard]] bool AdoptLiteral(int16_t number);
    [[nodiscard]] bool AdoptLiteral(int32_t number);
    [[nodiscard]] bool AdoptLiteral(bool flag);
    [[nodiscard]] bool AdoptLiteral(double number);
    // Kind 9 only; an equal expression changes nothing.
    bool SetExpression(const XiExpr& expression);
    // Kind 10 only.
    bool SetBinary(const XiHandle<XiBlobImp>& blob);
    // Keeps the text as written; a different text sends a kind-3 notice.
    void SetSourceText(const XiString& text);
    // The same for the first length bytes of a text.
    void SetSourceText(const char* text, int32_t length);
    // Fills the value for the kind without any notice.
    void SetDefaultValue();
    // Inserts at a source position (children from it on move up one); the
    // parse buffers place re-read nodes with it.
    void InsertChildSorted(int32_t position, const XiResNode& child, uint8_t setParent, uint8_t useAddChild);

    void AddClient(const XiResNodeClient& client);
    // Removes the first entry holding the client; nothing when absent.
    void RemoveClient(const XiResNodeClientImp* client);
    void SuppressUpdates() { MakeExtra().suppressed = 1; }
    void BeginUpdate() {
        ++MakeExtra().updateDepth;
        RecountListener();
    }
    // Ends a suppression (one kind-6 notice) or a batch (the outermost one
    // delivers the held notices).
    void EndUpdate();
    // Delivers one notice now: to the clients, then up to the parent.
    void Deliver(const XiResNodeUpdate& notice);

    // Re-links this node's context, or else its children's, under the given
    // context; an empty one detaches.
    void SetContextParent(const XiHandle<XiResScopeImp>& context);
    void GetContext(XiHandle<XiResScopeImp>& out) const;
    void SetContext(const XiHandle<XiResScopeImp>& context);
    void SetPosition(uint16_t position) noexcept { position_ = position; }
    uint16_t GetPosition() const noexcept { return position_; }
    uint16_t GetNextPosition() const noexcept { return nextPosition_; }
    // Empties the source reference of this node and every descendant.
    void ClearSourceReferences();
    void SetSourceReference(const XiHandle<XiResErrorReferenceImp>& reference);
    // The source reference; its object is made here when the node keeps only
    // its line (see XiResSourceReferenceSlot).
    XiHandle<XiResErrorReferenceImp>& SourceReferenceField() { return sourceReference_.Handle(); }

    const XiResProperty& GetProperty() const noexcept { return property_; }
    XiResPropertyKind GetKind() const { return property_->GetKind(); }
    XiResKeywordId GetKeywordId() const noexcept { return property_->GetId(); }
    bool IsRoot() const noexcept { return isRoot_ != 0; }
    XiResNodeImp* GetParentPointer() const noexcept { return parent_; }
    const XiValue& GetValue() const { return Value(); }
    const XiValue& GetPreviousValue() const noexcept;
    const XiExpr& GetExpression() const noexcept { return holdsExpression_ ? expression_ : NoExpression(); }
    const XiHandle<XiBlobImp>& GetBlob() const noexcept;
    const XiHandle<XiResOffsetImp>& GetOffset() const noexcept;
    void SetOffset(const XiHandle<XiResOffsetImp>& offset);
    int32_t GetOrder() const noexcept { return order_; }
    void SetOrder(int32_t order) noexcept { order_ = order; }
    const XiString& GetRawSourceText() const noexcept { return sourceText_; }
    bool HasSourceText() const noexcept { return hasSourceText_ != 0; }
    bool IsSuppressed() const noexcept {
        const Extra* extra = ExtraPointer();
        return extra && extra->suppressed != 0;
    }
    int32_t GetUpdateDepth() const noexcept {
        const Extra* extra = ExtraPointer();
        return extra ? extra->updateDepth : 0;
    }
    int32_t GetPendingUpdateCount() const noexcept {
        const Extra* extra = ExtraPointer();
        return extra ? extra->pendingUpdates.GetCount() : 0;
    }
    int32_t GetClientCount() const noexcept {
        const Extra* extra = ExtraPointer();
        return extra ? extra->clients.GetCount() : 0;
    }
    XiResNodeImp* ChildAt(int32_t index) const noexcept { return children_.At(index); }

    static XiResNodeCreatedHook GetNodeCreatedHook() noexcept;
    static void SetNodeCreatedHook(XiResNodeCreatedHook hook) noexcept;

private:
    friend class XiResChildList;

    // True when a change notice made here could reach anyone: a client on
    // the way up to the root, a batch that holds notices, or a node class
    // with its own Notify. Without one, no notice is built at all. While no
    // node anywhere listens (the usual case while a project is read), it
    // costs no walk up to the root.
    bool NoticeHasListener() const {
        if (listeningNodes_.load(std::memory_order_relaxed) == 0 && typeid(*this) == typeid(XiResNodeImp))
            return false;
        return NoticeReachesListener();
    }
    // The walk of NoticeHasListener.
    bool NoticeReachesListener() const;
    // Builds a notice of the kind for the node (and the parent of a removal)
    // and hands it to Notify, when anyone can hear of it.
    void SendNotice(uint32_t kind, XiResNodeImp* node, XiResNodeImp* removedFrom) {
        if (NoticeHasListener())
            SendNoticeNow(kind, node, removedFrom);
    }
    void SendNoticeNow(uint32_t kind, XiResNodeImp* node, XiResNodeImp* removedFrom);
    // Keeps listeningNodes_ right after the clients or the batch depth changed.
    void RecountListener();
    // Counts this node once when it is of a class with its own Notify (it
    // is about to be a parent, on the way of its children's notices).
    void CountOwnClassParent();
    // Takes what this node added to the count back (at its end).
    void DropListenerCounts();

    // Nodes that could take a notice: those with clients or a batch open,
    // and parents of a node class of their own.
    static std::atomic<int32_t> listeningNodes_;

    // Links an added child: parent pointer, source position and contexts.
    void LinkChild(XiResNodeImp* child);
    void LinkContexts(XiResNodeImp* child);
    // Merges a notice into the held ones while batching.
    void MergePending(XiResNodeUpdate notice);
    // Stores a value already in the node's type: nothing when equal, else
    // the assignment with its notice.
    bool StoreValue(const XiValue& converted);
    void ClearSourceText();
    void ExpressionText(XiString& out) const;
    void ValueText(XiString& out) const;

    using Extra = XiResNodeExtra;
    // The node's extra record, or null while it has none. The child list
    // keeps the pointer in its storage (which a leaf then has only for it),
    // so that the many plain nodes of a read project need no field for it.
    Extra* ExtraPointer() const noexcept { return children_.GetExtra(); }
    Extra& MakeExtra();
    // The value, made first when still pending: the default one of the
    // kind, or the literal whose payload the slot keeps.
    XiValue& Value() const {
        if (holdsExpression_)
            return NoValue();
        return (valuePending_ | literalInSlot_) ? MakePendingValue() : value_;
    }
    // What an expression node answers for its value, and other nodes for
    // their expression: empty handles that nothing assigns to.
    static XiValue& NoValue() noexcept;
    static const XiExpr& NoExpression() noexcept;
    // Counts one more or one less child list holding this node (see childListHolds_).
    void CountHoldingList() noexcept {
        if (childListHolds_ != UINT16_MAX)
            ++childListHolds_;
    }
    void UncountHoldingList() noexcept {
        assert(childListHolds_ > 0);
        if (childListHolds_ != UINT16_MAX)
            --childListHolds_;
    }
    // Value's slow path: the value of either pending state made.
    XiValue& MakePendingValue() const;
    XiValue& MakeDefaultValue() const;
    // Turns the payload in the slot into the value object it stands for.
    XiValue& MakeLiteralValue() const;
    // True when the node may keep a fresh literal of the code as its bare
    // payload: its default is still pending, the code is its kind's own and
    // nobody is to be told of the change, the case in which AdoptValue would
    // take the literal over as it is.
    bool CanKeepLiteral(int32_t code) const;
    // AdoptLiteral of a number or flag of the code, kept in the payload member.
    template <typename Number>
    bool AdoptNumberLiteral(int32_t code, Number number, Number XiResNodeImp::*payload);
    // Ends the pending default's empty handle in the slot, for a payload to
    // take its place, and drops the source text as a value set does.
    void EnterLiteral();
    // Keeps the payload of the value instead of a value object when a
    // literal made of the payload is the very same value (its type, code,
    // flags, length and data); false (nothing changed) otherwise. The value
    // may be the slot's own, while no one else holds it or listens.
    // REQUIRES: code is the code of the node's kind.
    bool KeepPlainLiteral(XiValueImp& value, int32_t code);
    // Lets go of value_ and puts the number into the payload member.
    template <typename Number> void ReplaceByNumber(Number number, Number XiResNodeImp::*payload);
    // A value that takes the place of the pending default: kept as its
    // payload, with the steps of taking it over, when KeepPlainLiteral can
    // and nobody listens; false (nothing changed) otherwise.
    bool TakeAsLiteral(const XiValue& value);
    // KeepPlainLiteral of the value just stored while nothing but the slot
    // holds it and nobody listens.
    void KeepStoredValueAsLiteral();
    // A kept text literal takes the body of the source text just set when
    // the source text is the literal itself or the literal in quotes.
    void ShareSourceTextWithLiteral();
    // True when the value can stand in for the default not yet made: the
    // same result as the default with the value assigned, and nobody to
    // tell of the change.
    bool ReplacesPendingDefault(const XiValue& value) const;
    // SetValue while the default is pending: the same steps, the default
    // made only when the result is not taken over as the value.
    bool ConvertIntoPending(const XiValue& value);

    // First, so that it fills the room beside the base's count.
    int32_t order_;          // ordinal of the property within the parent's schema
    XiResProperty property_; // the definition; never empty, never changed
    // The value of kinds 2 to 8 (empty for the other kinds, or while
    // pending) or the expression of kind 9: a node's kind never changes, so
    // one slot serves both, and holdsExpression_ says which one is there.
    // While literalInSlot_ is set, the slot holds instead the payload of a
    // literal of the kind's own code (which member follows from the kind):
    // the many plain literals of a read project take no value object until
    // someone asks for one. The slot of a kind with a value is in one of
    // three states:
    //   default pending (valuePending_): value_ is empty; the first read
    //     makes the default, the first value set may take its place;
    //   literal kept (literalInSlot_): the payload; the first read makes the
    //     literal's value object, every change starts with that read;
    //   made (neither): value_ holds the value, which readers may keep.
    // A slot moves only from the first two states to the third, and from
    // default pending to literal kept when its first value is a plain
    // literal of the kind's own code and nobody listens.
    union {
        mutable XiValue value_;
        XiExpr expression_;
        XiString literalText_; // Name, String (see literalQuoted_)
        int32_t literalLong_;  // Keyword, Long
        int16_t literalShort_; // Integer
        double literalDouble_; // Double
        bool literalFlag_;     // Boolean
    };
    XiResChildList children_;                          // child nodes, sorted by order
    XiResNodeImp* parent_ = nullptr;                   // not counted; null for a root or detached node
    XiResSourceReferenceSlot sourceReference_;         // where the node came from
    XiString sourceText_;                              // the value as written in the source
    // Child lists of nodes that hold this node; a hint that must be exact
    // only while 0 or 1, so that it stays at its top once it gets there.
    uint16_t childListHolds_ = 0;
    uint16_t position_ = 0;                // place among the siblings in source order
    uint16_t nextPosition_ = 0;            // position of the next child linked
    uint8_t isRoot_ : 1;                   // stands for a whole file or message
    uint8_t holdsExpression_ : 1;          // kind 9: the slot holds expression_, else value_
    uint8_t hasSourceText_ : 1 = 0;        // sourceText_ set and no value set since
    mutable uint8_t valuePending_ : 1 = 0; // a kind with a value whose default is not made yet
    mutable uint8_t literalInSlot_ : 1 = 0; // the slot holds a literal's payload, not value_
    mutable uint8_t literalQuoted_ : 1 = 0; // the literal is literalText_ without its first and last byte
    uint8_t listenerCounts_ = 0;           // kXiCounted... bits: how this node adds to the count
};
