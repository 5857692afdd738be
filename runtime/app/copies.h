#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The interfaces that copies reached during one run, in the order reached.
using XiCvInterfaceList = std::vector<XiCvInterfaceImp*>;

// Properties of the copy definitions of window-opening actions and runtime
// interfaces.
enum XiCvCopyKeyword : int32_t {
    kXiKwCopyRow = 3153,
    kXiKwCopyField = 3154,
    kXiKwAcceptRow = 3155,
    kXiKwAcceptField = 3156,
    kXiKwCopySource = 3150,
    kXiKwCopyTarget = 3151,
    kXiKwCopyNoLink = 3489,
    kXiKwCopyNoViewTransfer = 3895,
    kXiKwCopyBeforeActions = 2997,
    kXiKwCopyAfterActions = 3294,
    kXiKwCopyFullTransfer = 3352,
};

// Messages of the copies (the project's string table).
enum XiCvCopyMessage : int32_t {
    kXiMsgCopyNoSource = 3015,
    kXiMsgCopyNoTarget = 3016,
    kXiMsgCopyOtherTables = 3043,
    kXiMsgCopyOtherViewTable = 3133,
    kXiMsgCopyNoInterface = 2127,
};

// --- Copies ------------------------------------------------------------------------

// A run-time copy: one transfer of a row or a value between two execution
// contexts, run at once and, while a context's list holds it, again when
// its source row changes (or, as an accept copy, when the window is
// accepted).
//
// Copies refer to contexts without owning them. Every context that holds a
// copy in a list, or that the copy refers to, is known to the copy; when
// any of those contexts is destroyed the copy leaves the lists of all the
// others and forgets every context, so that no copy can run into a context
// that is gone (it does nothing afterwards).
class XiCvCopyImp : public XiImp {
    XI_TYPE_OWN(XiCvCopyImp)

public:
    ~XiCvCopyImp() override;

    // The first access row of the source rows; empty for a field copy.
    virtual void GetSourceRow(XiDbAccessRow& out) const = 0;
    // Whether the copy writes into exactly this value object.
    virtual bool IsTargetValue(const XiValue& value) const = 0;
    // One transfer; a row copy may add its target interface to collected.
    // The context is the one a row copy's action groups run in.
    virtual void Execute(XiCvInterfaceList& collected, const XiCvContext& context) = 0;

    // Bookkeeping of the contexts, for the contexts' lists.
    void Touch(XiCvContextImp* context);
    void ContextGone(XiCvContextImp* context);
    bool IsDetached() const noexcept { return detached_ != 0; }

protected:
    XiCvCopyImp() = default;
    // The copy refers to no context any more.
    virtual void ForgetContexts() = 0;

private:
    std::vector<XiCvContextImp*> contexts_; // every context that lists or is referred to; not counted
    uint8_t detached_ = 0;                  // a context it knew is gone
};
using XiCvCopy = XiHandle<XiCvCopyImp>;

// The transfer of a row's current record into a row of another context.
class XiCvCopyRowImp : public XiCvCopyImp {
    XI_TYPE_KIND(XiCvCopyRowImp, XiCvCopyImp)

public:
    struct Parts {
        XiDbRowGroup sourceRows;
        XiDbRowGroup targetRows;
        XiCvContextImp* targetContext = nullptr;
        XiDbView sourceView; // may be empty
        XiResAction beforeActions, afterActions;
        bool fullTransfer = false;
        bool crossContext = false;
        bool noViewTransfer = false;
    };
    explicit XiCvCopyRowImp(Parts parts);

    void GetSourceRow(XiDbAccessRow& out) const override;
    bool IsTargetValue(const XiValue& value) const override;
    void Execute(XiCvInterfaceList& collected, const XiCvContext& context) override;

protected:
    void ForgetContexts() override { parts_.targetContext = nullptr; }

private:
    Parts parts_;
};

// The transfer of a source expression's value into a target expression.
class XiCvCopyFieldsImp : public XiCvCopyImp {
    XI_TYPE_KIND(XiCvCopyFieldsImp, XiCvCopyImp)

public:
    XiCvCopyFieldsImp(const XiExpr& source, const XiExpr& target, XiCvContextImp* sourceContext,
                      XiCvContextImp* targetContext);

    void GetSourceRow(XiDbAccessRow& out) const override { out.Reset(); }
    bool IsTargetValue(const XiValue& value) const override;
    void Execute(XiCvInterfaceList& collected, const XiCvContext& context) override;

protected:
    void ForgetContexts() override { sourceContext_ = targetContext_ = nullptr; }

private:
    XiExpr source_, target_;                  // bound in their contexts
    XiCvContextImp* sourceContext_ = nullptr; // not counted
    XiCvContextImp* targetContext_ = nullptr; // not counted
};

// A list of copies held by a context (no duplicate test).
class XiCvCopyList {
public:
    void Add(const XiCvCopy& copy) { copies_.Append(copy); }
    // The first occurrence; false when absent.
    bool Remove(const XiCvCopyImp* copy);
    bool AnyIsTargetValue(const XiValue& value) const;
    // Runs, in order, every copy whose source row bears the name (any copy
    // for an empty name; field copies always).
    void RunMatching(const XiString& rowName, XiCvInterfaceList& collected, const XiCvContext& context);
    int32_t GetCount() const noexcept { return copies_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiCvCopyImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < GetCount());
        return copies_.AtAs<XiCvCopyImp>(index);
    }

private:
    XiHandleArray copies_{10};
};

// The copies a context keeps: those whose source lies in it, those that
// write into it, its accept copies, and every copy that refers to it.
struct XiCvCopyLists {
    XiCvCopyList outgoing, incoming, accept;
    std::vector<XiCvCopyImp*> touching; // not counted
};

// --- Definitions ---------------------------------------------------------------------

// A copy statement of a window-opening action or a runtime interface; owned
// through a plain pointer by the list of its owner, in definition order.
class XiCvDefineCopy {
public:
    virtual ~XiCvDefineCopy() = default;
    virtual XiCvDefineCopy* Clone() const = 0;
    // Makes the copy and runs or registers it; isAccept tells an accept copy.
    virtual void Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext,
                         bool& isAccept) = 0;

protected:
    XiCvDefineCopy() = default;
    XiCvDefineCopy(const XiCvDefineCopy&) = default;
};

// The current record of a named row of the calling side into a named row
// of the window.
class XiCvDefineCopyRow : public XiCvDefineCopy {
public:
    XiCvDefineCopyRow() = default;
    // Reads the definition at the reader's composite; groupContext is handed
    // to the creator of the action groups.
    XiCvDefineCopyRow(XiResourceImp& reader, const XiResVariableContext& groupContext);
    XiCvDefineCopyRow(const XiCvDefineCopyRow& other);

    XiCvDefineCopy* Clone() const override { return new XiCvDefineCopyRow(*this); }
    void Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext, bool& isAccept) override;
    // Whether MakeCopy refuses rows of two different tables, and whether the
    // source context's view of the row goes with the copy (a full transfer).
    enum class Tables : uint8_t { kAny, kSame };
    enum class View : uint8_t { kRowOnly, kWithView };
    // The copy from the source context's row to the target context's; empty
    // (reported to errors) when the rows do not fit.
    void MakeCopy(XiCvCopy& out, XiCvContextImp* source, XiCvContextImp* target, Tables tables, View view,
                  const XiError& errors);

    const XiString& GetSourceName() const noexcept { return sourceName_; }
    const XiString& GetTargetName() const noexcept { return targetName_; }
    bool IsNoLink() const noexcept { return noLink_; }
    bool IsNoViewTransfer() const noexcept { return noViewTransfer_; }

protected:
    void ReadName(XiResourceImp& reader, bool source);
    // 3015 or 3016 for a missing name.
    void CheckNames(XiResourceImp& reader);
    // Reports the message with its arguments, placed at the property.
    void Report(const XiError& errors, const XiResErrorReference& where, int32_t id,
                const XiString& first = XiString(), const XiString& second = XiString()) const;

    bool noLink_ = false;
    XiString sourceName_;
    XiString targetName_;
    XiError errorReceiver_;
    XiResErrorReference sourceReference_;
    XiResErrorReference targetReference_;
    bool noViewTransfer_ = false;
    XiResAction beforeActions_;
    XiResAction afterActions_;
};

// The record of a named row of the window back into a row of the calling
// side, when the window is accepted.
class XiCvDefineAcceptRow : public XiCvDefineCopyRow {
public:
    explicit XiCvDefineAcceptRow(XiResourceImp& reader);
    XiCvDefineAcceptRow(const XiCvDefineAcceptRow& other) = default;

    XiCvDefineCopy* Clone() const override { return new XiCvDefineAcceptRow(*this); }
    void Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext, bool& isAccept) override;

private:
    bool fullTransfer_ = false;
};

// The value of a source expression into a target expression.
class XiCvDefineCopyField : public XiCvDefineCopy {
public:
    explicit XiCvDefineCopyField(XiResourceImp& reader);
    XiCvDefineCopyField(const XiCvDefineCopyField& other);

    XiCvDefineCopy* Clone() const override { return new XiCvDefineCopyField(*this); }
    void Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext, bool& isAccept) override;
    // Binds the source in a and the target in b; empty when either does not bind.
    void MakeCopy(XiCvCopy& out, XiCvContextImp* a, XiCvContextImp* b);

protected:
    bool noLink_ = false;
    ActionExpression source_;
    ActionExpression target_;
};

// The value of an expression of the window back into an expression of the
// calling side, when the window is accepted.
class XiCvDefineAcceptField : public XiCvDefineCopyField {
public:
    using XiCvDefineCopyField::XiCvDefineCopyField;
    XiCvDefineCopy* Clone() const override { return new XiCvDefineAcceptField(*this); }
    void Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext, bool& isAccept) override;
};

// The definition of the property the reader stands on (3153 to 3156); null
// for any other property.
XiCvDefineCopy* XiCvReadCopyDefinition(XiResourceImp& reader, const XiResVariableContext& groupContext);
