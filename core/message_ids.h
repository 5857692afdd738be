#pragma once

#include <cstdint>

#include "core/message_text.h"

// Message ids that the system reports with a default text of its own: the
// text shown when the loaded project defines none for the id. Each id has one
// name here and one default text in the table of message_ids.cpp, so a text
// cannot drift apart between the places that report it.
inline constexpr XiStringId kXiMsgWordTrue = 530;
inline constexpr XiStringId kXiMsgWordFalse = 531;
inline constexpr XiStringId kXiMsgIllegalCharacter = 554;
inline constexpr XiStringId kXiMsgNotComposite = 600;
inline constexpr XiStringId kXiMsgNotAProperty = 601;
inline constexpr XiStringId kXiMsgBadValue = 602;
inline constexpr XiStringId kXiMsgUnknownPropertyDefinition = 603;
inline constexpr XiStringId kXiMsgIncludeNotDefined = 604;
inline constexpr XiStringId kXiMsgCannotOpenFile = 605;
inline constexpr XiStringId kXiMsgErrorInLine = 610;
inline constexpr XiStringId kXiMsgPropertyIncomplete = 611;
inline constexpr XiStringId kXiMsgExpectedPropertyName = 615;
inline constexpr XiStringId kXiMsgScriptDefinitionWithoutVersion = 616;
inline constexpr XiStringId kXiMsgScriptDefinitionVersion = 617;
inline constexpr XiStringId kXiMsgUnknownProperty = 618;
inline constexpr XiStringId kXiMsgNotSimple = 619;
inline constexpr XiStringId kXiMsgCannotContinue = 621;
inline constexpr XiStringId kXiMsgWrongKind = 625;
inline constexpr XiStringId kXiMsgRequiredMissing = 626;
inline constexpr XiStringId kXiMsgRepeatedProperty = 627;
inline constexpr XiStringId kXiMsgCannotFindResource = 628;
inline constexpr XiStringId kXiMsgUnaryOperatorType = 637;
inline constexpr XiStringId kXiMsgBinaryOperatorTypes = 638;
inline constexpr XiStringId kXiMsgConditionNotBoolean = 639;
inline constexpr XiStringId kXiMsgBranchTypes = 640;
inline constexpr XiStringId kXiMsgUnknownFunction = 642;
inline constexpr XiStringId kXiMsgNotAVariable = 644;
inline constexpr XiStringId kXiMsgTypeDefinedTwice = 645;
inline constexpr XiStringId kXiMsgDivisionByZero = 649;
inline constexpr XiStringId kXiMsgIndexOutside = 650;
inline constexpr XiStringId kXiMsgNotAMember = 654;
inline constexpr XiStringId kXiMsgUnknownClass = 657;
inline constexpr XiStringId kXiMsgCannotWriteFile = 664;
inline constexpr XiStringId kXiMsgDuplicateResource = 665;
inline constexpr XiStringId kXiMsgBinaryResourceInvalid = 668;
inline constexpr XiStringId kXiMsgBinaryReadFailed = 669;
inline constexpr XiStringId kXiMsgBinaryWriteFailed = 670;
inline constexpr XiStringId kXiMsgCannotOpenProject = 671;
// A property given twice where it may appear only once.
inline constexpr XiStringId kXiMsgPropertyOnlyOnce = 672;
inline constexpr XiStringId kXiMsgInvalidDirectory = 674;
inline constexpr XiStringId kXiMsgCannotDeleteFile = 677;
inline constexpr XiStringId kXiMsgInvalidIncludePath = 678;
inline constexpr XiStringId kXiMsgStringWithoutLength = 682;
inline constexpr XiStringId kXiMsgVarStringWithLength = 687;
inline constexpr XiStringId kXiMsgExpressionRequired = 689;
inline constexpr XiStringId kXiMsgLibraryNotLoaded = 705;
inline constexpr XiStringId kXiMsgResourceOfOtherType = 708;
inline constexpr XiStringId kXiMsgAssignNotConvertible = 709;
inline constexpr XiStringId kXiMsgScriptDefinitionNotFound = 727;
// A negative margin of a defined tree or text editor.
inline constexpr XiStringId kXiMsgNegativeTreeMargin = 729;
inline constexpr XiStringId kXiMsgErrorInBinaryFile = 734;
inline constexpr XiStringId kXiMsgFileInUse = 735;
inline constexpr XiStringId kXiMsgVariableRequired = 743;
inline constexpr XiStringId kXiMsgPropertyKindMismatch = 752;
inline constexpr XiStringId kXiMsgProjectCannotChange = 754;
inline constexpr XiStringId kXiMsgValueAssignTypes = 763;
inline constexpr XiStringId kXiMsgNoObject = 766;
inline constexpr XiStringId kXiMsgErrorInResourceLine = 768;
inline constexpr XiStringId kXiMsgMemberNotSuited = 769;
inline constexpr XiStringId kXiMsgObjectGone = 775;
inline constexpr XiStringId kXiMsgNotConvertible = 778;
inline constexpr XiStringId kXiMsgResourceBeingRead = 780;
// Writing a PDF (of a report or a graph): it failed, it failed with the
// writer's reason, the file is there but cannot be written.
inline constexpr XiStringId kXiMsgPdfNotWritten = 781;
inline constexpr XiStringId kXiMsgPdfNotWrittenWhy = 782;
inline constexpr XiStringId kXiMsgFileNotWritable = 783;
inline constexpr XiStringId kXiMsgReportVersionTooNew = 802;
// A report's or an export's directory cannot be made current; its file
// cannot be written.
inline constexpr XiStringId kXiMsgDirectoryNotCurrent = 804;
inline constexpr XiStringId kXiMsgReportFileNotWritten = 812;
inline constexpr XiStringId kXiMsgProjectVersion = 999;
// A control a window definition names by id or index that the window does
// not have (a layout, a print, a reference): the control's name or number.
inline constexpr XiStringId kXiMsgNoSuchControl = 3017;
// A list row, or a row a statement names, that has no table: the row's name.
inline constexpr XiStringId kXiMsgRowWithoutTable = 3028;
// A statement argument that must give a LongInt (a process or file number).
inline constexpr XiStringId kXiMsgIdNotLongInt = 3035;
// A second data source given to a list or drop-down.
inline constexpr XiStringId kXiMsgListSecondSource = 3050;
// A filter text typed for a column or query field that its condition
// could not be made from: the column's name, the reason.
inline constexpr XiStringId kXiMsgBadFilterText = 3052;
// A list, drop-down or calculated view without the data source it needs.
inline constexpr XiStringId kXiMsgDataSourceMissing = 3053;
// An error of the windowing layer, fatal or not: its code.
inline constexpr XiStringId kXiMsgFatalXinError = 3071;
inline constexpr XiStringId kXiMsgXinError = 3072;
inline constexpr XiStringId kXiMsgNoServer = 3164;
// Ids of this system's own, for faults of damaged or hostile input.
inline constexpr XiStringId kXiMsgIncludeCycle = 9001;
inline constexpr XiStringId kXiMsgNestingTooDeep = 9002;
inline constexpr XiStringId kXiMsgScriptDefinitionCycle = 9003;
inline constexpr XiStringId kXiMsgMacroExpansionTooLong = 9004;
inline constexpr XiStringId kXiMsgIncludeNotAFile = 9005;
inline constexpr XiStringId kXiMsgDaySpanTooLarge = 9006;
inline constexpr XiStringId kXiMsgErrorInBinaryResource = 9007;
inline constexpr XiStringId kXiMsgDataSourcePathUnfit = 9008;
inline constexpr XiStringId kXiMsgRestoreOutsideProject = 9009;

// One row of the table of default texts.
struct XiMessageDefault {
    XiStringId id;
    const char* text; // a printf-style format
};

// The default text of a tabled id; null for every other id.
const char* XiMessageDefaultText(XiStringId id);
// The whole table, ordered by id (for checks of the table itself).
const XiMessageDefault* XiMessageDefaults(int32_t& count);

// The text of the id formatted with the arguments: the project's text, else
// the table's default text, else "String #<id>".
template <class... A> void LookupMessage(XiString& out, XiStringId id, const A&... args) {
    const XiFormatArg list[] = {XiFormatArg(args)..., XiFormatArg()};
    XiLookupStringArgs(out, id, XiMessageDefaultText(id), list, static_cast<int32_t>(sizeof...(A)));
}
