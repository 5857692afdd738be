/*
 * Keeps the built-in message texts in one constant table and answers queries by id.
 * XiMessageDefaultText finds a single text by binary search, while XiMessageDefaults hands out the
 * same array for a walk over its rows. Rows must stay in ascending id order, or the search can
 * miss a row that is present. The texts are printf-style formats whose conversions take the
 * caller's arguments in order, so adding, removing or reordering a conversion changes what the
 * code reporting that id has to pass. XiLookupStringArgs turns to these texts when the string
 * table has none for the id.
 */
#include "core/message_ids.h"

#include <algorithm>
#include <iterator>

namespace {

// Ordered by id: looked up by binary search.
constexpr XiMessageDefault kDefaults[] = {
    {kXiMsgIllegalCharacter, "Illegal character 0x%x ('%c')"},
    {kXiMsgNotComposite, "Property %s needs properties of its own, not a value."},
    {kXiMsgNotAProperty, "\"%s\" is not a valid property of property \"%s\" in the script definition."},
    {kXiMsgBadValue, "%s is not a valid value of property %s."},
    {kXiMsgUnknownPropertyDefinition, "Unknown property definition '%s'."},
    {kXiMsgIncludeNotDefined, "Property definition '%s' included by '%s' is not defined."},
    {kXiMsgCannotOpenFile, "Could not open file \"%s\"."},
    {kXiMsgErrorInLine, "Error in line %ld of file %s: %s"},
    {kXiMsgPropertyIncomplete, "End of file with property incomplete"},
    {kXiMsgExpectedPropertyName, "Expected property name."},
    {kXiMsgScriptDefinitionWithoutVersion, "Script definition %s has no version."},
    {kXiMsgScriptDefinitionVersion, "Script definition %s is version '%s', but version '%s' is required."},
    {kXiMsgUnknownProperty, "Property %s is not valid in %s."},
    {kXiMsgNotSimple, "Property %s needs a value, not properties of its own."},
    {kXiMsgCannotContinue, "Unable to continue processing resource."},
    {kXiMsgWrongKind, "Property %s has a value of the wrong type."},
    {kXiMsgRequiredMissing, "Required property %s is missing in %s."},
    {kXiMsgRepeatedProperty, "Property %s may appear only once in %s."},
    {kXiMsgCannotFindResource, "Cannot find resource '%s'"},
    {kXiMsgUnaryOperatorType, "A value of type %s cannot take the operator %s."},
    {kXiMsgBinaryOperatorTypes, "Values of types %s and %s cannot be combined with the operator %s."},
    {kXiMsgConditionNotBoolean, "The condition must be a Boolean expression."},
    {kXiMsgBranchTypes, "The two branches have different types, %s and %s."},
    {kXiMsgUnknownFunction, "Unknown function '%s'."},
    {kXiMsgNotAVariable, "'%s' is not a variable."},
    {kXiMsgTypeDefinedTwice, "Type '%s' is already defined."},
    {kXiMsgNotAMember, "'%s' is not a member of class %s."},
    {kXiMsgUnknownClass, "Unknown class '%s'."},
    {kXiMsgCannotWriteFile, "Could not write file \"%s\"."},
    {kXiMsgDuplicateResource, "Duplicate resource name '%s'."},
    {kXiMsgBinaryResourceInvalid, "Binary resource is invalid: %s."},
    {kXiMsgBinaryReadFailed, "Could not read from binary file %s."},
    {kXiMsgBinaryWriteFailed, "Could not write to binary file %s."},
    {kXiMsgCannotOpenProject, "Failed to open project: %s."},
    {kXiMsgInvalidDirectory, "Invalid directory name '%s'."},
    {kXiMsgCannotDeleteFile, "Could not delete file '%s'."},
    {kXiMsgInvalidIncludePath, "Invalid include path '%s'."},
    {kXiMsgStringWithoutLength, "A String type needs a length."},
    {kXiMsgVarStringWithLength, "A VarString type takes no length."},
    {kXiMsgExpressionRequired, "An expression is required here."},
    {kXiMsgResourceOfOtherType, "Resource '%s' is not of type %s."},
    {kXiMsgScriptDefinitionNotFound, "Could not find script definition '%s'."},
    {kXiMsgErrorInBinaryFile, "Error in binary file %s: %s"},
    {kXiMsgFileInUse,
     "Could not open file \"%s\".  Either it is read-only or another application already has it open."},
    {kXiMsgVariableRequired, "A variable is required here."},
    {kXiMsgPropertyKindMismatch, "Expected a property of type %s, but property %s is of type %s."},
    {kXiMsgProjectCannotChange, "The project cannot be changed.%s"},
    {kXiMsgValueAssignTypes, "Value assignment needs two objects, the target of the source's class or one "
                             "derived from it."},
    {kXiMsgNoObject, "'%s' refers to no object."},
    {kXiMsgErrorInResourceLine, "Error in resource %s, line %ld of file %s: %s"},
    {kXiMsgMemberNotSuited, "'%s' is not a member of '%s'."},
    {kXiMsgObjectGone, "%s cannot be reached: the object of '%s' no longer exists."},
    {kXiMsgNotConvertible, "The value cannot be converted to %s."},
    {kXiMsgResourceBeingRead, "Resource '%s' is already being read (from '%s')."},
    {kXiMsgProjectVersion, "Project '%s' is version '%s', but expected version '%s'"},
    {kXiMsgIncludeCycle,
     "Property definition '%s' cannot include '%s': the include would lead back to itself."},
    {kXiMsgNestingTooDeep, "Definitions or expressions nest more than %s levels deep."},
    {kXiMsgScriptDefinitionCycle, "Script definition '%s' is already being loaded: it names itself."},
    {kXiMsgMacroExpansionTooLong, "The expansion of macro '%s' is longer than %s tokens; it is left out."},
    {kXiMsgIncludeNotAFile, "'%s' is not a regular file and cannot be included."},
    {kXiMsgDaySpanTooLarge, "The dates %s and %s lie too many days apart for a number of days."},
    {kXiMsgErrorInBinaryResource, "Error in resource %s of binary file %s: %s"},
};

} // namespace

// The result points into constant data that lives as long as the program, so the caller must not
// free it. Null is an ordinary answer and means that the table has no row for the id.
// kXiMsgDivisionByZero (649), for example, has none, and XiLookupStringArgs then shows "String
// #649" unless a string set or its caller supplies a text.
const char* XiMessageDefaultText(XiStringId id) {
    auto found = std::lower_bound(std::begin(kDefaults), std::end(kDefaults), id,
                                  [](const XiMessageDefault& row, XiStringId key) { return row.id < key; });
    // The search stops at the first row whose id is not below the key, so the id must still be
    // compared: for 649 it stops at 654 and the answer is null. For 9008 it runs past the last
    // row, 9007, which is why the end test comes before the row is read.
    return found != std::end(kDefaults) && found->id == id ? found->text : nullptr;
}

// The array has no closing row, so a caller must stop after count rows. The rows stay owned by
// this table and are read-only.
const XiMessageDefault* XiMessageDefaults(int32_t& count) {
    // Taken from the array's own size, so adding or removing a row needs no change here.
    count = static_cast<int32_t>(std::size(kDefaults));
    return kDefaults;
}
