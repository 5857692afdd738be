/*
 * Names the numbers by which script code asks for an error text. Reporting code passes an id, with
 * one text argument where it has one, to LookupString and hands the finished message to the
 * reader, as Report in script_variable.cpp does. The ids rise down the list but leave gaps, so a
 * new one cannot be found by counting on from its neighbour and must match its text by number.
 */
#pragma once

#include "core/message_text.h"

// Message ids of the script model and its statements: declarations,
// classes, functions, arguments, libraries and COM objects. Their default
// texts are in core/message_ids.cpp, by number (core stands below this).
inline constexpr XiStringId kXiMsgDuplicateMember = 635;
inline constexpr XiStringId kXiMsgDuplicateFunction = 636;
inline constexpr XiStringId kXiMsgUnknownCallArgument = 643;
// The argument is the type name, reported after the search has gone outward through the last
// enclosing scope.
inline constexpr XiStringId kXiMsgUnknownType = 646;
inline constexpr XiStringId kXiMsgVariableHasType = 647;
// In a variable's declaration this has no argument and needs a number in range: a length of -1
// before any type gives the bad-value report instead.
inline constexpr XiStringId kXiMsgModifierWithoutType = 648;
inline constexpr XiStringId kXiMsgDuplicateClass = 651;
inline constexpr XiStringId kXiMsgTypeBeforeConstructor = 652;
inline constexpr XiStringId kXiMsgNotACall = 653;
// Can follow another report on the same variable: an unknown class leaves the type empty, and the
// end of the declaration then reports that too.
inline constexpr XiStringId kXiMsgVariableWithoutType = 655;
inline constexpr XiStringId kXiMsgNotAnObject = 656;
inline constexpr XiStringId kXiMsgNoSuchConstructor = 658;
inline constexpr XiStringId kXiMsgDuplicateConstructor = 659;
inline constexpr XiStringId kXiMsgDuplicateArgument = 660;
inline constexpr XiStringId kXiMsgReferenceTypeDiffers = 662;
inline constexpr XiStringId kXiMsgReferenceNeedsVariable = 663;
inline constexpr XiStringId kXiMsgNotAnArray = 683;
inline constexpr XiStringId kXiMsgDimensionCount = 684;
inline constexpr XiStringId kXiMsgSizeBelowOne = 685;
inline constexpr XiStringId kXiMsgSecondResultType = 699;
inline constexpr XiStringId kXiMsgTypeGivenTwice = 700;
inline constexpr XiStringId kXiMsgDuplicateDll = 701;
inline constexpr XiStringId kXiMsgArgumentWithoutName = 702;
inline constexpr XiStringId kXiMsgArgumentWithoutType = 703;
inline constexpr XiStringId kXiMsgNoEntry = 704;
inline constexpr XiStringId kXiMsgValueWithoutResult = 706;
inline constexpr XiStringId kXiMsgMissingReturn = 707;
inline constexpr XiStringId kXiMsgResultNotConverted = 711;
inline constexpr XiStringId kXiMsgPropertyNotConverted = 712;
inline constexpr XiStringId kXiMsgPropertyFailed = 714;
inline constexpr XiStringId kXiMsgCallFailed = 715;
inline constexpr XiStringId kXiMsgPropertyFailedWithText = 716;
inline constexpr XiStringId kXiMsgCallFailedWithText = 717;
inline constexpr XiStringId kXiMsgCreateFailedWithText = 718;
inline constexpr XiStringId kXiMsgCreateFailed = 722;
inline constexpr XiStringId kXiMsgTextArgumentByValue = 725;
inline constexpr XiStringId kXiMsgTextResultByValue = 726;
inline constexpr XiStringId kXiMsgArgumentNotConverted = 736;
inline constexpr XiStringId kXiMsgArgumentNotConvertible = 741;
inline constexpr XiStringId kXiMsgNoBaseConstructor = 761;
inline constexpr XiStringId kXiMsgCopyByValue = 762;
inline constexpr XiStringId kXiMsgNotTheBaseClass = 764;
inline constexpr XiStringId kXiMsgResultTypeDiffers = 765;
inline constexpr XiStringId kXiMsgTypeBeforeClass = 767;
inline constexpr XiStringId kXiMsgNotAScriptMethod = 771;
inline constexpr XiStringId kXiMsgBodyGivenTwice = 772;
inline constexpr XiStringId kXiMsgArgumentDiffers = 773;
inline constexpr XiStringId kXiMsgNoSuchMethod = 774;
