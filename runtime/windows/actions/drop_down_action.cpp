/*
 * Builds a pop-up window with a single list over the control in use, each time the statement runs.
 * The constructor reads the definition into a view, columns, a select action, key expressions and
 * an optional search column, and Bind then prepares the key expressions. Execute makes a new
 * interface, list and window from these parts, fills them in a fixed order, and places and shows
 * the window only when no errors were collected. The view links the two phases: while it is empty,
 * Execute does nothing.
 */
#include "runtime/windows/actions/drop_down_action.h"

#include <cassert>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "db/core/database.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/actions/list_actions.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "xi/controls/layout_box.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// Attribute bit set on a column that reports IsCreated() as false right after its definition is
// read.
constexpr uint32_t kXiAttrNotCreatedMark = 0x4000;

XiString Message(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text;
}

XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) {
    return new XiCvActionDropDownListImp(reader, context);
}

// The control the drop-down opens over: the control the current event
// concerns, else the one with the keyboard focus; empty when neither
// (a menu command or the start action).
XiHandle<XiControlImp> ActiveControlOf(XiCvInterfaceImp& interface) {
    XiHandle<XiControlImp> control = interface.GetActiveControl();
    if (control.IsEmpty())
        interface.GetFocusControl(control);
    return control;
}

} // namespace

// Properties are handled in the order they stand in the definition, and some depend on earlier
// ones. Columns are read against definitionList_, which gets its view from TakeSource, and
// ReadKeys compares the key count with the view read so far.
XiCvActionDropDownListImp::XiCvActionDropDownListImp(XiResourceImp& reader,
                                                     const XiHandle<XiResVariableContextImp>& context)
    : definitionInterface_(XiMake<XiCvInterfaceImp>()), definitionList_(XiMake<XiCvListImp>()) {
    // Stays empty when the context has no owner. The default branch below then cannot make an
    // inline table and reports an unknown property instead.
    XiDbDatabase database;
    if (XiCvContextImp* owner = FindContextOf(context.Get()))
        owner->GetDefaultDatabase(database);
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwDropDownTable: {
                // The first source wins: a second one is reported and view_ keeps its value.
                if (view_.IsSet()) {
                    reader.ReportError(Message(kXiMsgListSecondSource));
                    break;
                }
                XiHandle<XiDbTableImp> table;
                FindTableOf(table, context.Get(), reader.GetName(), GlobalLookupScopeRef().Get());
                if (table.IsEmpty())
                    reader.ReportInvalidValue();
                else
                    TakeSource(reader, XiMake<XiDbViewImp>(*table));
                break;
            }
            case kXiKwDropDownView:
                if (view_.IsSet()) {
                    reader.ReportError(Message(kXiMsgListSecondSource));
                    reader.SkipRest();
                    break;
                }
                // An empty view from Create is ignored by TakeSource, so view_ stays empty and a
                // later source can still be accepted.
                TakeSource(reader, XiDbViewImp::Create(reader, XiResScope(context.Get()), database.Get()));
                break;
            case kXiKwDropDownSelectAction:
                MakeGroupAction(selectAction_, reader, context);
                break;
            case kXiKwDropDownNoHeading:
                noHeading_ = reader.GetBoolean() ? 1 : 0;
                break;
            case kXiKwDropDownColumn: {
                auto column =
                    XiMake<XiCvColumnImp>(reader, definitionList_.Get(), definitionInterface_.Get());
                if (!column->IsCreated())
                    column->SetAttributeBits(kXiAttrNotCreatedMark, true);
                columns_.Append(column);
                break;
            }
            case kXiKwDropDownKeys:
                ReadKeys(reader);
                break;
            case kXiKwDropDownSearchColumn:
                ReadSearchColumn(reader);
                break;
            default: {
                // Any table kind the default database makes is an inline table.
                XiHandle<XiDbTableImp> table;
                // The table is tried only while no source is set. With a source and a database
                // present, a keyword that reaches this branch is reported as a second source;
                // without a database it is an unknown property.
                if (database.IsSet() && !view_.IsSet())
                    database->CreateTable(table, reader,
                                          XiHandle<XiDbContextImp>(FindContextOf(context.Get())), true);
                if (table.IsSet())
                    TakeSource(reader, XiMake<XiDbViewImp>(*table));
                else if (view_.IsSet() && database.IsSet())
                    reader.ReportError(Message(kXiMsgListSecondSource));
                else
                    reader.ReportUnknownProperty();
            }
            }
        }
    }
    // view_ stays empty from here on, so Execute returns at once, and the definition objects are
    // released.
    if (view_.IsEmpty()) {
        reader.ReportError(Message(kXiMsgDataSourceMissing));
        definitionInterface_.Reset();
        definitionList_.Reset();
    }
}

// The copy shares the view, the select action, the definition objects and the columns through
// handles. The key expressions are owned by unique_ptr and are therefore copied one by one, so
// clearing keys_ in one statement leaves the other's list intact.
XiCvActionDropDownListImp::XiCvActionDropDownListImp(const XiCvActionDropDownListImp& other)
    : XiResActionImp(other), selectAction_(other.selectAction_), view_(other.view_),
      viewErrorReference_(other.viewErrorReference_), noHeading_(other.noHeading_),
      searchColumnSet_(other.searchColumnSet_), searchColumn_(other.searchColumn_),
      searchColumnIsId_(other.searchColumnIsId_), definitionInterface_(other.definitionInterface_),
      definitionList_(other.definitionList_) {
    for (int32_t i = 0; i < other.columns_.GetCount(); ++i)
        columns_.Append(XiHandle<XiCvColumnImp>(other.columns_.AtAs<XiCvColumnImp>(i)));
    for (const auto& key : other.keys_)
        keys_.push_back(std::make_unique<ActionExpression>(*key));
}

// Does not look for an earlier source itself; callers test view_ first. An empty view changes
// nothing and gives false. The error reference is made while the reader still stands at the
// source, and goes to the definition list together with the view.
bool XiCvActionDropDownListImp::TakeSource(XiResourceImp& reader, const XiDbView& view) {
    if (view.IsEmpty())
        return false;
    view_ = view;
    reader.MakeErrorReference(viewErrorReference_);
    definitionList_->SetView(view_, viewErrorReference_);
    return true;
}

void XiCvActionDropDownListImp::ReadKeys(XiResourceImp& reader) {
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            if (reader.GetKeywordId() != kXiKwDropDownKey) {
                reader.ReportUnknownProperty();
                continue;
            }
            keys_.push_back(std::make_unique<ActionExpression>());
            keys_.back()->Read(reader);
        }
    }
    // Compared only when a source has been read. For example, a view with key length 2 and three
    // key arguments is reported with the numbers 2 and 3; the keys are kept all the same.
    const int32_t length = view_.IsSet() ? view_->GetKeyLength() : 0;
    if (view_.IsSet() && length != GetKeyCount()) {
        XiString text;
        LookupString(text, kXiMsgDropDownKeyCount, view_->GetName().c_str(), length, GetKeyCount());
        reader.ReportError(text);
    }
}

void XiCvActionDropDownListImp::ReadSearchColumn(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    bool first = true;
    while (reader.Next()) {
        if (!first) {
            reader.ReportError(Message(kXiMsgPropertyOnlyOnce));
            reader.SkipRest();
            break;
        }
        first = false;
        const XiResKeywordId id = reader.GetKeywordId();
        if (id != kXiKwDropDownSearchById && id != kXiKwDropDownSearchByIndex) {
            reader.ReportUnknownProperty();
            continue;
        }
        // Presence is kept in its own flag, so SetUpList passes on whatever integer was read, and
        // leaves the list's search column alone when none was given.
        searchColumnSet_ = 1;
        searchColumn_ = reader.GetInteger();
        searchColumnIsId_ = id == kXiKwDropDownSearchById ? 1 : 0;
    }
}

void XiCvActionDropDownListImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    bool all = true;
    // Bind stands before "&& all" so that every key is bound, and can report its own error, even
    // after one has failed.
    for (auto& key : keys_)
        all = key->Bind(context, XiHandle<XiExprParserImp>()) && all;
    // The names v1, v2 come from positions in keys_, so removing just the failed key would rename
    // the ones after it.
    if (!all)
        keys_.clear();
}

void XiCvActionDropDownListImp::AddListColumns(XiCvListImp& list) {
    bool anyShown = false;
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiCvColumnImp& column = *columns_.AtAs<XiCvColumnImp>(i);
        // Each run's list gets new column objects made from the definitions, which stay in
        // columns_ for the next run.
        list.AddColumn(XiMake<XiCvColumnImp>(column));
        anyShown = anyShown || column.IsCreated() || const_cast<XiCvColumnImp&>(column).IsMultiLine();
    }
    // Also reached when the statement defines no columns, since anyShown then stays false.
    if (!anyShown)
        list.SetLinesPerCell(1);
}

// Call this after the list has been put into its box, if there is one: the height is chosen by
// IsInLayoutBox(), 10 rows inside a box and 80 elsewhere.
void XiCvActionDropDownListImp::SetUpList(XiCvListImp& list, XiCvInterfaceImp& interface) {
    assert(view_.IsSet() && "Execute builds no list without a data source");
    list.SetVerticalScrollBar(true);
    list.SetNoHeading(noHeading_ != 0);
    list.SetView(view_, viewErrorReference_);
    list.SetSelectAction(selectAction_, &interface);
    list.SetHeight(list.IsInLayoutBox() ? kXiDropDownRowsInBox : kXiDropDownRows);
    list.SetFlag1665(true);
    list.SetDropDownMark(true);
    list.SetFitHeightOnce(true);
    if (searchColumnSet_)
        list.SetSearchColumn(searchColumn_, searchColumnIsId_ != 0);
    list.CreateSelectionTable(&interface, XiError());
}

void XiCvActionDropDownListImp::AddInitialKeys(XiCvListImp& list,
                                               const XiHandle<XiResVariableContextImp>& context) {
    for (size_t i = 0; i < keys_.size(); ++i) {
        const XiValue value = XiCvEvaluateArgument(*keys_[i], context);
        XiString name;
        name.Format("v%d", static_cast<int>(i + 1));
        // An unset value becomes an empty string instead of being skipped, so the list gets one
        // initial key per expression. With the arguments 7 and unset, v1 holds 7 and v2 holds "".
        // A set value is assigned to a new value of the same type.
        XiValue own = value.IsSet() ? XiValue(value->GetType()) : XiValue(XiString());
        if (value.IsSet())
            own.AssignValue(value);
        auto variable = XiMake<XiResVariableImp>(name, own);
        list.AddInitialKey(
            XiExpr(new XiExprVariableImp(XiHandle<XiVariableImp>(variable), XiExprVariableImp::kPlain)));
    }
}

namespace {

void PrepareInterface(XiCvInterfaceImp& interface, XiCvInterfaceImp& calling,
                      const XiHandle<XiResVariableContextImp>& context) {
    interface.SetFrameKind(kXiDropDownFrameKind);
    interface.SetWindowType(kXiDropDownWindowType);
    interface.SetSizeA(0); // 1689
    interface.SetSizeB(0); // 1688
    interface.GetContext()->SetParent(XiResScope(context.Get()));
    // The calling interface's texts are added in their order, before PrepareContext runs.
    for (int32_t i = 0; i < calling.GetTexts().GetCount(); ++i)
        interface.AddText(calling.GetTexts().At(i));
    interface.PrepareContext(true);
}

// Over the active control; without one the calling window's origin.
void PlaceOverControl(XiCvInterfaceImp& interface, XiCvInterfaceImp& calling,
                      const XiHandle<XiControlImp>& active) {
    XiHandle<XiWindowImp> callingWindow;
    calling.GetWindow(callingWindow);
    interface.SetAnchored(true);
    // Starts as all zeros, so without an active control both corners are the point 0,0 of the
    // calling window.
    XiRect rect{};
    if (active.IsSet())
        active->GetRect(rect);
    XinWindow* native = callingWindow.IsSet() ? callingWindow->GetNativeWindow() : nullptr;
    if (native) {
        // Both corners are moved by the same offset, so the size is kept. If the calling window's
        // origin lies at 100 down and 200 across in the task window, a control at top 20, left 30,
        // bottom 40, right 130 becomes 120, 230, 140, 330. Without a native window the rectangle
        // is used untranslated.
        XinPoint corners[2];
        corners[0].vertical = rect.top;
        corners[0].horizontal = rect.left;
        corners[1].vertical = rect.bottom;
        corners[1].horizontal = rect.right;
        // The drop-down is a top-level window: the XI window places an
        // anchored frame in task-window coordinates.
        XinWindowPointsTranslate(native, XinWindowTaskGet(), corners, 2);
        rect = XiRect{corners[0].vertical, corners[0].horizontal, corners[1].vertical, corners[1].horizontal};
        interface.AttachWindowId(*callingWindow);
    }
    interface.SetDefinitionRect(rect);
}

} // namespace

ExecuteStatus XiCvActionDropDownListImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    (void)result;
    // Declared before any other work so that it covers the building steps below, whose error count
    // is tested before the window is shown.
    XiCvErrorCollectGuard collecting;
    if (view_.IsEmpty())
        return kXiExecuteGoOn;
    XiCvInterfaceImp* calling = FindInterfaceOf(context.Get());
    if (!calling)
        return kXiExecuteGoOn;
    // Holds a reference to the calling interface until Execute returns, as the code below goes on
    // using it.
    XiHandle<XiControlImp> keepCalling(calling);
    XiDbView view(view_);
    // The view is shared by all runs of the statement and by its copies, so it is invalidated
    // before the new list takes it.
    view->Invalidate();

    auto interface = XiMake<XiCvInterfaceImp>();
    auto list = XiMake<XiCvListImp>();
    interface->AddChild(list);
    XiHandle<XiControlImp> active = ActiveControlOf(*calling);
    // For a cell, the parent decides whether a box is used. The position still comes from the cell
    // itself, because active is left unchanged.
    XiHandle<XiControlImp> decides = active;
    if (decides.IsSet() && decides->IsKindOf(XiCellImp::StaticTypeId()) && decides->GetParent().IsSet())
        decides = decides->GetParent();
    const bool inBox = decides.IsSet() && decides->IsInLayoutBox();
    // Must come before SetUpList, which picks the list's height by whether the list is in a box.
    if (inBox) {
        // The box lays the list out; the interface holds both.
        auto box = XiMake<XiBoxImp>(1, true);
        box->AddChild(list);
        interface->AddChild(box);
    }

    AddListColumns(*list);
    auto window = XiMake<XiCvWindowImp>(interface);
    window->SetNoMenuBar();
    SetUpList(*list, *interface);
    AddInitialKeys(*list, context);
    PrepareInterface(*interface, *calling, context);

    XiCvApplication* application = XiCvApplication::Get();
    if (application && application->ErrorHandlers().GetCollectHandler().IsSet() &&
        application->ErrorHandlers().GetCollectHandler()->GetErrorCount() > 0) {
        // Dropping the view turns this statement off: the next Execute leaves at its first test.
        // Copies hold their own handle and are not affected. The window built so far is never
        // shown.
        view_.Reset();
        (void)application->FlushCollectedErrors();
        return kXiExecuteGoOn;
    }

    PlaceOverControl(*interface, *calling, active);
    (void)window->Show();
    return kXiExecuteGoOn;
}

bool RegisterDropDownStatement() {
    return RegisterAction(kXiKwDropDownListStatement, &Create);
}
