/*
 * Implements the walks along the context tree and those parts of an execution context that concern
 * its lifetime, its copies and its variables. Two chains are followed: the static one, by place of
 * definition, leads to databases, tables and domains, while the dynamic one, by caller, leads to
 * the owning interface. A current row is held in a scope entry and also appears as a variable of
 * the same name, which is why cloning, copying, lookup and writing all consult the row scopes.
 * Register enters a context for the application's next change pass, and the destructor takes it
 * out again.
 */
#include "runtime/app/context.h"

#include "core/defs/node_builder.h"
#include "core/values/variable.h"
#include "runtime/app/application.h"
#include "runtime/app/copies.h"

namespace {

// Shared by all contexts. Each hook starts out null, so a caller tests it before use, as
// ValidateFocus does.
XiCvContextHooks contextHooks;

// Keywords of the rows a context writes beside its variables.
constexpr XiResKeywordId kXiKwScopeRow = 3148;
constexpr XiResKeywordId kXiKwScopeColumn = 3002;
constexpr XiResKeywordId kXiKwScopeName = 1004;
constexpr XiResKeywordId kXiKwScopeValue = 1028;

// The next context of a walk: the one the start was defined in (static),
// or the one that called it (dynamic), for a variable context.
const XiExprContextImp* NextOf(const XiExprContextImp* object, bool dynamic) {
    // An object that is not a scope has no parent to follow and ends the walk. A dynamic walk
    // falls back to the static parent when the variable context has no caller.
    if (!object->IsKindOf(XiResScopeImp::StaticTypeId()))
        return nullptr;
    if (dynamic && object->IsKindOf(XiResVariableContextImp::StaticTypeId()))
        if (XiResVariableContextImp* outer =
                static_cast<const XiResVariableContextImp*>(object)->GetOuterPointer())
            return outer;
    return static_cast<const XiResScopeImp*>(object)->GetParentPointer();
}

// A column's own name: its variable is named after the row, a point and
// the column.
XiString ColumnName(const XiDbColumnImp& column, const XiString& rowName) {
    // With row Ord, the column Ord.Id gives Id, while Order.Id stays whole because its character
    // at position 3 is not a point. The length test comes first so that this position exists in
    // the name.
    const XiString& name = column.GetName();
    const int32_t length = rowName.GetLength();
    if (name.GetLength() > length && name.c_str()[length] == '.' &&
        XiString(name.c_str(), length).CompareString(rowName, true) == 0)
        return XiString(name.c_str() + length + 1);
    return name;
}

void WriteName(XiResNodeBuilder& builder, const XiString& name) {
    // A node that takes a value gets no EndComposite; only the row and column nodes, which hold
    // other nodes, are closed that way.
    builder.BeginNode(kXiKwScopeName);
    (void)builder.SetValue(XiValue(name));
}

} // namespace

XiDbDatabase& GlobalLookupScopeRef() {
    // Made at the first call and handed out by reference, so assigning to the result changes the
    // fallback for the whole program.
    static XiDbDatabase scope;
    return scope;
}

// The whole set is replaced. A layer that installs one hook should start from a copy of the
// current set, or the hooks it leaves null take away those of other layers.
XiCvContextHooks SetContextHooks(const XiCvContextHooks& hooks) {
    const XiCvContextHooks previous = contextHooks;
    contextHooks = hooks;
    return previous;
}

const XiCvContextHooks& GetContextHooks() {
    return contextHooks;
}

// --- Free lookups -------------------------------------------------------------------

XiCvContextImp* FindContextOf(const XiExprContextImp* start) {
    // The start itself counts, so a context given here is its own answer; FindContextAbove steps
    // to the parent first to avoid that.
    for (const XiExprContextImp* at = start; at; at = NextOf(at, false))
        if (at->IsKindOf(XiCvContextImp::StaticTypeId()))
            return const_cast<XiCvContextImp*>(static_cast<const XiCvContextImp*>(at));
    return nullptr;
}

XiCvContextImp* FindContextAbove(const XiCvContextImp* context) {
    const XiExprContextImp* parent = context ? NextOf(context, false) : nullptr;
    return parent ? FindContextOf(parent) : nullptr;
}

XiCvInterfaceImp* FindInterfaceOf(const XiExprContextImp* start) {
    // Contexts without an interface are skipped rather than ending the search, so a function's own
    // context leads on to the window that called it.
    for (const XiExprContextImp* at = start; at; at = NextOf(at, true))
        if (at->IsKindOf(XiCvContextImp::StaticTypeId()))
            if (XiCvInterfaceImp* owner = static_cast<const XiCvContextImp*>(at)->GetOwningInterface())
                return owner;
    return nullptr;
}

XiDbDatabaseImp* FindDatabaseOf(const XiExprContextImp* start, const XiString& name) {
    XiCvContextImp* context = FindContextOf(start);
    return context ? context->FindDatabase(name) : nullptr;
}

void FindDomainOf(XiDbDomain& out, const XiExprContextImp* start, const XiString& name,
                  XiDbDatabaseImp* fallback) {
    // The output is cleared first, so a start without any execution context leaves it empty
    // instead of keeping an earlier result. The lookups below follow the same pattern.
    out.Reset();
    if (XiCvContextImp* context = FindContextOf(start))
        context->FindDomain(out, name, fallback);
}

void FindTableOf(XiHandle<XiDbTableImp>& out, const XiExprContextImp* start, const XiString& name,
                 XiDbDatabaseImp* fallback) {
    out.Reset();
    if (XiCvContextImp* context = FindContextOf(start))
        context->FindTable(out, name, fallback);
}

void GetWorkDatabaseOf(XiDbDatabase& out, const XiExprContextImp* start) {
    out.Reset();
    if (XiCvContextImp* context = FindContextOf(start))
        context->GetWorkDatabase(out);
}

void GetDefaultDatabaseOf(XiDbDatabase& out, const XiExprContextImp* start) {
    out.Reset();
    if (XiCvContextImp* context = FindContextOf(start))
        context->GetDefaultDatabase(out);
}

// --- The context ----------------------------------------------------------------------

XiCvContextImp::XiCvContextImp() = default;

XiCvContextImp::~XiCvContextImp() {
    // Done while the context is still whole, because other contexts' copy lists may refer to this
    // one.
    WithdrawCopies();
    // The application may already be gone at this point. If it exists, it must drop the context
    // before the next change pass could reach a destroyed object.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->WithdrawChangePass(this);
    // A database that outlives its root no longer reads the root's trim flag.
    for (int32_t i = 0; i < GetDatabaseCount(); ++i)
        if (DatabaseAt(i)->Options().GetContextFlag() == &trimFlag_)
            DatabaseAt(i)->Options().SetContextFlag(nullptr);
    scopes_.DestroyAll();
    // The snapshot variables let go of their objects before the array drops the variables
    // themselves.
    for (int32_t i = 0; i < snapshot_.GetCount(); ++i)
        snapshot_.AtAs<XiVariableImp>(i)->ReleaseObjects();
    snapshot_.RemoveAll();
    ReleaseVariables();
    definitions_.DestroyAll();
}

XiCvContextImp* XiCvContextImp::Above() const {
    return FindContextOf(GetParentPointer());
}

XiCvContextImp* XiCvContextImp::Root() {
    XiCvContextImp* at = this;
    // Climbs until no execution context lies above; a context with none above is its own root.
    while (XiCvContextImp* above = at->Above())
        at = above;
    return at;
}

const XiCvContextImp* XiCvContextImp::Root() const {
    return const_cast<XiCvContextImp*>(this)->Root();
}

// The clone's entries hold the same row groups and views, not copies, so a change to a row is seen
// through both contexts. Members that are not initialised here, such as the snapshot, the
// definitions and the copy lists, start from their defaults.
XiCvContextImp::XiCvContextImp(const XiCvContextImp& other)
    : XiDbContextImp(other), interface_(other.interface_) {
    for (int32_t i = 0; i < other.RowScopes().GetCount(); ++i) {
        const XiCvScopeEntry* entry = other.RowScopes().At(i);
        auto* made = new XiCvScopeEntry;
        made->rowGroup = entry->rowGroup;
        made->view = entry->view;
        made->calculated = entry->calculated;
        // The scope list owns the entry from here on; the destructor frees it through DestroyAll.
        scopes_.Append(made);
    }
}

void XiCvContextImp::Clone(XiHandle<XiExprContextImp>& out) {
    // The copy constructor is private, so the object is made with new inside the class.
    out = XiHandle<XiCvContextImp>(new XiCvContextImp(*this));
}

int32_t XiCvContextImp::IndexOfVariable(const XiString& name, bool byRows) {
    // A search for ORDERS that meets an access row named Orders continues with the spelling
    // Orders. The first matching row decides: if no variable has its name, the answer is that of
    // the base, and later scopes are not tried.
    if (byRows)
        for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
            const XiDbRowGroupImp& group = *RowScopes().At(i)->rowGroup;
            for (int32_t j = 0; j < group.GetAccessRowCount(); ++j)
                if (group.AccessRowAt(j)->GetName().CompareString(name, true) == 0)
                    return XiDbContextImp::IndexOfVariable(group.AccessRowAt(j)->GetName(), false);
        }
    return XiDbContextImp::IndexOfVariable(name, false);
}

void XiCvContextImp::CopyVariablesTo(const XiHandle<XiResVariableContextImp>& target) {
    if (target.IsEmpty())
        return;
    // Stays null when the target is a plain variable context, which cannot hold row scopes; row
    // variables are then cloned like the others.
    XiCvContextImp* targetContext = target.IsSet() && target->IsKindOf(StaticTypeId())
                                        ? static_cast<XiCvContextImp*>(target.Get())
                                        : nullptr;
    for (int32_t i = 0; i < GetVariableCount(); ++i) {
        XiVariableImp* variable = VariablePointerAt(i);
        const XiCvScopeEntry* scope = nullptr;
        for (int32_t j = 0; !scope && j < RowScopes().GetCount(); ++j) {
            const XiDbRowGroupImp& group = *RowScopes().At(j)->rowGroup;
            // Only the group's first row triggers the copy. For a group with rows A and B,
            // variable A pushes a scope that brings variables for both, and the later clone of B
            // is refused as a duplicate.
            if (group.GetAccessRowCount() > 0 && group.AccessRowAt(0)->GetName().Equals(variable->GetName()))
                scope = RowScopes().At(j);
        }
        if (scope && targetContext) {
            // The target works on its own copy of the group, without view, client or listener.
            // Problems go to a throwaway error object, so the caller does not learn of them.
            targetContext->PushRowScope(XiMake<XiDbRowGroupImp>(*scope->rowGroup), XiDbView(), XiDbClient(),
                                        XiError(XiMake<XiErrorImp>()), XiResAction());
            continue;
        }
        XiHandle<XiVariableImp> clone;
        variable->Clone(clone);
        if (clone.IsSet())
            (void)target->AddVariable(clone, false);
    }
    target->SetOwnerClass(GetOwnerClassPointer());
}

void XiCvContextImp::InitialiseVariables() {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i)
        if (RowScopes().At(i)->view.IsSet())
            RowScopes().At(i)->view->Invalidate();
    XiDbContextImp::InitialiseVariables();
}

bool XiCvContextImp::ValidateFocus() {
    // With an interface the base class is not asked, even when no hook is installed.
    if (interface_)
        return contextHooks.interfaceMayProceed ? contextHooks.interfaceMayProceed(interface_) : true;
    return XiDbContextImp::ValidateFocus();
}

// For a row Ord with one column Id this yields a 3148 node holding 1004 with Ord and a 3002 node,
// which in turn holds 1004 with Id and 1028 with the value.
void XiCvContextImp::WriteVariables(XiResNodeBuilder& builder) {
    XiDbContextImp::WriteVariables(builder);
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroupImp& group = *RowScopes().At(i)->rowGroup;
        for (int32_t j = 0; j < group.GetAccessRowCount(); ++j) {
            const XiDbAccessRowImp& row = *group.AccessRowAt(j);
            builder.BeginNode(kXiKwScopeRow);
            WriteName(builder, row.GetName());
            // An access row without a record is still written, but with its name alone.
            if (row.GetRow().IsSet())
                for (int32_t k = 0; k < row.GetRow()->GetColumnCount(); ++k) {
                    const XiDbColumnImp& column = *row.GetRow()->ColumnAt(k);
                    builder.BeginNode(kXiKwScopeColumn);
                    WriteName(builder, ColumnName(column, row.GetName()));
                    builder.BeginNode(kXiKwScopeValue);
                    (void)builder.SetValue(column.GetValue());
                    builder.EndComposite(kXiKwScopeColumn);
                }
            builder.EndComposite(kXiKwScopeRow);
        }
    }
}

void XiCvContextImp::Register() {
    // Without an application there is no list to join, and the request lapses silently.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->RequestChangePass(this);
}

void XiCvContextImp::Unregister() {
    if (XiCvApplication* application = XiCvApplication::Get())
        application->WithdrawChangePass(this);
}

void XiCvContextImp::CollectContents(XiHandleArray& out) {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroup& group = RowScopes().At(i)->rowGroup;
        // A group need not have a context of its own; one without is skipped.
        if (group->GetContext().IsSet())
            group->GetContext()->CollectContents(out);
    }
    XiDbContextImp::CollectContents(out);
}
