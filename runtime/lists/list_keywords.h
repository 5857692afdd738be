#pragma once

// The keywords and message ids of the data-bound list's definition, its
// saved state and its row event, in one table for the list's files and the
// statements that read or write them.
#include <cstdint>

#include "core/defs/keyword.h"

// Keyword of a column's bound field (the field the column shows).
constexpr XiResKeywordId kXiKwColumnField = 3022;
// Keywords of a list's data source: a table name, an inline view.
constexpr XiResKeywordId kXiKwListTable = 3008;
constexpr XiResKeywordId kXiKwListView = 3152;
// Keyword of the keep-selection option: the list keeps its selected
// records in a selection table.
constexpr XiResKeywordId kXiKwListKeepSelection = 3625;
// The saved state of a list (see SaveState).
enum : XiResKeywordId {
    kXiKwListState = 3170,
    kXiKwListStateId = 1050,
    kXiKwListStateOrder = 3052,
    kXiKwListStateOrderColumn = 3123,
    kXiKwListStateOrderRow = 3037,
    kXiKwListStateOrderField = 3172,
    kXiKwListStateOrderDescending = 2031,
    kXiKwListStateColumn = 1637,
    kXiKwListStateFilter = 3142,
    kXiKwListStateFixedColumns = 1611,
};
// A column kind that takes input, on a column that takes none.
constexpr int32_t kXiMsgColumnKindWithoutInput = 779;
// The type code of the data-bound list in the object map.
constexpr XiResKeywordId kXiTypeDataBoundList = 3121;
// Further keywords of the data-bound list's definition.
enum : XiResKeywordId {
    kXiKwListEnableWhenEmpty = 3179,  // an empty-list rule enabling while the view is empty
    kXiKwListEnableWhenFilled = 3180, // one enabling while it holds records
    kXiKwListRowName = 3350,
    kXiKwListCountVariable = 3375,
    kXiKwListMarkField = 3407,
    kXiKwListLeaveRowAction = 3295,
    kXiKwListEnterRowAction = 3296,
    kXiKwListRowChangedAction = 3314,
    kXiKwListMarkChangedAction = 3470,
    kXiKwListLinkValues = 3499,
    kXiKwListLinkValue = 3495,
    kXiKwListRowAction = 3591,
    kXiKwListMarkedCountVariable = 3674,
    kXiKwListCurrentColumnVariable = 3685,
    kXiKwListDropInfo = 3687,
    kXiKwListSearchVariable = 3763,
    kXiKwListSelectionViewName = 3770,
    kXiKwListReloadFromTop = 3891,
    kXiKwListFirstRowCurrent = 3893,
    kXiKwListInsertRow = 3973,
    kXiKwListColumnComposite = 1723,
    kXiKwListColumnNumber = 1724,
    kXiKwListColumnNumberAlt = 1725,
    kXiKwListCompositeFlag = 3119,
    kXiKwInsertRowFirst = 1513,
    kXiKwInsertRowLast = 1515,
    kXiKwInsertRowNone = 3629,
};
// The XI list's scroll request for an empty search text.
constexpr int32_t kXiScrollSearchTop = 1003;
// Attribute bits of a row the list hands the XI list: shown selected, and
// taking part in dragging and dropping.
constexpr uint32_t kXiRowSelectedBit = 0x1000;
constexpr uint32_t kXiRowDragBit = 0x80000;
// Messages of the data-bound list's definition.
enum : int32_t {
    kXiMsgListMarkWithoutView = 3034,
    kXiMsgListMarkOtherRow = 3056,
    kXiMsgPasteNoFields = 3119,   // the pasted text has no field
    kXiMsgPasteDoesNotFit = 3120, // its lines or fields do not tile the selection
    kXiMsgListMarkTableRefused = 3236,
    kXiMsgListLinkValueCount = 3262, // view name, key field count, entry count
    kXiMsgListInsertRowLinked = 3277,
};
// The row-event definition and its children.
enum : XiResKeywordId {
    kXiKwListRowEvent = 3408,
    kXiKwRowEventFirstRow = 3409,   // where the row's record goes
    kXiKwRowEventSecondRow = 3411,  // where the second record goes
    kXiKwRowEventColumn = 3410,     // receives the column's id
    kXiKwRowEventFirstFlag = 3412,  // receive the event's flags: first,
    kXiKwRowEventSecondFlag = 3413, // second,
    kXiKwRowEventFourthFlag = 3170, // fourth
    kXiKwRowEventThirdFlag = 3416,  // and third
    kXiKwRowEventResetOnly = 3414,  // the event only resets the first row
    kXiKwRowEventActions = 3415,
};
// Message of a row whose record the first row of a row event cannot take.
constexpr int32_t kXiMsgRowEventRowRefused = 3057;
