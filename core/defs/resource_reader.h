#pragma once

#include <cstdint>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"

class XiBlobImp;
class XiResourceImp;
class XiResScopeImp;

using XiResource = XiHandle<XiResourceImp>;

// What a definition reader needs of the project that provides the resources
// that a definition names by reference (keyword 1101).
class XiResResourceProvider {
public:
    virtual ~XiResResourceProvider() = default;

    // True while references are to be spliced in.
    virtual bool ResolvesReferences() const = 0;
    // The provider's error receiver; a splice replaces it for its duration.
    virtual XiError& ProviderErrors() = 0;
    // A reader over the named resource, read against the expected definition;
    // empty when there is none.
    virtual void ReadResourceAs(XiResource& out, const XiString& name, const XiResProperty& definition) = 0;
};

// The definition reader: the one interface through which objects are built
// from their definitions. It owns a node tree, read in full from a stream or
// handed over as an existing node, and walks its properties one at a time:
// Next to the next property, GetKeywordId to learn which one, a typed getter
// for a simple property, a nested loop of Next for a composite, and
// ReportUnknownProperty for anything else. Every getter checks the kind and
// reports mismatches with the definition's position, then returns a default,
// so one pass collects every error of a definition.
//
// The getters, GetKeywordId and the reports other than Next require a current
// property (after Next answered true).
class XiResourceImp : public XiImp {
    XI_TYPE_KIND(XiResourceImp, XiImp)

public:
    // Reads the whole tree from the stream under a new root node of the root
    // definition (validating text definitions when validate is not 0), calls
    // the stream's EndRead and stands on the root. Errors go to the receiver.
    // The provider may be null.
    XiResourceImp(const XiResStream& stream, const XiResProperty& rootDefinition,
                  const XiHandle<XiResScopeImp>& context, const XiError& errors,
                  XiResResourceProvider* provider, uint8_t flag, uint8_t validate, uint8_t nodeFlag);
    // A reader over an existing node, standing on it.
    XiResourceImp(const XiResNode& node, const XiError& errors);
    ~XiResourceImp() override = default;

    XiResourceImp(const XiResourceImp&) = delete;
    XiResourceImp& operator=(const XiResourceImp&) = delete;

    // Moves to the next property, entering a composite that stands current
    // (unless it was reported unknown); false once at the end of each
    // composite. Past the end of the root: false and message 621.
    bool Next();
    // The same walk with the children of each composite in source order.
    bool NextInOrder();
    // Passes over the rest of the current composite.
    void SkipRest();
    // Ends the reading of the current node after a report that makes the
    // rest useless: the current property is dropped and the next Next
    // answers false.
    void SkipRemaining() { SkipRest(); }
    // Stands on the root again.
    void Rewind();
    XiResKeywordId GetKeywordId() const;
    // True for a current composite; else message 600.
    bool ExpectComposite();
    // True for a current simple property; else message 619.
    bool ExpectSimple();

    // Typed getters; a property of another kind gives message 625 and the
    // default. A property read without a definition of its own (an unnamed
    // one holding an expression, as script text gives for "@<id>( ... )")
    // answers any of them with the value of its expression when that is a
    // constant.
    XiString GetName();
    int32_t GetKeyword();
    XiString GetKeywordText();
    XiString GetString();
    int32_t GetInteger();
    int32_t GetLong();
    double GetDouble();
    bool GetBoolean();
    void GetBinary(XiHandle<XiBlobImp>& out);
    // The current property as an expression (names become identifiers,
    // values literals); an empty one that its definition does not allow is
    // reported (689) and returned all the same.
    XiExpr GetValue();

    // Message 618; a composite's contents are then passed over.
    void ReportUnknownProperty();
    // Message 602 with the value and the property's name.
    void ReportBadValue();
    // The same report under the name the XI class layer's readers use.
    void ReportInvalidValue() { ReportBadValue(); }
    // Code 101 with the message, decorated by the last node's reference.
    void ReportError(const XiString& message);
    // The code and message as they are, without position.
    void Report(int32_t code, const XiString& message);
    // The current property's name, or "number <id>" when it has none.
    void PropertyDisplayName(XiString& out) const;
    // The schema that names the definitions the tree was read with when they
    // are unnamed stand-ins (a binary resource read without its schema):
    // messages then name a property as the schema does, found by keyword id
    // from the root down. May be empty.
    void SetNamingSchema(const XiResProperty& schema) { namingSchema_ = schema; }

    // The last node's source reference.
    void GetSourceReference(XiResErrorReference& out) const;
    // A receiver that puts the last node's position in front of later errors
    // (the reader's own receiver when the node has no reference).
    void MakeErrorReference(XiError& out) const;
    void GetSourceOffset(XiHandle<XiResOffsetImp>& out) const;
    bool IsDisplayValue() const;

    // When the root's first child has the id, removes it and gives its value
    // as text; otherwise (or without children) empty.
    void TakeFirstString(XiString& out, XiResKeywordId id);
    // The same as a 32-bit integer; -1 when the keyword differs or there is no value.
    int32_t TakeFirstLong(XiResKeywordId id);

    // Reads the children of the parent from the stream, recursively; false
    // when required properties are missing (text streams with validation).
    bool ReadChildren(const XiResStream& stream, const XiResNode& parent,
                      const XiHandle<XiResScopeImp>& context, XiResResourceProvider* provider,
                      bool validate, uint8_t flag);

    const XiResNode& GetRoot() const noexcept { return root_; }
    const XiResNode& GetCurrent() const noexcept { return current_; }
    const XiResNode& GetParent() const noexcept { return parent_; }
    const XiResNode& GetLast() const noexcept { return last_; }
    const XiError& GetErrors() const noexcept { return errors_; }
    void SetErrors(const XiError& errors) { errors_ = errors; }
    const XiString& GetSourceName() const noexcept { return sourceName_; }

private:
    bool Walk(bool byPosition);
    // The current property, if it has the kind; else the report and false.
    bool ExpectKind(XiResPropertyKind kind);
    // The current property's value when it has the kind, else its untyped
    // value in untyped (UntypedValue); null, reported, when neither.
    const XiValue* ValueOfKind(XiResPropertyKind kind, XiValue& untyped);
    // The value of the constant expression of an unnamed expression property.
    bool UntypedValue(XiValue& out) const;
    void ReportMessage(int32_t id, const XiString& a, const XiString& b, int32_t count);
    void SpliceReference(const XiResStream& stream, const XiResNode& parent, const XiResNode& child,
                         XiResResourceProvider* provider);
    // Takes the root's first child when it has the id.
    bool TakeFirst(XiResNode& out, XiResKeywordId id);
    // The node's definition as messages name it (see SetNamingSchema).
    void DisplayNameOfNode(XiString& out, const XiResNode& node) const;
    // The naming schema's definition for the node, found along its parents;
    // empty when the schema has none.
    void SchemaDefinitionOf(XiResProperty& out, const XiResNode& node, int32_t depth) const;

    XiResNode root_;             // the tree walked
    XiError errors_;             // receives every report
    XiString sourceName_;        // the stream's source name; empty for a reader over a node
    XiResNode parent_;           // the composite whose properties are walked; may be empty
    XiResNode current_;          // the property stood on; empty before the first and after an end
    XiResNode last_;             // the node last made current or left, for error positions
    uint32_t index_ = 0;         // position in the parent of the property Next takes next
    uint8_t skipContents_ = 0;   // the current composite is not to be entered
    XiResProperty namingSchema_; // names unnamed stand-in definitions in messages; may be empty
};
