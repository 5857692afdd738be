/*
 * Reads a graph's definition, binds its expressions and builds the graph from the rows of a view.
 * Reading fills the expressions, the view and the series; Bind then ties the row expressions to
 * the graph's row group and the others to the given context, and registers a client with the view.
 * Table notices and changed values both lead to Rebuild, which checks types and order, reads the
 * rows into a new data set, hands it to the builder for the kind and applies titles and colours
 * last. Bind must come before Rebuild, as the type checks read the bound expressions.
 */
#include "runtime/controls/graph_control.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/values/value_type.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/change_notice.h"
#include "runtime/windows/interface.h"
#include "xi/classes/res_registry.h"
#include "xin/app.h"
#include "xin/system_services.h"

namespace {

// Properties of the graph's definition.
enum : XiResKeywordId {
    // Three of these keywords depend on their level. 3551 is the graph's Y value or, inside 3578,
    // a series' value; 3567 is the graph's option1_ or a series' condition; 3046 is a colour entry
    // of the graph and, inside that entry, the colour itself.
    kKwId = 1050,
    kKwTop = 1513,
    kKwLeft = 1514,
    kKwBottom = 1515,
    kKwRight = 1516,
    kKwYMinimum = 2994,
    kKwYMaximum = 2995,
    kKwSeriesName = 3024,
    kKwSeriesColor = 3046,
    kKwHeading1 = 3061,
    kKwView = 3152,
    kKwKind = 3309,
    kKwBuilder3 = 3384,
    kKwBackground = 3423,
    kKwImage = 3452,
    kKwText3 = 3516,
    kKwText4 = 3517,
    kKwPaired = 3518,
    kKwFollowHeightOff = 3519,
    kKwFollowWidthOff = 3520,
    kKwBuilder2 = 3521,
    kKwBuilder1 = 3522,
    kKwMarker = 3523,
    kKwPieA = 3524,
    kKwPieB = 3525,
    kKwKindFlag = 3529,
    kKwXValue = 3550,
    kKwYValue = 3551,
    kKwRowLabel = 3552,
    kKwOption1 = 3567,
    kKwOption2 = 3572,
    kKwCandle1 = 3573,
    kKwCandle4 = 3574,
    kKwCandle2 = 3575,
    kKwCandle3 = 3576,
    kKwHeading2 = 3577,
    kKwSeries = 3578,
    kKwSeriesIndex = 3579,
    kKwXMinimum = 3956,
    kKwXMaximum = 3957,
    kKwXInterval = 3958,
};

// The colour properties, in the order of the graph objects' six colours.
constexpr XiResKeywordId kColorKeywords[6] = {3512, 3513, 3514, 3515, 3588, 3589};
// The layout numbers of the base, in the order of its six.
constexpr XiResKeywordId kLayoutKeywords[6] = {1731, 1732, 1892, 1894, 1893, 1895};

// Keyword and kind of every graph kind; 3550-3552 name properties of their
// own and are no kinds.
struct KindKeyword {
    int32_t keyword;
    GraphKind kind;
};
// Keywords and kinds do not run in step: 3541 gives 5 while 3553 gives 4, so the kind has to be
// looked up and cannot be computed by subtraction. The kinds 0 to 26 each appear once and must
// match the cases in CallBuilder.
constexpr KindKeyword kKindKeywords[] = {
    {3537, 0},  {3538, 1},  {3539, 2},  {3540, 3},  {3541, 5},  {3542, 6},  {3543, 7},
    {3544, 8},  {3545, 9},  {3546, 10}, {3547, 15}, {3548, 16}, {3549, 17}, {3553, 4},
    {3554, 11}, {3555, 12}, {3556, 13}, {3557, 14}, {3558, 18}, {3559, 19}, {3560, 20},
    {3561, 21}, {3562, 22}, {3563, 23}, {3564, 24}, {3565, 25}, {3566, 26},
};

GraphKind LookupKind(int32_t keyword) {
    for (const KindKeyword& entry : kKindKeywords)
        if (entry.keyword == keyword)
            return entry.kind;
    // Negative, because 0 is a kind of its own.
    return -1;
}

// The result stays unset for an empty expression or an empty context, so callers test it with
// HasValue before they convert it.
XiValue Evaluate(ActionExpression& expression, const XiExprContext& context) {
    XiValue value;
    if (!expression.IsEmpty() && context.IsSet())
        expression.Evaluate(value, context, false);
    return value;
}

bool HasValue(const XiValue& value) {
    return value.IsSet() && !value->IsNull();
}

XiString TextOf(ActionExpression& expression, const XiExprContext& context) {
    const XiValue value = Evaluate(expression, context);
    return HasValue(value) ? value.AsString() : XiString();
}

bool FlagOf(ActionExpression& expression, const XiExprContext& context) {
    const XiValue value = Evaluate(expression, context);
    return HasValue(value) && value.AsBoolean();
}

// A missing or null number becomes 0.0, so a row without a Y value gives a point at zero. Empty
// points come only from RowReader.
double NumberOf(ActionExpression& expression, const XiExprContext& context) {
    const XiValue value = Evaluate(expression, context);
    return HasValue(value) ? value.AsDouble() : 0.0;
}

XiColor ColorOf(ActionExpression& expression, const XiExprContext& context) {
    const XiValue value = Evaluate(expression, context);
    return XiColor(static_cast<uint32_t>(HasValue(value) ? value.AsLongInt() : 0));
}

// Needs a bound expression, since the type is taken from Bound and not from a value.
int32_t ClassOf(const ActionExpression& expression) {
    return XiCvGraphValueClass(expression.Bound->GetTypeCode());
}

// A value object of its own with the value's type and content.
XiValue CopyOf(const XiValue& value) {
    // The value must be set, as its type is read first. RowReader writes into the copy at every
    // step, which must not reach the value it was copied from.
    XiValue copy(value->GetType());
    copy.AssignValue(value);
    return copy;
}

// The point's category from the value by the X class.
void SetCategory(XiBgDataPointImp& point, int32_t xClass, const XiValue& x, double y,
                 const XiString& series) {
    // Class 0 files the point under a text, class 1 under a whole number and class 2 under a date.
    // A null X becomes the empty label or index 0. Numbers go through AsLongInt, so X values that
    // differ only in their fraction can share an index.
    if (xClass == 0) {
        point.SetLabelValue(HasValue(x) ? x.AsString() : XiString(), y, series);
    } else if (xClass == 1) {
        point.SetIndexValue(HasValue(x) ? x.AsLongInt() : 0, y, series);
    } else {
        // Stays an empty handle when X is unset, and the point is then keyed by that empty handle.
        XiHandle<XiDateTimeImp> date;
        if (x.IsSet())
            x.AsDateTime(date);
        point.SetKeyValue(date, y, series);
    }
}

// The graph object's colour of the place: axes, grid, texts, outlines and
// the two label bands.
void SetObjectColor(XiBgObjectImp& object, int32_t place, XiColor color) {
    // The places follow kColorKeywords: 3512 is place 0, the axes, and 3589 is place 5, the second
    // band, which the default case takes. Changing one order without the other would swap colours.
    switch (place) {
    case 0:
        object.Colors().SetAxisColor(color);
        break;
    case 1:
        object.Colors().SetGridColor(color);
        break;
    case 2:
        object.Colors().SetTextColor(color);
        break;
    case 3:
        object.Colors().SetOutlineColor(color);
        break;
    case 4:
        object.Colors().SetBandColor1(color);
        break;
    default:
        object.Colors().SetBandColor2(color);
        break;
    }
}

void ReportToApplication(XiStringId id) {
    XiString message;
    LookupString(message, id);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(106, message);
}

} // namespace

// Sorts a type into the class that decides how X values are stored and which range ends may go
// with them: 1 for numbers, 2 for dates, 0 for the rest, which is treated as text. A Numeric and a
// ShortInt therefore fit together, while a number and a date do not.
int32_t XiCvGraphValueClass(int32_t typeCode) noexcept {
    switch (typeCode) {
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return 1;
    case kXiTypeDateTime:
    case kXiTypeDate:
        return 2;
    default:
        return 0;
    }
}

bool GraphSeriesDef::IsIncluded(const XiExprContext& rowContext) {
    if (condition.IsEmpty())
        return true;
    const XiValue value = Evaluate(condition, rowContext);
    // A condition that gives null counts as met; only a value that reads as false leaves the
    // series out.
    return !HasValue(value) || value.AsBoolean();
}

// --- Client and hook -------------------------------------------------------------------------

void XiCvGraphClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)row;
    // Insert, update, delete and refresh all take the same path: the graph is rebuilt from the
    // view's rows, and the single row in the notice is not used.
    graph_->OnDataChanged(&table, true);
}

void XiCvGraphClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    (void)oldRow;
    (void)newRow;
    graph_->OnDataChanged(&table, true);
}

void XiCvGraphClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)row;
    graph_->OnDataChanged(&table, true);
}

void XiCvGraphClientImp::OnRefresh(XiDbTableImp& table, bool flag) {
    graph_->OnDataChanged(&table, flag);
}

namespace {

// The runtime's events to the graph: binding, refreshing and changes; the
// rest as the base hook does them.
class XiCvGraphHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvGraphHookImp, XiCvHookImp)

public:
    explicit XiCvGraphHookImp(XiCvGraphImp* graph) noexcept : XiCvHookImp(graph), graph_(graph) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { graph_->Bind(context); }
    void Refresh() override { graph_->Refresh(); }
    void ObjectChanged(const XiHandleArray& changes) override { graph_->OnChanged(changes); }

private:
    XiCvGraphImp* graph_; // not counted, as the base's control
};

} // namespace

// --- Reading ---------------------------------------------------------------------------------

XiCvGraphImp::XiCvGraphImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiBgControlImp(0, XiRect{}, XiCvApplication::Get() ? XiCvApplication::Get()->GetName(0) : XiString()) {
    // The defaults come before the reading so that the definition's properties overwrite them.
    InitDefaults();
    IncRef(); // handles taken while reading must not end the graph
    if (node.ExpectComposite()) {
        while (node.NextInOrder())
            if (!ReadProperty(node, interface))
                node.ReportUnknownProperty();
    }
    // The view can stand anywhere among the properties, so it joins the interface's scopes only
    // after the whole node is read.
    if (view_.IsSet() && interface && interface->GetContext().IsSet())
        interface->GetContext()->AddViewScope(view_);
    DecRef();
}

XiCvGraphImp::~XiCvGraphImp() {
    // The view must not go on sending notices to a graph that is gone. Both checks are needed,
    // since a graph without a view, or one that was never bound, has no client.
    if (client_.IsSet() && view_.IsSet())
        view_->RemoveClient(client_.Get());
}

void XiCvGraphImp::InitDefaults() {
    xInterval_ = 0;
    kind_ = 0;
    markerStyle_ = 0;
    pieSettingB_ = 2;
    pieSettingA_ = 0;
    SetPixelRect(XiRect{0, 0, 300, 300});
    SetHideGrid(1, 1);
    SetFollowHeight(true);
    SetFollowWidth(true);
}

// Maps a property to the expression member that holds it, or to null if the property is no
// expression. ReadProperty asks here last. An expression added here also needs a place in Bind,
// and one in OnChanged if a change of what it reads is to rebuild the graph.
ActionExpression* XiCvGraphImp::ExpressionOf(XiResKeywordId id) {
    switch (id) {
    case kKwHeading1:
        return &heading1_;
    case kKwHeading2:
        return &heading2_;
    case kKwText3:
        return &text3_;
    case kKwText4:
        return &text4_;
    case kKwPaired:
        return &paired_;
    case kKwOption1:
        return &option1_;
    case kKwBuilder2:
        return &builder2_;
    case kKwBuilder1:
        return &builder1_;
    case kKwBuilder3:
        return &builder3_;
    case kKwKindFlag:
        return &kindFlag_;
    case kKwOption2:
        return &option2_;
    case kKwXValue:
        return &xValue_;
    case kKwYValue:
        return &yValue_;
    case kKwRowLabel:
        return &rowLabel_;
    case kKwCandle1:
        return &candle1_;
    case kKwCandle4:
        return &candle4_;
    case kKwCandle2:
        return &candle2_;
    case kKwCandle3:
        return &candle3_;
    case kKwBackground:
        return &background_;
    case kKwYMinimum:
        return &yMinimum_;
    case kKwYMaximum:
        return &yMaximum_;
    case kKwXMinimum:
        return &xMinimum_;
    case kKwXMaximum:
        return &xMaximum_;
    default:
        break;
    }
    // The position in kColorKeywords is also the index in colors_, and ApplySettings passes the
    // same index to SetObjectColor: 3514 is index 2, the text colour.
    for (int32_t i = 0; i < 6; ++i)
        if (kColorKeywords[i] == id)
            return &colors_[i];
    return nullptr;
}

// Returns false only for a property unknown to the graph, which the constructor then reports. A
// known property with a bad value reports that itself and still returns true; otherwise it would
// be reported a second time as unknown. The earlier or default value stays in force in the kind,
// marker, pie and interval cases.
bool XiCvGraphImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiResKeywordId id = node.GetKeywordId();
    for (int32_t i = 0; i < 6; ++i) {
        if (kLayoutKeywords[i] == id) {
            SetLayoutNumber(i, node.GetInteger());
            return true;
        }
    }
    switch (id) {
    case kKwId:
        SetId(node.GetInteger()); // any value is taken
        return true;
    case kKwTop:
        SetDefTop(node.GetInteger());
        return true;
    case kKwLeft:
        SetDefLeft(node.GetInteger());
        return true;
    case kKwBottom:
        SetDefBottom(node.GetInteger());
        XiControlImp::SetPixelBottom(0); // the form-unit edge counts from now on
        return true;
    case kKwRight:
        SetDefRight(node.GetInteger());
        // As with the bottom edge, this clears the 300-pixel default from InitDefaults so that the
        // right edge of the definition counts.
        XiControlImp::SetPixelRight(0);
        return true;
    case kKwKind: {
        const GraphKind kind = LookupKind(node.GetKeyword());
        if (kind < 0)
            node.ReportBadValue();
        else
            kind_ = kind;
        return true;
    }
    case kKwMarker: {
        const int32_t keyword = node.GetKeyword();
        // The seven keywords run in step with the styles, so the style is the distance from 3530:
        // 3530 gives 0, 3533 gives 3 and 3536 gives 6.
        if (keyword >= 3530 && keyword <= 3536)
            markerStyle_ = keyword - 3530;
        else
            node.ReportBadValue();
        return true;
    }
    case kKwPieB: {
        const int32_t keyword = node.GetKeyword();
        // These three do not run in step with their settings, so each is named. 3526 gives 2,
        // which is also the default from InitDefaults.
        if (keyword == 3526)
            pieSettingB_ = 2;
        else if (keyword == 3527)
            pieSettingB_ = 0;
        else if (keyword == 3528)
            pieSettingB_ = 1;
        else
            node.ReportBadValue();
        return true;
    }
    case kKwPieA:
        pieSettingA_ = node.GetInteger();
        return true;
    case kKwFollowHeightOff:
        SetFollowHeight(!node.GetBoolean());
        return true;
    case kKwFollowWidthOff:
        SetFollowWidth(!node.GetBoolean());
        return true;
    case kKwImage:
        ReadImageName(node);
        return true;
    case kKwXInterval: {
        // Below 1 no step would ever reach the next X.
        const int32_t interval = node.GetInteger();
        if (interval >= 1) {
            xInterval_ = interval;
        } else {
            XiString message;
            LookupString(message, kXiMsgGraphNoInterval);
            node.ReportError(message);
        }
        return true;
    }
    case kKwView:
        ReadView(node, interface);
        return true;
    case kKwSeries:
        ReadSeries(node);
        return true;
    case kKwSeriesColor:
        ReadSeriesColor(node);
        return true;
    default:
        break;
    }
    if (ActionExpression* expression = ExpressionOf(id)) {
        expression->Read(node);
        return true;
    }
    return false;
}

void XiCvGraphImp::ReadImageName(XiResourceImp& node) {
    imageName_ = node.GetString();
    const XiString folder = XiCvApplication::Get() ? XiCvApplication::Get()->GetName(0) : XiString();
    // The directory has to be set before the lookup that depends on it. The image is fetched only
    // to test the name: its buffer is released at once, and the name alone is kept for
    // ApplySettings.
    XinImageDirectorySet(folder.c_str());
    char* found = XinImageGet(imageName_.c_str(), 1);
    if (!found)
        node.ReportBadValue();
    XinMemoryFree(found);
}

void XiCvGraphImp::ReadView(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiHandle<XiResVariableContextImp> context;
    if (interface)
        context = XiHandle<XiResVariableContextImp>(interface->GetContext());
    // The view is created through a sub-reader on the same node, and XiCvPassOver then moves the
    // outer reader past that content so that the constructor's loop goes on with the next
    // property.
    view_ =
        XiDbViewImp::Create(*XiCvSubReader(node), XiResScope(context.Get()), GlobalLookupScopeRef().Get());
    XiCvPassOver(node);
    // The graph gets a row group of its own, made from the view's. ReadRows moves this one through
    // the rows, and the row expressions are bound to its context.
    if (view_.IsSet() && view_->GetRowGroup().IsSet())
        rowGroup_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
}

void XiCvGraphImp::ReadSeries(XiResourceImp& node) {
    auto series = std::make_unique<GraphSeriesDef>();
    XiResource sub = XiCvSubReader(node);
    // The content is read only if the node holds a composite, but the series is added in either
    // case. One without a value expression gives points at 0.0.
    if (node.GetCurrent().IsSet() && node.GetCurrent()->GetKind() == kXiKindComposite &&
        sub->ExpectComposite()) {
        while (sub->NextInOrder()) {
            switch (sub->GetKeywordId()) {
            case kKwSeriesName:
                series->name = sub->GetString();
                break;
            case kKwYValue:
                series->value.Read(*sub);
                break;
            case kKwOption1:
                series->condition.Read(*sub);
                break;
            default:
                sub->ReportUnknownProperty();
                break;
            }
        }
    }
    XiCvPassOver(node);
    series_.push_back(std::move(series));
}

void XiCvGraphImp::ReadSeriesColor(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource sub = XiCvSubReader(node);
    ActionExpression color;
    int32_t index = -1;
    bool indexGiven = false;
    if (sub->ExpectComposite()) {
        while (sub->NextInOrder()) {
            switch (sub->GetKeywordId()) {
            case kKwSeriesColor:
                color.Read(*sub);
                break;
            case kKwSeriesIndex:
                index = sub->GetInteger();
                indexGiven = true;
                break;
            default:
                sub->ReportUnknownProperty();
                break;
            }
        }
    }
    XiCvPassOver(node);
    // An entry without a place among the series cannot be kept, nor one
    // past the last series a graph can have (the array would grow with it).
    if (!indexGiven || index < 0 || index > kXiGraphMaxSeriesNumber) {
        node.ReportBadValue();
        return;
    }
    // The slot number is the series index, so the array may get gaps. If the first entry has index
    // 3, the size becomes 4 and slots 0 to 2 stay null, which is why Bind, OnChanged and
    // ApplySettings test each slot. A second entry for an index replaces the first.
    if (seriesColors_.size() <= static_cast<size_t>(index))
        seriesColors_.resize(static_cast<size_t>(index) + 1);
    seriesColors_[static_cast<size_t>(index)] = std::make_unique<ActionExpression>(color);
}

void XiCvGraphImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only a request for exactly the runtime's hook type gets the graph's hook; other types are
    // left to the base.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvGraphHookImp>(this);
    else
        XiBgControlImp::CreateHook(out, hookType);
}

// --- Binding and changes -----------------------------------------------------------------------

void XiCvGraphImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Binding can run more than once. The old client is taken off before a new one is registered,
    // since otherwise one change in the table would rebuild the graph once for each client.
    if (view_.IsSet()) {
        view_->Bind(XiResScope(context.Get()));
        if (client_.IsSet())
            view_->RemoveClient(client_.Get());
        client_ = XiMake<XiCvGraphClientImp>(this);
        view_->AddClient(XiDbClient(client_));
    }
    for (ActionExpression* expression :
         {&heading1_,  &heading2_,  &text3_,     &text4_,     &paired_,    &option1_,
          &builder2_,  &builder1_,  &builder3_,  &kindFlag_,  &option2_,   &background_,
          &colors_[0], &colors_[1], &colors_[2], &colors_[3], &colors_[4], &colors_[5],
          &yMinimum_,  &yMaximum_,  &xMinimum_,  &xMaximum_})
        XiCvBindExpression(*expression, context);
    if (view_.IsSet() && rowGroup_.IsSet()) {
        rowGroup_->Bind(XiResScope(context.Get()));
        const XiHandle<XiResVariableContextImp> rows(rowGroup_->GetContext());
        // These change from row to row, so they are bound to the row group's context and not to
        // the one passed in. The row group itself has to be bound first, and the series' values
        // and conditions follow the same rule.
        for (ActionExpression* expression :
             {&xValue_, &yValue_, &rowLabel_, &candle1_, &candle4_, &candle2_, &candle3_})
            XiCvBindExpression(*expression, rows);
        for (const auto& series : series_) {
            XiCvBindExpression(series->value, rows);
            XiCvBindExpression(series->condition, rows);
        }
    }
    for (const auto& color : seriesColors_)
        if (color)
            XiCvBindExpression(*color, context);
}

void XiCvGraphImp::OnChanged(const XiHandleArray& changes) {
    // Holds a reference until the method returns, so the graph outlives whatever Reload sets off.
    XiHandle<XiControlImp> keep(this);
    // The checks below go from the graph's own expressions to the view, the series colours and the
    // series conditions. The first match reloads and returns, so one set of changes causes at most
    // one rebuild here.
    if (XiCvRefersTo(changes, *this,
                     {&paired_,    &heading1_,  &heading2_,  &text3_,     &text4_,     &option1_,
                      &builder2_,  &builder1_,  &builder3_,  &kindFlag_,  &option2_,   &background_,
                      &colors_[0], &colors_[1], &colors_[2], &colors_[3], &colors_[4], &colors_[5],
                      &yMinimum_,  &yMaximum_,  &xMinimum_,  &xMaximum_})) {
        Reload();
        return;
    }
    if (view_.IsSet()) {
        XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
        const XiExprContext context(itf ? itf->GetContext().Get() : nullptr);
        if (XiCvViewNoticesChange(*view_, changes, context)) {
            Reload();
            return;
        }
        // Catches a change that only the view's filter reads. The graph's expressions can all be
        // untouched while a different set of rows now belongs in it. This check needs an interface
        // and is passed over without one.
        if (itf && XiCvViewFilterReadsChanges(*view_, changes, *itf)) {
            Reload();
            return;
        }
    }
    for (const auto& color : seriesColors_) {
        if (color && XiCvRefersTo(changes, *this, {color.get()})) {
            Reload();
            return;
        }
    }
    for (const auto& series : series_) {
        if (XiCvRefersTo(changes, *this, {&series->condition})) {
            Reload();
            return;
        }
    }
}

void XiCvGraphImp::Reload() {
    if (!IsShowing())
        return;
    // The view is invalidated first, so that Rebuild does not go over rows chosen under the old
    // values. OnDataChanged leaves this step out and rebuilds from the view as it stands.
    if (view_.IsSet())
        view_->Invalidate();
    Rebuild();
    Redraw();
}

void XiCvGraphImp::OnDataChanged(XiDbTableImp* table, bool flag) {
    (void)table;
    (void)flag;
    // A graph that is not showing ignores the notice; nothing is stored here to catch up on it
    // later.
    if (!IsShowing())
        return;
    XiHandle<XiControlImp> keep(this);
    Rebuild();
    Redraw();
}

// --- Rebuilding --------------------------------------------------------------------------------

XiExprContext XiCvGraphImp::RowContext() const {
    // Row expressions need the row group's context. Without a view's row group the interface's
    // context serves, and without an interface the context is empty, so that Evaluate returns
    // unset values.
    if (rowGroup_.IsSet())
        return XiExprContext(rowGroup_->GetContext().Get());
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    return XiExprContext(itf ? itf->GetContext().Get() : nullptr);
}

bool XiCvGraphImp::CheckValueClasses(int32_t xClass) {
    // An interval needs an X that can be stepped, so text and an interval do not go together. A
    // graph without an interval passes this test with any class.
    bool fits = !(xClass == 0 && xInterval_ != 0);
    // A range end must be of the same class as the values it limits. With a date as X, class 2, a
    // numeric minimum of class 1 is refused. The Y ends are compared only if the graph has a Y
    // value of its own.
    for (const ActionExpression* end : {&xMinimum_, &xMaximum_})
        if (!end->IsEmpty() && ClassOf(*end) != xClass)
            fits = false;
    if (!yValue_.IsEmpty()) {
        const int32_t yClass = ClassOf(yValue_);
        for (const ActionExpression* end : {&yMinimum_, &yMaximum_})
            if (!end->IsEmpty() && ClassOf(*end) != yClass)
                fits = false;
    }
    if (!fits)
        ReportToApplication(kXiMsgGraphValueClass);
    return fits;
}

// Filling gaps works only if X never goes back from row to row, so an interval demands that the
// view's first order column is the X column. Without an interval there is nothing to check.
bool XiCvGraphImp::CheckAscendingOrder() {
    if (view_.IsEmpty() || xInterval_ == 0)
        return true;
    // The column the X value names, and the column the view reads in order.
    XiHandle<XiDbArrayPositionImp> xColumn;
    // The X value's own text is looked up as a column name. If that gives no column, xColumn stays
    // empty and the check ends in the report.
    if (rowGroup_.IsSet() && xValue_.Defined.IsSet()) {
        XiString name;
        xValue_.Defined->ToTextAs(name, 0);
        xColumn = rowGroup_->ResolveColumn(name, false, XiError());
    }
    XiHandle<XiDbArrayPositionImp> ordered;
    const XiDbSortOrder& order = view_->GetSortOrder();
    if (order.IsSet() && order->GetColumnCount() > 0) {
        // Only the first column counts. If it is descending, ordered stays empty and the graph is
        // refused, without a second look at the primary key. The key is asked only when the view
        // has no sort columns.
        if (!order->ColumnAt(0)->IsDescending())
            ordered = order->ColumnAt(0)->GetPosition();
    } else if (XiDbTableImp* table = view_->GetTable()) {
        XiDbKey key;
        table->GetPrimaryKey(key);
        if (key.IsSet() && key->GetPartCount() > 0) {
            const XiDbSortOrder byKey = key->MakeSortOrder(0);
            if (byKey.IsSet() && byKey->GetColumnCount() > 0)
                ordered = byKey->ColumnAt(0)->GetPosition();
        }
    }
    if (xColumn.IsSet() && ordered.IsSet() && xColumn->SamePlace(*ordered))
        return true;
    ReportToApplication(kXiMsgGraphNotAscending);
    return false;
}

namespace {

// The rows of one build: the data set, the interval cursor and the count of
// empty points so far.
class RowReader {
public:
    RowReader(XiBgDataSetImp& data, int32_t xClass, const XiExprContext& rows,
              std::vector<std::unique_ptr<GraphSeriesDef>>& series)
        : data_(data), xClass_(xClass), rows_(rows), series_(series) {}

    // The cursor at the start value, stepping by the interval.
    void StartCursor(const XiValue& start, int32_t interval) {
        assert(interval != 0 && "only an X interval steps a cursor");
        if (!start.IsSet())
            return;
        cursor_ = CopyOf(start);
        // The expression is built over the cursor's own object. Advance writes the new value into
        // that same object, so evaluating this one expression again gives the next step: from 10
        // with interval 5 it yields 15, then 20.
        advance_ = XiExpr(cursor_) + XiExpr(XiValue(interval));
    }
    // Empty points up to the row's X (the cursor passes an equal X); false
    // when the cap is reached.
    bool FillUntil(const XiValue& x) {
        if (!cursor_.IsSet() || !x.IsSet())
            return true;
        // With interval 5 and rows at 10 and 20, the first row equals the cursor, which passes on
        // to 15. The second row adds an empty point at 15, meets the cursor at 20 and leaves it at
        // 25. A row at 12 would add nothing, since the cursor is already at 15.
        while (cursor_->Compare(x, kXiNullsFirst) < 0) {
            if (!AddGaps())
                return false;
            if (!Advance())
                return true;
        }
        if (cursor_->Compare(x, kXiNullsFirst) == 0)
            (void)Advance();
        return true;
    }
    // Empty points from the cursor up to and including the end.
    bool FillThrough(const XiValue& end) {
        if (!cursor_.IsSet() || !HasValue(end))
            return true;
        // The end itself gets a point, unlike the row's X in FillUntil, because no row follows to
        // fill it. With the cursor at 25, interval 5 and end 30, points are added at 25 and 30,
        // and the loop stops at 35.
        while (cursor_->Compare(end, kXiNullsFirst) <= 0) {
            if (!AddGaps())
                return false;
            if (!Advance())
                return true;
        }
        return true;
    }
    void Add(const XiHandle<XiBgDataPointImp>& point) { data_.AddPoint(point); }

private:
    // One empty point per series (one without series), at the cursor.
    bool AddGaps() {
        const int32_t count = series_.empty() ? 1 : static_cast<int32_t>(series_.size());
        // Counts before adding, so a step that would pass the cap adds no points at all. With 3
        // series each step costs 3 of the allowed points.
        gaps_ += count;
        if (gaps_ > kXiGraphMaxGapPoints)
            return false;
        if (series_.empty()) {
            Add(GapPoint(XiString()));
            return true;
        }
        for (const auto& series : series_) {
            XiHandle<XiBgDataPointImp> point = GapPoint(series->name);
            // An empty point follows its series' condition as a real one does, so a series that is
            // left out does not show up again in the gaps.
            point->SetShowValue(series->IsIncluded(rows_));
            Add(point);
        }
        return true;
    }
    XiHandle<XiBgDataPointImp> GapPoint(const XiString& series) {
        auto point = XiMake<XiBgDataPointImp>();
        // Marks the point as empty; the 0.0 passed with the category below only fills the
        // parameter.
        point->SetNull();
        SetCategory(*point, xClass_, cursor_, 0.0, series);
        return point;
    }
    // False when the step gives no value: the fill stops there.
    bool Advance() {
        XiValue next;
        advance_->Evaluate(next, rows_);
        if (!HasValue(next))
            return false;
        // Assigns into the existing object and does not replace the handle, because advance_
        // refers to that object. A new handle would leave the expression at the old value.
        cursor_.AssignValue(next);
        return true;
    }

    XiBgDataSetImp& data_;
    int32_t xClass_;
    XiExprContext rows_;
    std::vector<std::unique_ptr<GraphSeriesDef>>& series_;
    XiValue cursor_; // the next X of the interval; a value object of its own
    XiExpr advance_; // cursor + interval over the cursor's own object
    int32_t gaps_ = 0;
};

void ReportTooManyGaps() {
    // The limit is written out in the text, so a change of kXiGraphMaxGapPoints has to be made
    // here too.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(106, XiString("The X interval of the graph needs more than 100000 empty "
                                               "points; the graph is not built."));
}

} // namespace

// Fills the data set with a point per row, or one per series and row, plus the empty points of an
// interval. Returns false only when the cap on empty points is reached. No view, no row group or
// no first row gives true with an empty set, so the graph is still built, without points.
bool XiCvGraphImp::ReadRows(XiBgDataSetImp& data, int32_t xClass, const XiExprContext& rows) {
    if (view_.IsEmpty() || rowGroup_.IsEmpty() || !view_->First(rowGroup_))
        return true;
    RowReader reader(data, xClass, rows, series_);
    if (xInterval_ != 0) {
        XiValue start = Evaluate(xValue_, rows);
        // The cursor starts at the smaller of the first row's X and the minimum. With a first X of
        // 10, a minimum of 0 starts it at 0 and fills up to 10, while a minimum of 20 leaves it at
        // 10, so that it does not start beyond the first rows.
        if (xMinimum_.IsEvaluable()) {
            const XiValue minimum = Evaluate(xMinimum_, rows);
            if (HasValue(minimum) && HasValue(start) && start->Compare(minimum, kXiNullsFirst) > 0)
                start = minimum;
        }
        reader.StartCursor(start, xInterval_);
    }
    // Candles need a date as X, no series and both candle2_ and candle3_. If one of these fails,
    // the rows become plain points from yValue_, even when the kind is the candle graph.
    const bool candles =
        series_.empty() && !candle2_.IsEmpty() && !candle3_.IsEmpty() && !xValue_.IsEmpty() && xClass == 2;
    // First has already placed the row group on a row, so the body runs before Next is asked.
    do {
        const XiString label = TextOf(rowLabel_, rows);
        // The empty points have to go in before the row's own point, so that the data set stays in
        // ascending X.
        if (xInterval_ != 0 && !reader.FillUntil(Evaluate(xValue_, rows))) {
            ReportTooManyGaps();
            return false;
        }
        if (!series_.empty()) {
            // Each row gives one point per series, so 3 series and 10 rows make 30 points. A
            // series whose condition fails still gets its point, with the value switched off, and
            // the number of points per row stays the same. The row label is not used here, as the
            // series' name takes its place.
            for (const auto& series : series_) {
                auto point = XiMake<XiBgDataPointImp>();
                SetCategory(*point, xClass, Evaluate(xValue_, rows), NumberOf(series->value, rows),
                            series->name);
                point->SetShowValue(series->IsIncluded(rows));
                reader.Add(point);
            }
        } else if (candles) {
            auto point = XiMake<XiBgDataPointImp>();
            XiHandle<XiDateTimeImp> date;
            const XiValue x = Evaluate(xValue_, rows);
            if (x.IsSet())
                x.AsDateTime(date);
            point->SetCandle(date, NumberOf(candle1_, rows), NumberOf(candle2_, rows),
                             NumberOf(candle3_, rows), NumberOf(candle4_, rows), label);
            reader.Add(point);
        } else {
            auto point = XiMake<XiBgDataPointImp>();
            SetCategory(*point, xClass, Evaluate(xValue_, rows), NumberOf(yValue_, rows), label);
            reader.Add(point);
        }
    } while (view_->Next(rowGroup_, rowGroup_));
    // After the last row the cursor stands past that row's X, and the range is filled up to the
    // maximum. Without a maximum the graph ends at the last row.
    if (xInterval_ != 0 && xMaximum_.IsEvaluable() && !reader.FillThrough(Evaluate(xMaximum_, rows))) {
        ReportTooManyGaps();
        return false;
    }
    return true;
}

// Collects everything in a new data set and calls the builder only when checks and reading have
// succeeded. A refused build returns before it touches the graph, so the settings and the graph
// from an earlier build stay.
void XiCvGraphImp::Rebuild() {
    XiHandle<XiControlImp> keep(this);
    const XiExprContext rows = RowContext();
    auto data = XiMake<XiBgDataSetImp>();
    // Without an X value the points are filed under numbers, class 1. The same class goes to the
    // checks, the rows and the builder, which have to agree on it.
    const int32_t xClass = xValue_.IsEmpty() ? 1 : ClassOf(xValue_);
    if (!CheckValueClasses(xClass) || !CheckAscendingOrder())
        return;
    if (!ReadRows(*data, xClass, rows))
        return;
    // A limit is fixed only if the definition has an expression for it, and before the builder
    // runs. An expression that gives null fixes the limit at 0.0.
    if (!yMinimum_.IsEmpty())
        SetFixedMinimum(NumberOf(yMinimum_, rows));
    if (!yMaximum_.IsEmpty())
        SetFixedMaximum(NumberOf(yMaximum_, rows));
    CallBuilder(data, xClass, rows);
    ApplySettings(rows);
}

void XiCvGraphImp::CallBuilder(const XiHandle<XiBgDataSetImp>& data, int32_t xClass,
                               const XiExprContext& rows) {
    const XiString heading1 = TextOf(heading1_, rows);
    const XiString heading2 = TextOf(heading2_, rows);
    // The number of heading lines for the builder. A second heading alone still counts as 2, since
    // it stands on the second line.
    int32_t lines = 0;
    if (!heading1.IsEmpty())
        lines = 1;
    if (!heading2.IsEmpty())
        lines = 2;
    const XiString text1 = TextOf(builder1_, rows);
    const XiString text2 = TextOf(builder2_, rows);
    const XiString text3 = TextOf(builder3_, rows);
    // Evaluated only where a case calls it, which is in the pie kinds 3 and 4 and the bar kinds 7,
    // 8, 15 and 16.
    const auto flag = [&] { return FlagOf(kindFlag_, rows); };
    // The case numbers are the kinds of kKindKeywords. The pies take no X class but the two pie
    // settings, and kinds 0, 23, 24 and 25 also take the marker style. A kind without a case would
    // build nothing, while ApplySettings would still run.
    switch (kind_) {
    case 0:
        (void)BuildPointGraph(data, xClass, text1, markerStyle_, text2, text3, true, lines);
        break;
    case 1:
        (void)BuildLineGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 2:
        (void)BuildCurveGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 3:
        (void)BuildPieGraph(data, pieSettingA_, text1, pieSettingB_, text2, text3, flag(), true, lines);
        break;
    case 4:
        (void)Build3DPieGraph(data, pieSettingA_, text1, pieSettingB_, text2, text3, flag(), true, lines);
        break;
    case 5:
        (void)BuildAreaGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 6:
        (void)BuildAreaGraph2(data, xClass, text1, text2, text3, true, lines);
        break;
    case 7:
        (void)BuildBarGraph(data, xClass, text1, text2, text3, flag(), true, lines);
        break;
    case 8:
        (void)Build3DBarGraph(data, xClass, text1, text2, text3, flag(), true, lines);
        break;
    case 9:
        (void)BuildSideBySideBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 10:
        (void)Build3DSideBySideBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 11:
        (void)BuildOverlappingBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 12:
        (void)Build3DOverlappingBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 13:
        (void)BuildStkBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 14:
        (void)Build3DStkBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 15:
        (void)BuildHorzBarGraph(data, xClass, text1, text2, text3, flag(), true, lines);
        break;
    case 16:
        (void)Build3DHorzBarGraph(data, xClass, text1, text2, text3, flag(), true, lines);
        break;
    case 17:
        (void)BuildStkHrzBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 18:
        (void)Build3DStkHrzBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 19:
        (void)BuildHorzSideBySideBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 20:
        (void)Build3DHorzSideBySideBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 21:
        (void)BuildOverlappingHorzBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 22:
        (void)Build3DOverlappingHorzBarGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    case 23:
        (void)BuildPointLineGraph(data, xClass, text1, markerStyle_, text2, text3, lines);
        break;
    case 24:
        (void)BuildPointCurveGraph(data, xClass, text1, markerStyle_, text2, text3, lines);
        break;
    case 25:
        (void)BuildAreaPointGraph(data, xClass, text1, markerStyle_, text2, text3, lines);
        break;
    case 26:
        (void)BuildCandleGraph(data, xClass, text1, text2, text3, true, lines);
        break;
    default:
        break;
    }
}

void XiCvGraphImp::ApplySettings(const XiExprContext& rows) {
    // The headings are set even when empty, so a heading that has become empty disappears on the
    // next build. The axis titles and the logo are set only if the definition gives them.
    SetTitle(TextOf(heading1_, rows));
    SetSubtitle(TextOf(heading2_, rows));
    if (!text3_.IsEmpty())
        SetXAxisTitle(TextOf(text3_, rows));
    if (!text4_.IsEmpty())
        SetYAxisTitle(TextOf(text4_, rows));
    if (!imageName_.IsEmpty())
        SetLogoName(imageName_);
    // The setting hides, while the expression asks to show: true passes 0, and false, null or no
    // expression passes 1. The second value stays 1, as in InitDefaults.
    SetHideGrid(paired_.IsEmpty() ? 1 : (FlagOf(paired_, rows) ? 0 : 1), 1);
    SetShowValues(FlagOf(option1_, rows));
    SetShowNames(FlagOf(option2_, rows));
    SetShowFootnote(!TextOf(builder2_, rows).IsEmpty());
    if (!background_.IsEmpty())
        SetBackgroundColor(ColorOf(background_, rows));
    // Fetched after the builder has run, so the colours go to the objects of this build. Either
    // can be missing, for instance the overlay, hence the test before each use.
    XiBgObjectImp* objects[2] = {GetGraph().Get(), GetOverlayGraph().Get()};
    for (int32_t i = 0; i < 6; ++i) {
        if (colors_[i].IsEmpty())
            continue;
        const XiColor color = ColorOf(colors_[i], rows);
        for (XiBgObjectImp* object : objects)
            if (object)
                SetObjectColor(*object, i, color);
    }
    // Reading keeps no slot past the last series a graph can have.
    assert(seriesColors_.size() <= static_cast<size_t>(kXiGraphMaxSeriesNumber) + 1);
    // The slot number is the series number. A colour for index 3 is passed over in an object with
    // 2 series, and the main and the overlay graph are tested separately because their counts can
    // differ.
    for (size_t i = 0; i < seriesColors_.size(); ++i) {
        if (!seriesColors_[i] || seriesColors_[i]->IsEmpty())
            continue;
        const XiColor color = ColorOf(*seriesColors_[i], rows);
        for (XiBgObjectImp* object : objects)
            if (object && object->GetSeriesCount() > static_cast<int32_t>(i))
                object->Colors().SetSeriesColor(static_cast<int32_t>(i), color);
    }
}

// --- Registration ------------------------------------------------------------------------------

namespace {

XiHandle<XiImp>& MakeGraph(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                           const XiHandle<XiResInterfaceImp>& second) {
    // The constructor takes back the reference it held while reading, so this handle holds the
    // first one that lasts.
    out = XiHandle<XiImp>(new XiCvGraphImp(node, XiCvCreatorInterface(first, second)));
    return out;
}

} // namespace

void RegisterRuntimeGraph() {
    RegisterResMakeInfo(kXiTypeGraph, &MakeGraph);
}
