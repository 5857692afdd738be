#pragma once

#include "core/message_text.h"

// Messages of the hierarchical editor (texts in core/message_ids.cpp).
inline constexpr XiStringId kXiMsgHierRequiredProperty = 6006; // %s: the property's name
inline constexpr XiStringId kXiMsgHierInsertButton = 6008;
inline constexpr XiStringId kXiMsgHierUnknownKeyword = 6022; // %s: the text entered
inline constexpr XiStringId kXiMsgHierInvalidName = 6031;    // %s: the text entered
// The error code with which the conversions report.
inline constexpr int32_t kXiHierErrorCode = 109;
