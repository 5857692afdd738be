#pragma once

#include <cstdint>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/string.h"

class XiBlobImp;

// Builds a tree of definition nodes in code, one property after another, the
// way a writer emits them: open a composite, add properties with their
// values, close it. Properties are found by id or name in the definition of
// the composite being filled, or made on the spot as anonymous definitions
// (written with their number). The builder's handles keep the tree alive; the
// root is handed on by the code that built it. Every operation answers false
// and leaves the tree as it was when its precondition fails.
class XiResNodeBuilder {
public:
    // The root node: the schema as its definition, order 1, a root.
    explicit XiResNodeBuilder(const XiHandle<XiResCompositePropertyImp>& schema);

    XiResNodeBuilder(const XiResNodeBuilder&) = delete;
    XiResNodeBuilder& operator=(const XiResNodeBuilder&) = delete;

    // Adds a node of the composite's child definition with the id (with its
    // ordinal); a composite also becomes the one being filled.
    bool BeginNode(XiResKeywordId id);
    bool BeginNodeByName(const XiString& name);
    // Adds a node of the id and kind: of the filled composite's own
    // definition when it has one of that id and kind (so the text form names
    // it and reads back), else of a new anonymous definition.
    bool AddProperty(XiResKeywordId id, XiResPropertyKind kind);
    // Sets the current node's value; a text given to a keyword-valued
    // property names the keyword.
    [[nodiscard]] bool SetValue(const XiValue& value);
    bool SetExpression(const XiExpr& expression);
    bool SetBinary(const XiHandle<XiBlobImp>& blob);
    void SetSourceText(const XiString& text);
    // Adds an anonymous property holding any script value: dates as their
    // sort keys, Numeric as a double, Binary as a blob, others as literals.
    void AddValueProperty(XiResKeywordId id, const XiValue& value);
    // Closes the composite being filled and moves up one level; false when
    // the id does not match (except when the level reached is the root) or
    // when no composite was open.
    bool EndComposite(XiResKeywordId id);
    bool EndCompositeByName(const XiString& name);
    // The kind of the current node's definition; 0 without one.
    XiResPropertyKind GetCurrentKind() const;
    // Records a name/value hint in the separate hint collection; a name used
    // again collects further values under the same hint.
    bool AddBuilderHint(const XiString& name, const XiString& value);
    // Appends the marker line and the hint collection to the root when there
    // are hints.
    void AppendGeneratedSection();

    const XiResNode& Root() const noexcept { return root_; }
    const XiResNode& Current() const noexcept { return current_; }
    const XiResNode& Composite() const noexcept { return composite_; }

private:
    bool AddNode(const XiResProperty& definition, int32_t order);
    bool EndLevel(bool matches);
    // A child node of the definition's child with the id, added to parent.
    bool AddHintNode(const XiResNode& parent, XiResKeywordId id, const XiString& text, XiResNode* made);

    XiResNode root_;      // the root; never changes
    XiResNode current_;   // the node whose value the value operations set
    XiResNode composite_; // the composite being filled
    XiResNode extra_;     // the hint collection; empty until the first hint
};
