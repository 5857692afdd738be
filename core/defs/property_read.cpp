// Reading keywords and property definitions from definition nodes: the
// schemas that projects carry in the definition language itself.

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"

// Settles the attributes that the kinds of definition share and hands other keywords to
// ReadProperty, whose answer decides whether the caller reports the property as unknown. A value
// of the wrong kind still counts as read: the getter has reported it and its default is stored,
// such as 0 in number44_.
bool XiResBasePropertyImp::ReadDefinition(XiResourceImp& reader, const XiResProperty&) {
    switch (reader.GetKeywordId()) {
    case kXiKwRepeatable:
        repeatable_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwRequired:
        SetRequired(reader.GetBoolean());
        return true;
    case kXiKwFlag21:
        flag21_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwDisplayValue:
        displayValue_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFlag35:
        flag35_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwText32:
        text32_ = reader.GetString();
        return true;
    case kXiKwNumber44:
        number44_ = reader.GetInteger();
        return true;
    default:
        return ReadProperty(reader);
    }
}

// Handles the type keyword itself and leaves the rest to the base class. It can set only kind_, as
// an object can't change its own class; ReadPropertyDefinition checks the kind afterwards and
// swaps a plain definition for a composite one.
bool XiResPropertyImp::ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) {
    if (reader.GetKeywordId() != kXiKwType)
        return XiResBasePropertyImp::ReadDefinition(reader, schemaRoot);
    switch (reader.GetKeyword()) {
    case kXiTypeKwComposite:
        kind_ = kXiKindComposite;
        break;
    case kXiTypeKwName:
        kind_ = kXiKindName;
        break;
    case kXiTypeKwInteger:
        kind_ = kXiKindInteger;
        break;
    case kXiTypeKwLong:
        kind_ = kXiKindLong;
        break;
    case kXiTypeKwString:
        kind_ = kXiKindString;
        break;
    case kXiTypeKwBoolean:
        kind_ = kXiKindBoolean;
        break;
    case kXiTypeKwNone:
        kind_ = kXiKindNone;
        break;
    case kXiTypeKwExpression:
        kind_ = kXiKindExpression;
        break;
    case kXiTypeKwDouble:
        kind_ = kXiKindDouble;
        break;
    case kXiTypeKwExpressionA:
        kind_ = kXiKindExpression;
        expressionA_ = 1;
        break;
    case kXiTypeKwExpressionB:
        kind_ = kXiKindExpression;
        expressionB_ = 1;
        break;
    // kind_ keeps its earlier value, and the answer is still true, so the caller adds no
    // unknown-property report.
    default:
        reader.ReportBadValue();
        break;
    }
    return true;
}

bool XiResKeywordPropertyImp::ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) {
    if (reader.GetKeywordId() != kXiKwKeywordEntry)
        return XiResBasePropertyImp::ReadDefinition(reader, schemaRoot);
    AddKeyword(XiMake<XiResKeywordImp>(reader));
    return true;
}

bool XiResCompositePropertyImp::ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) {
    switch (reader.GetKeywordId()) {
    case kXiKwType:
        // The class has already made this definition composite, so a type can only confirm that;
        // another one is reported and changes nothing.
        if (reader.GetKeyword() != kXiTypeKwComposite) {
            XiString name;
            XiString message;
            reader.PropertyDisplayName(name);
            LookupString(message, kXiMsgNotComposite, name);
            reader.Report(101, message);
        }
        return true;
    case kXiKwPropertyList:
        if (reader.ExpectComposite()) {
            // Members of one list share an ordinal, which goes up once after the list. With
            // nextOrdinal_ at 3, two includes in the list both get 3 and whatever follows starts
            // at 4.
            while (reader.Next()) {
                if (!ReadChild(reader, schemaRoot, 1))
                    reader.ReportUnknownProperty();
            }
            ++nextOrdinal_;
        }
        return true;
    default:
        if (ReadChild(reader, schemaRoot, 0))
            return true;
        return XiResBasePropertyImp::ReadDefinition(reader, schemaRoot);
    }
}

bool XiResCompositePropertyImp::ReadChild(XiResourceImp& reader, const XiResProperty& schemaRoot,
                                          uint8_t sameOrdinal) {
    switch (reader.GetKeywordId()) {
    case kXiKwChildProperty: {
        XiResProperty child;
        ReadPropertyDefinition(child, reader, schemaRoot);
        AddProperty(child, sameOrdinal);
        return true;
    }
    // An include names a definition that may not exist yet. One that is found is linked at once;
    // otherwise the schema root is given the name and the ordinal to settle later.
    case kXiKwInclude: {
        XiString name = reader.GetName();
        XiResProperty found;
        if (schemaRoot.IsSet())
            schemaRoot->FindPropertyByName(found, name, nullptr);
        if (found.IsSet()) {
            if (!AddInclude(found, nextOrdinal_)) {
                XiString message;
                LookupMessage(message, kXiMsgIncludeCycle, GetName(), name);
                reader.ReportError(message);
            }
        }
        // Tests found again, so an include that was refused as a cycle is not queued as pending as
        // well.
        if (found.IsEmpty() && schemaRoot.IsSet())
            schemaRoot->AddPendingInclude(XiResProperty(this), name, reader.GetErrors(), nextOrdinal_);
        // Comes after both uses of the ordinal. It moves on even if nothing was linked, which
        // keeps the place of a pending include free.
        if (!sameOrdinal)
            ++nextOrdinal_;
        return true;
    }
    default:
        return false;
    }
}

// Starts with a plain definition and exchanges it for a keyword or composite one when a property
// calls for that, copying what was read so far. A name followed by a child property is thus read
// by the plain object, then carried into the composite that reads the child.
void ReadPropertyDefinition(XiResProperty& out, XiResourceImp& reader, const XiResProperty& schemaRoot) {
    XiResProperty definition = XiMake<XiResPropertyImp>();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            XiResKeywordId id = reader.GetKeywordId();
            // The exchange must precede ReadDefinition, which is dispatched on the object's class.
            // The HoldsKind test keeps a second child from causing another copy.
            if ((id == kXiKwChildProperty || id == kXiKwInclude || id == kXiKwPropertyList) &&
                !definition.HoldsKind<XiResCompositePropertyImp>()) {
                definition = XiMake<XiResCompositePropertyImp>(*definition);
            } else if (id == kXiKwKeywordEntry && !definition.HoldsKind<XiResKeywordPropertyImp>()) {
                definition = XiMake<XiResKeywordPropertyImp>(*definition);
            }
            if (!definition->ReadDefinition(reader, schemaRoot))
                reader.ReportUnknownProperty();
            // A plain definition whose type said composite becomes one.
            if (definition->GetKind() == kXiKindComposite &&
                !definition.HoldsKind<XiResCompositePropertyImp>())
                definition = XiMake<XiResCompositePropertyImp>(*definition);
        }
    }
    // Set even when the node was no composite, so the caller gets an empty plain definition, not
    // an empty handle.
    out = definition;
}
