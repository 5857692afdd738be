/*
 * Fills the record of one project resource, either from given values or by walking a reader over
 * its group. The walk goes by keyword id, so the members may come in any order, and it looks up
 * the resource's definition in the schema by type name or by id. If none was found by the end, an
 * empty composite of id -1 takes its place, so an entry that was read has a definition.
 */
#include "project/resource_entry.h"

#include "core/defs/resource_reader.h"

namespace {

// A stand-in of the id, named as the schema names the definition of that id
// so that messages about the resource name its type.
XiResProperty Dummy(XiResKeywordId id, const XiResProperty& schema = XiResProperty()) {
    // The result has a name and an id but no members. If the schema calls id 12 "Form", the result
    // is "Form" with id 12; without a schema, a match or a name it is "dummy". Id -1 means no type
    // and is not looked up.
    XiResProperty named;
    if (schema.IsSet() && id != -1)
        schema->FindPropertyById(named, id, nullptr);
    const XiString name = named.IsSet() && !named->GetName().IsEmpty() ? named->GetName() : XiString("dummy");
    return XiResProperty(new XiResCompositePropertyImp(name, id));
}

} // namespace

XiResResourceEntry::XiResResourceEntry(const XiString& entryName, const XiString& entryFileName,
                                       const XiResProperty& entryDefinition, uint8_t stringResource,
                                       const XiString& entryGeneratedBy)
    : isStringResource(stringResource), name(entryName), fileName(entryFileName), definition(entryDefinition),
      generatedBy(entryGeneratedBy) {}

XiResResourceEntry::XiResResourceEntry(XiResourceImp& reader, const XiResProperty& schema,
                                       uint8_t stringResource, uint8_t resolveIds)
    : isStringResource(stringResource) {
    // If the property is not a composite, the loop is skipped and the entry keeps its default
    // values.
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiPkName:
                name = reader.GetName();
                break;
            case kXiPkFileName:
                fileName = reader.GetString();
                break;
            case kXiPkResourceType:
                // Clearing first lets a later ResourceType or ProperyId replace an earlier one,
                // and leaves the definition empty when the name is unknown.
                definition.Reset();
                if (schema.IsSet())
                    schema->FindPropertyByName(definition, reader.GetName(), nullptr);
                if (definition.IsEmpty())
                    reader.ReportBadValue();
                break;
            case kXiPkProperyId: {
                const int32_t id = reader.GetLong();
                definition.Reset();
                if (resolveIds && schema.IsSet())
                    schema->FindPropertyById(definition, id, nullptr);
                else
                    definition = Dummy(id, schema);
                break;
            }
            case kXiPkOffset:
                blockId = reader.GetLong();
                break;
            case kXiPkTimestamp:
                timestamp = reader.GetString();
                break;
            case kXiPkDescription:
                description = reader.GetString();
                break;
            case kXiPkResultType: {
                resultType = reader.GetName();
                // "None" in any letter case is kept without a lookup, and so is any name when
                // there is no schema, or one of id -1, to check it against.
                XiString none("None");
                if (resultType.CompareString(none, true) == 0 || schema.IsEmpty() || schema->GetId() == -1)
                    break;
                XiResProperty named;
                schema->FindPropertyByName(named, resultType, nullptr);
                if (named.IsEmpty()) {
                    resultType.Empty();
                    reader.ReportBadValue();
                }
                break;
            }
            case kXiPkGeneratedBy:
                generatedBy = reader.GetName();
                break;
            default:
                reader.ReportUnknownProperty();
            }
        }
    }
    if (definition.IsEmpty())
        definition = Dummy(-1);
}
