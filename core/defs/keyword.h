#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"

class XiResourceImp;

// One number space tags everything that the definition language describes:
// property ids of schemas and nodes, the type codes of object factories and
// the tags of server messages. -1 means no id (and, in binary records, the
// end of a composite).
using XiResKeywordId = int32_t;

constexpr XiResKeywordId kXiNoKeywordId = -1;

// Ids with which the definition language describes keywords and property
// definitions themselves. None has a built-in name.
enum XiResMetaKeyword : XiResKeywordId {
    kXiKwChildProperty = 1,     // composite: one child property definition
    kXiKwName = 2,              // name of a keyword or definition
    kXiKwId = 3,                // integer: id of a keyword or definition
    kXiKwType = 4,              // keyword: the kind of a definition (kXiType* below)
    kXiKwRepeatable = 5,        // boolean
    kXiKwInclude = 6,           // name of a composite whose properties are included
    kXiKwKeywordEntry = 7,      // composite: one keyword of a keyword-valued definition
    kXiKwStringDefinition = 14, // composite: one string of a string set
    kXiKwDescription = 19,      // string
    kXiKwRequired = 20,         // boolean
    kXiKwFlag21 = 21,           // boolean kept for the schema's users
    kXiKwDisplayValue = 22,     // boolean: the value stands for the parent's value
    kXiKwStringText = 28,       // string: the text of a string definition
    kXiKwPropertyList = 29,     // composite: child definitions sharing one ordinal
    kXiKwText32 = 32,           // string kept for the schema's users
    kXiKwFlag35 = 35,           // boolean kept for the schema's users
    kXiKwHidden = 36,           // boolean
    kXiKwNumber44 = 44,         // integer kept for the schema's users
};

// Values of the type property (kXiKwType).
enum XiResTypeKeyword : XiResKeywordId {
    kXiTypeKwComposite = 10,
    kXiTypeKwName = 11,
    kXiTypeKwInteger = 12,
    kXiTypeKwLong = 13,
    kXiTypeKwString = 14,
    kXiTypeKwBoolean = 15,
    kXiTypeKwNone = 16,
    kXiTypeKwExpression = 17,
    kXiTypeKwDouble = 31,
    kXiTypeKwExpressionA = 33, // an expression that may be empty
    kXiTypeKwExpressionB = 45,
};

// Ids above 1000 that the node, builder and reader code interpret.
enum XiResSpecialKeyword : XiResKeywordId {
    kXiKwHintValue = 1028,         // value of a builder hint
    kXiKwStatement = 1045,         // expression property written as a bare statement
    kXiKwResourceReference = 1101, // names a resource spliced in while reading
    kXiKwPassOver = 1848,          // a property every walk passes over
    kXiKwHintCollection = 1849,    // a composite every walk passes over, contents included
    kXiKwHint = 1850,              // one builder hint
    kXiKwHintName = 1851,          // the name of a builder hint
    kXiKwRawText = 1875,           // a raw text line, written verbatim
};

// A keyword: a name, a number of the keyword space and a description. Filled
// once, by a constructor or while its definition is read, and then only read.
// Reference counted; held through XiHandle. Pooled (50 per chunk).
class XiResKeywordImp : public XiImp {
    XI_TYPE_KIND(XiResKeywordImp, XiImp)
    XI_POOLED(XiResKeywordImp, 50)

public:
    // Empty name, id -1.
    XiResKeywordImp() = default;
    // The name is the text of the string id ("String #<id>" when missing).
    XiResKeywordImp(int32_t nameStringId, XiResKeywordId id);
    // The name is shared, not copied.
    XiResKeywordImp(const XiString& name, XiResKeywordId id) : name_(name), id_(id) {}
    // Reads a keyword-definition node from the reader's current property;
    // unknown properties are reported and skipped.
    explicit XiResKeywordImp(XiResourceImp& reader);
    ~XiResKeywordImp() override = default;

    XiResKeywordImp& operator=(const XiResKeywordImp&) = delete;

    // Takes the reader's current property when its id is 2, 3, 19 or 36;
    // false (keyword unchanged) for any other id.
    bool ReadProperty(XiResourceImp& reader);

    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }
    XiResKeywordId GetId() const noexcept { return id_; }
    void SetId(XiResKeywordId id) noexcept { id_ = id; }
    const XiString& GetDescription() const noexcept { return description_; }
    void SetDescription(const XiString& text) { description_ = text; }
    bool IsHidden() const noexcept { return hidden_ != 0; }
    void SetHidden(bool flag) noexcept { hidden_ = flag ? 1 : 0; }

protected:
    // Copies the keyword's fields; the count starts anew.
    XiResKeywordImp(const XiResKeywordImp& other) = default;

private:
    XiString name_;                      // as written in definition text; may be empty
    XiResKeywordId id_ = kXiNoKeywordId; // -1 until set
    XiString description_;               // free text
    uint8_t hidden_ = 0;                 // not offered in lists of keyword names
};

using XiResKeyword = XiHandle<XiResKeywordImp>;
