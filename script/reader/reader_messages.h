#pragma once

#include "core/message_text.h"

// Message ids of the script reader: the preprocessor, the tokenizer, the
// expression builder and the resource parser. Their default texts are in
// core/message_ids.cpp, by number (core stands below this).
inline constexpr XiStringId kXiMsgMacroNeedsArguments = 550;
inline constexpr XiStringId kXiMsgMacroTooFewArguments = 551;
inline constexpr XiStringId kXiMsgMacroTooManyArguments = 552;
inline constexpr XiStringId kXiMsgUnknownDirective = 557;
inline constexpr XiStringId kXiMsgCannotIncludeFile = 559;
inline constexpr XiStringId kXiMsgNameExpected = 560;
inline constexpr XiStringId kXiMsgMacroDefinedTwice = 561;
inline constexpr XiStringId kXiMsgBadMacroParameterList = 562;
inline constexpr XiStringId kXiMsgDirectiveNeedsConstant = 563;
inline constexpr XiStringId kXiMsgElseMisplaced = 564;
inline constexpr XiStringId kXiMsgEndifWithoutIf = 565;
inline constexpr XiStringId kXiMsgEndInComment = 577;
inline constexpr XiStringId kXiMsgElifMisplaced = 578;
inline constexpr XiStringId kXiMsgIncludeNeedsFileName = 579;
inline constexpr XiStringId kXiMsgIncludeNameNotQuoted = 580;
inline constexpr XiStringId kXiMsgTextAfterDirective = 581;
inline constexpr XiStringId kXiMsgExpressionIncomplete = 606;
inline constexpr XiStringId kXiMsgPropertyNeedsName = 607;
inline constexpr XiStringId kXiMsgPropertyNeedsConstantNumber = 608;
inline constexpr XiStringId kXiMsgPropertyNeedsConstantString = 609;
inline constexpr XiStringId kXiMsgExpectedOpenBrace = 612;
inline constexpr XiStringId kXiMsgExpectedOpenParenthesis = 613;
inline constexpr XiStringId kXiMsgExpectedCloseParenthesis = 614;
inline constexpr XiStringId kXiMsgUnmatchedCloseBrace = 622;
inline constexpr XiStringId kXiMsgValueNotAccepted = 623;
inline constexpr XiStringId kXiMsgNotAKeyword = 624;
inline constexpr XiStringId kXiMsgBraceWithoutName = 630;
inline constexpr XiStringId kXiMsgOperatorExpected = 631;
inline constexpr XiStringId kXiMsgOperatorMisplaced = 632;
inline constexpr XiStringId kXiMsgParenthesisAfterOperand = 633;
inline constexpr XiStringId kXiMsgUnmatchedCloseParenthesis = 634;
inline constexpr XiStringId kXiMsgColonWithoutQuestion = 641;
inline constexpr XiStringId kXiMsgArgumentGivenTwice = 661;
inline constexpr XiStringId kXiMsgUnclosedCharacter = 666;
inline constexpr XiStringId kXiMsgBadOctalNumber = 667;
inline constexpr XiStringId kXiMsgArgumentWithoutProperties = 676;
inline constexpr XiStringId kXiMsgTextNotAccepted = 680;
inline constexpr XiStringId kXiMsgEndInString = 710;
inline constexpr XiStringId kXiMsgOperandMissing = 728;
inline constexpr XiStringId kXiMsgFileIncludesItself = 739;
