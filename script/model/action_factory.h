#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "script/model/action.h"

class XiResourceImp;
class XiResVariableContextImp;

// A registry entry: a type code (a keyword id of the one numeric space that
// travels in project files and on the wire) paired with a creator. The kinds
// of entry add the creator of their own signature.
class XiMakeInfoImp : public XiImp {
    XI_TYPE_KIND(XiMakeInfoImp, XiImp)

public:
    explicit XiMakeInfoImp(XiResKeywordId typeCode) noexcept : typeCode_(typeCode) {}
    ~XiMakeInfoImp() override = default;

    XiResKeywordId GetTypeCode() const noexcept { return typeCode_; }

private:
    XiResKeywordId typeCode_; // the code the entry answers for
};

// Makes an action from the reader positioned on the property that defines it.
// The context is what the caller of MakeAction passed: for a statement inside
// a group the group's local scope, which statements with nested groups hand
// on to MakeGroupAction. Answers a new object (count 0) or null.
using XiActionCreator = XiResActionImp* (*)(XiResourceImp& reader,
                                            const XiHandle<XiResVariableContextImp>& context);

// The entry kind of the action registry.
class ActionMakeInfoImp : public XiMakeInfoImp {
    XI_TYPE_KIND(ActionMakeInfoImp, XiMakeInfoImp)

public:
    // REQUIRES: creator is not null.
    ActionMakeInfoImp(XiResKeywordId typeCode, XiActionCreator creator) noexcept;
    ~ActionMakeInfoImp() override = default;

    // The creator's action, or null.
    XiResActionImp* Make(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) const;

private:
    XiActionCreator creator_; // never null
};

// Enters the creator under the code. The registry stays ordered by code
// whatever the order of registration, so every registered code is found. A
// code that is registered already is refused: the first registration stays,
// the refusal is reported to the current error receiver, the answer is false.
// REQUIRES: creator is not null.
[[nodiscard]] bool RegisterAction(XiResKeywordId typeCode, XiActionCreator creator);
// Out := the action that the creator registered for the keyword id of the
// reader's current property makes; empty for an unknown code or when the
// creator makes nothing. Returns out.
XiResAction& MakeAction(XiResAction& out, XiResourceImp& reader,
                        const XiHandle<XiResVariableContextImp>& context);
// The same with the creator of the code given, whatever property the reader
// stands on (a window's detail actions are Detail statements under another
// keyword).
XiResAction& MakeActionAs(XiResAction& out, XiResKeywordId code, XiResourceImp& reader,
                          const XiHandle<XiResVariableContextImp>& context);
// Removes every entry (at shutdown, and between tests).
void ClearActionMakers();
// Number of registered codes.
int32_t ActionMakerCount();
