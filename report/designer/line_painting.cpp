/*
 * Draws each report line as a flat picture of its edit form and lays real editor widgets over the
 * same spots. RWDelegate::paint takes the line from the index's Qt::EditRole data and branches on
 * its kind; a Query Open line then builds a QueryForm and, outside mode 1, a QueryFormFields, and
 * its style picks one of four form painters. sizeHint sets the row heights that the painters cut
 * into bands. updateEditorGeometry finds an editor's child widgets by position and places them
 * from its own set of offsets, so moving a field means changing both the painter and that
 * function.
 */
#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextOption>

#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"

// The painting, sizes and editor geometry of the report lines. Every editor
// widget sits on the grid on which its field is painted, so that an open
// editor covers the mock-up field for field. Lengths of the report (column
// and report widths) are used as pixels, one stored unit per pixel.

namespace {

// An unset style property gives -1, which keeps a missing value distinct from a stored 0.
int16_t StyleOf(const XiRwReportLineImp& line) {
    XiValue value;
    line.GetProperty(value, kRwQueryStyleFlag);
    return value.IsSet() ? value.AsShortInt() : int16_t{-1};
}

// Asked for anew at each use and not kept, so a change of the application's style shows at the
// next paint.
QStyle* Style() {
    return QApplication::style();
}

// A text into its rectangle, top left and wrapped at words.
void DrawText(RwTextCache& texts, QPainter* painter, const QRect& rect, const QString& text) {
    texts.DrawWrapped(painter, rect, text);
}

// A line-edit frame with its value; inset moves the value's left edge.
void DrawField(RwFrameCache& frames, RwTextCache& texts, QPainter* painter, const QStyleOption& field,
               const QString& value, int inset) {
    // The frame goes first because the value is drawn on top of it.
    frames.DrawLineEditFrame(painter, field, Style());
    QRect text = field.rect;
    // setLeft keeps the right edge, so the inset also narrows the text: a field 150 wide with an
    // inset of 3 leaves 147 pixels for its value.
    text.setLeft(text.left() + inset);
    DrawText(texts, painter, text, value);
}

void DrawCombo(QPainter* painter, const QStyleOptionComboBox& combo) {
    // Two calls are needed: the complex control draws the box and its arrow, and the label control
    // draws currentText, which would otherwise not appear.
    Style()->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, nullptr);
    Style()->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, nullptr);
}

// A field of the Aggregate and Template forms: an option without the
// item's state.
QStyleOptionComboBox PlainField(const QRect& rect) {
    QStyleOptionComboBox field;
    field.rect = rect;
    return field;
}

// What every form of a Query Open line starts from: the item's grid (three
// bands of a third of its height each), the painter's font and its bold
// form, the query's name and the line's style.
struct QueryForm {
    // Saves the painter's font before anything changes it; the painters go back to this copy after
    // bold text. The integer third h3 drops the remainder of the height, so whatever is to reach
    // the item's bottom must be sized from h and not from h3.
    QueryForm(RwFrameCache& frames, RwTextCache& texts, QPainter* painter, const QStyleOptionViewItem& option,
              const XiRwReportLineImp& line)
        : frames(frames), texts(texts), painter(painter), option(option), line(line), x(option.rect.x()),
          y(option.rect.y()), h(option.rect.height()), h3(h / 3), savedFont(painter->font()),
          bold(savedFont) {
        bold.setBold(true);
        XiString name;
        line.GetQueryName(name);
        queryName = XiRwToQt(name);
        style = StyleOf(line);
    }
    void Label(const QString& text, const QRect& rect) const { DrawText(texts, painter, rect, text); }
    void BoldLabel(const QString& text, const QRect& rect) const {
        // Bold lasts for this one text only. The labels and values that follow set no font
        // themselves and rely on the saved one being back.
        painter->setFont(bold);
        DrawText(texts, painter, rect, text);
        painter->setFont(savedFont);
    }
    void Field(const QStyleOption& field, const QString& value, int inset) const {
        DrawField(frames, texts, painter, field, value, inset);
    }

    // References and a bare pointer to the caller's arguments, so a form must not outlive the
    // paint call that built it.
    RwFrameCache& frames;
    RwTextCache& texts;
    QPainter* painter;
    const QStyleOptionViewItem& option;
    const XiRwReportLineImp& line;
    // Members are initialised in the order declared here: h has to stand before h3, and savedFont
    // before bold, as each is the source of the next.
    const int x, y, h, h3;
    const QFont savedFont;
    QFont bold;
    QString queryName;
    int16_t style;
};

// The fields the full forms share, placed on the grid: the name field, the
// table (or template) combo and the Force Output box of the first band,
// the second band (filter or script) and the third (required children).
struct QueryFormFields {
    // The name field and the two bands start as copies of the item's option, which gives them its
    // state and palette; their rectangles are then replaced. The combo and the check box start
    // from default options and carry none of the item's state.
    explicit QueryFormFields(const QueryForm& form)
        : nameField(form.option), secondBand(form.option), thirdBand(form.option) {
        const int x = form.x, y = form.y, h = form.h, h3 = form.h3;
        nameField.rect = QRect(x + 75, y, 150, h3);
        tableCombo.rect = QRect(x + 315, y, 150, h3);
        // The one combo serves two properties: a template line shows its template name here, a
        // line of any other style its table name.
        tableCombo.currentText = XiRwPropertyText(
            form.line, form.style == kRwStyleTemplate ? kRwQueryTemplateName : kRwQueryTableName);
        secondBand.rect = QRect(x + 75, y + h3, 780, h - 2 * h3);
        forceOutput.rect = QRect(x + 820, y, 25, h3);
        forceOutput.state =
            XiRwPropertyFlag(form.line, kRwQueryForceOutputFlag) ? QStyle::State_On : QStyle::State_None;
        // Takes all that is left below two thirds, so the band ends at the item's bottom: for h =
        // 65, h3 is 21 and the band runs from 42 for 23 pixels.
        thirdBand.rect = QRect(x + 175, y + 2 * h3, 500, h - 2 * h3);
    }
    void CheckBox(const QueryForm& form) const {
        Style()->drawControl(QStyle::CE_CheckBox, &forceOutput, form.painter, nullptr);
    }

    QStyleOption nameField;
    QStyleOptionComboBox tableCombo;
    QStyleOption secondBand;
    QStyleOptionButton forceOutput;
    QStyleOption thirdBand;
};

// Display mode 1: the name and the table on one line, in bold.
void PaintCompactQuery(const QueryForm& form) {
    // Uses the full height without bands, since sizeHint keeps a Query Open row at its base height
    // in this mode. The font is set for both texts together and put back at the end.
    QPainter* painter = form.painter;
    const int x = form.x, y = form.y, h = form.h;
    painter->setFont(form.bold);
    DrawText(form.texts, painter, QRect(x, y, 250, h), "Query Name: " + form.queryName);
    DrawText(form.texts, painter, QRect(x + 300, y, 250, h),
             "Table Name: " + XiRwPropertyText(form.line, kRwQueryTableName));
    painter->setFont(form.savedFont);
}

// Labels are drawn before the field to their right because their rectangles can reach into it:
// "Index" spans 495 to 575 while its combo begins at 540. The field then paints over any overrun,
// which the reverse order would leave visible.
void PaintStandardQuery(const QueryForm& form, const QueryFormFields& fields) {
    QPainter* painter = form.painter;
    const int x = form.x, y = form.y, h3 = form.h3;
    form.BoldLabel("Query Name", QRect(x, y, 73, h3));
    form.Field(fields.nameField, form.queryName, 3);
    form.Label("Base Table", QRect(x + 250, y, 80, h3));
    DrawCombo(painter, fields.tableCombo);
    form.Label("Index", QRect(x + 495, y, 80, h3));
    QStyleOptionComboBox indexCombo;
    indexCombo.rect = QRect(x + 540, y, 150, h3);
    indexCombo.currentText = XiRwPropertyText(form.line, kRwQueryIndexName);
    DrawCombo(painter, indexCombo);
    // The same option is reused for an extra drop-down indicator near the right end of the index
    // combo: 675 to 685 inside 540 to 690.
    indexCombo.rect = QRect(x + 675, y, 10, h3);
    Style()->drawPrimitive(QStyle::PE_IndicatorButtonDropDown, &indexCombo, painter, nullptr);
    form.Label("Force Output", QRect(x + 745, y, 73, h3));
    fields.CheckBox(form);
    form.Label("Filter", QRect(x, y + h3, 73, h3));
    form.Field(fields.secondBand, XiRwPropertyText(form.line, kRwQueryFilterString), 3);
    form.Label("Required Children", QRect(x + 75, y + 2 * h3, 110, h3));
    form.Field(fields.thirdBand, XiRwPropertyText(form.line, kRwQueryRequiredChildren), 0);
}

void PaintAggregateQuery(const QueryForm& form, const QueryFormFields& fields) {
    QPainter* painter = form.painter;
    const int x = form.x, y = form.y, h = form.h, h3 = form.h3;
    // The label starts 4 pixels down and gives up 4 of its height, so it still ends with the first
    // band.
    form.BoldLabel("Query Name", QRect(x, y + 4, 73, h3 - 4));
    form.Field(fields.nameField, form.queryName, 3);
    form.Label("Base Table", QRect(x + 250, y + 4, 80, h3 - 4));
    DrawCombo(painter, fields.tableCombo);
    form.Label("Force Output", QRect(x + 725, y + 4, 73, h3 - 4));
    fields.CheckBox(form);
    form.Label("Filter", QRect(x, y + h3 + 4, 73, h3));
    form.Field(fields.secondBand, XiRwPropertyText(form.line, kRwQueryFilterString), 3);
    // The 4 pixels added to the top are taken off the height to keep the bottom edge in the item.
    // With h = 63 and h3 = 21, top is y + 46 and height 17, which ends at 63; the editors get the
    // same 17 as h3 - 4.
    const int top = y + 2 * h3 + 4, height = h - 2 * h3 - 4;
    form.Label("Group By", QRect(x + 75, top, 60, h3));
    form.Field(PlainField(QRect(x + 125, top, 200, height)), XiRwPropertyText(form.line, kRwQueryGroupBy), 0);
    form.Label("Sort By", QRect(x + 335, top, 60, h3));
    form.Field(PlainField(QRect(x + 385, top, 200, height)), XiRwPropertyText(form.line, kRwQuerySortBy), 0);
    form.Label("Aggregates", QRect(x + 605, top, 70, h3));
    form.Field(PlainField(QRect(x + 675, top, 250, height)), XiRwPropertyText(form.line, kRwQueryAggregates),
               0);
}

// The script takes the second and third bands together.
void PaintScriptQuery(const QueryForm& form, const QueryFormFields& fields) {
    QPainter* painter = form.painter;
    const int x = form.x, y = form.y, h = form.h, h3 = form.h3;
    form.BoldLabel("Query Name", QRect(x, y + 4, 73, h3 - 4));
    form.Field(fields.nameField, form.queryName, 3);
    form.Label("Base Table", QRect(x + 244, y + 4, 80, h3 - 4));
    DrawCombo(painter, fields.tableCombo);
    form.Label("Force Output", QRect(x + 745, y + 4, 73, h3 - 4));
    fields.CheckBox(form);
    form.Label("Script", QRect(x, y + h3 + 4, 73, h3));
    QStyleOption script = fields.secondBand;
    // Only the rectangle of the copied band changes, and the item's state stays with it. At h = 63
    // it is 42 high, equal to the 2 * h3 given to the script editor; the two agree whenever h
    // divides by three.
    script.rect = QRect(x + 75, y + h3, 780, h - h3);
    form.Field(script, XiRwPropertyText(form.line, kRwQueryViewString), 3);
}

void PaintTemplateQuery(const QueryForm& form, const QueryFormFields& fields) {
    QPainter* painter = form.painter;
    const int x = form.x, y = form.y, h3 = form.h3;
    form.BoldLabel("Query Name", QRect(x, y + 4, 73, h3 - 4));
    form.Field(fields.nameField, form.queryName, 3);
    form.Label("Template", QRect(x + 250, y + 4, 80, h3 - 4));
    // The combo already holds the template name, because QueryFormFields chose its text by the
    // line's style.
    DrawCombo(painter, fields.tableCombo);
    form.Label("Prefix", QRect(x + 475, y + 4, 80, h3 - 4));
    form.Field(PlainField(QRect(x + 520, y + 4, 80, h3 - 4)), XiRwPropertyText(form.line, kRwQueryPrefix), 3);
    form.Label("Suffix", QRect(x + 615, y + 4, 80, h3 - 4));
    form.Field(PlainField(QRect(x + 650, y + 4, 80, h3 - 4)), XiRwPropertyText(form.line, kRwQuerySuffix), 5);
    form.Label("Force Output", QRect(x + 745, y + 4, 73, h3 - 4));
    fields.CheckBox(form);
    form.Label("Filter", QRect(x, y + h3 + 4, 73, h3));
    form.Field(fields.secondBand, XiRwPropertyText(form.line, kRwQueryFilterString), 3);
    form.Label("Required Children", QRect(x + 75, y + 2 * h3 + 4, 110, h3));
    form.Field(fields.thirdBand, XiRwPropertyText(form.line, kRwQueryRequiredChildren), 0);
}

// The captions are string literals, so the pointer stays valid after the call. A kind not listed
// gets an empty text and so a row without a caption. Query Close has no entry because its text
// depends on another line; see CloseCaption.
const char* CaptionOf(int kind) {
    switch (kind) {
    case kRwLineQueryOpen:
        return "Query Open";
    case kRwLineSectionOpen:
        return "Section Open";
    case kRwLineReportStart:
        return "Report Start";
    case kRwLineReportEnd:
        return "Report End";
    case kRwLinePageBreak:
        return "Page Break";
    case kRwLineClearHeaders:
        return "Clear Headers";
    default:
        return "";
    }
}

// A Query Close names what it closes.
QString CloseCaption(const XiRwReportLineImp& line) {
    // The matching open line is looked up by the line's current place in the group at every paint,
    // so the caption follows when lines move. A line without a report leaves the handle unset and
    // reads the same as a close with no partner.
    XiHandle<XiRwReportLineImp> open;
    if (line.GetReport())
        line.GetReport()->FindOpenLine(open, line.IndexInGroup());
    if (!open.IsSet())
        return "Extra Close Query/Section";
    // Sections and queries end with the same kind of close line; only the kind of the line found
    // tells which caption fits.
    if (open->GetKind() == kRwLineSectionOpen)
        return "Section Close";
    XiString name;
    open->GetQueryName(name);
    return "Query Close ( " + XiRwToQt(name) + " )";
}

// Position is the index in QObject::children(), where every child object counts, not just the
// fields. Adding a helper object ahead of the fields, or raising or lowering a child widget,
// shifts the positions that updateEditorGeometry relies on. A position past the end or a child of
// another type gives null; a negative position is not checked.
template <class T> T* ChildAt(const QObject* frame, int position) {
    const QObjectList& children = frame->children();
    return position < children.size() ? qobject_cast<T*>(children.at(position)) : nullptr;
}

// A position with no widget is passed over silently, and the remaining fields are still placed.
void Place(const QObject* frame, int position, const QRect& rect) {
    if (auto* child = ChildAt<QWidget>(frame, position))
        child->setGeometry(rect);
}

} // namespace

// ---------------------------------------------------------------------------
// Painting

void RWDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    XiHandle<XiRwReportLineImp> line;
    // An index whose data holds no line is drawn as an ordinary item by the base class.
    if (!XiRwLineOfData(index.data(Qt::EditRole), line)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect& r = option.rect;
    // Without background data this yields a default brush of style NoBrush, so nothing is filled;
    // that is the case for Detail rows. The fill must come before the contents and reaches past
    // the item, 75 pixels to the right and 2 below: an 800 by 20 item gets 875 by 22.
    const QBrush background = index.data(Qt::BackgroundRole).value<QBrush>();
    if (background.style() != Qt::NoBrush)
        RwFrameCache::FillPattern(painter, QRect(r.x(), r.y(), r.width() + 75, r.height() + 2), background);
    const int kind = line->GetKind();
    switch (kind) {
    case kRwLineDetail:
        paintDetail(painter, option, *line);
        break;
    case kRwLineSectionOpen:
        paintSection(painter, option, *line);
        break;
    case kRwLineQueryOpen:
        paintQueryOpen(painter, option, *line, index.data(kRwDisplayModeRole).toInt());
        break;
    case kRwLineQueryClose:
        DrawText(texts_, painter, r, CloseCaption(*line));
        break;
    default:
        DrawText(texts_, painter, r, CaptionOf(kind));
        break;
    }
}

void RWDelegate::paintDetail(QPainter* painter, const QStyleOptionViewItem& option,
                             const XiRwReportLineImp& line) const {
    // The kind alone does not prove the object's type; this check is what makes the static_cast
    // below valid. It returns before the painter's pen or font is touched, so there is nothing to
    // restore.
    if (!line.IsKindOf(XiRwReportDetailImp::StaticTypeId()))
        return;
    const auto& detail = static_cast<const XiRwReportDetailImp&>(line);
    const QRect& r = option.rect;
    const QPen savedPen = painter->pen();
    const QFont savedFont = painter->font();
    QStyleOptionFrame frame;
    frame.state = QStyle::State_Horizontal;
    // The top 10 pixels stay free of columns. sizeHint adds the same 10 and the editor is placed
    // 10 lower, so the three values belong together.
    frame.rect = QRect(r.x(), r.y() + 10, r.width(), r.height() - 10);
    const QBrush brush = detail.GetBackground();
    for (int16_t i = 0; i < detail.GetColumnCount(); ++i) {
        // For a detail line the column number serves as the property number of that column's text.
        const QString text = XiRwPropertyText(line, i);
        painter->setFont(detail.GetColumnFont(i));
        painter->setPen(detail.GetColumnColor(i));
        // Columns stand 3 pixels apart, as the splitter's handles do.
        if (i > 0)
            frame.rect.setLeft(frame.rect.left() + 4);
        // Must follow the move of the left edge: setLeft leaves the right edge behind, and
        // setWidth then sets it anew from the new left.
        frame.rect.setWidth(detail.GetColumnWidth(i));
        frames_.DrawFilledLineEditFrame(painter, frame, brush, Style());
        switch (detail.GetColumnAlignment(i)) {
        case 0:
            texts_.Draw(painter, frame.rect, Qt::AlignLeft, text);
            break;
        case 1:
            texts_.Draw(painter, frame.rect, Qt::AlignRight, text);
            break;
        case 2:
            texts_.Draw(painter, frame.rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
            break;
        case 3:
            texts_.Draw(painter, frame.rect, Qt::TextWordWrap, text);
            break;
        default:
            break; // an alignment without a meaning shows no text
        }
        // Collapses the rectangle onto the column's last pixel, as right() is left + width - 1.
        // From x = 0 with widths 100 and 50, the first column ends at 99, the next starts at 99 +
        // 4 = 103, and pixels 100 to 102 form the gap.
        frame.rect.setLeft(frame.rect.right());
    }
    // The preview markers read downwards in a 6-pixel strip, one letter a line.
    QTextOption marker;
    // The marker words contain no spaces, so they can stack in so narrow a strip only if a break
    // is allowed between any two letters.
    marker.setWrapMode(QTextOption::WrapAnywhere);
    marker.setAlignment(Qt::AlignLeft);
    const QFont markerFont("Arial", 6);
    if (!detail.GetPreviewName().isEmpty()) {
        painter->setPen(QColor(Qt::darkBlue));
        painter->setFont(markerFont);
        // This strip lies left of the item's rectangle, from x - 8 up to x - 2, clear of the first
        // column.
        painter->drawText(QRectF(QRect(r.x() - 8, r.y(), 6, r.height())), "HEADER", marker);
    }
    if (detail.GetPreviewFooter()) {
        painter->setPen(QColor(Qt::darkGreen));
        painter->setFont(markerFont);
        // This one lies inside the item, over the first column, and shows because the columns are
        // already drawn. The two strips do not overlap, so a line may carry both markers.
        painter->drawText(QRectF(QRect(r.x() + 4, r.y(), 6, r.height())), "FOOTER", marker);
    }
    // One restore covers the fonts and pens of the columns and of both markers.
    painter->setFont(savedFont);
    painter->setPen(savedPen);
}

void RWDelegate::paintSection(QPainter* painter, const QStyleOptionViewItem& option,
                              const XiRwReportLineImp& line) const {
    const QRect& r = option.rect;
    // Two rows share the height, and the lower one takes the odd pixel. For h = 47, h2 is 23: the
    // upper fields are 19 high from y + 4, and the filter is 20 high from y + 27, ending at the
    // item's bottom.
    const int x = r.x(), y = r.y(), h = r.height(), h2 = h / 2;
    QStyleOptionButton nested;
    nested.rect = QRect(x + 132, y + 4, 25, h2 - 4);
    nested.state = XiRwPropertyFlag(line, kRwSectionNested) ? QStyle::State_On : QStyle::State_None;
    QStyleOption children = option;
    children.rect = QRect(x + 290, y + 4, 450, h2 - 4);
    QStyleOption filter = option;
    filter.rect = QRect(x + 290, y + h2 + 4, 450, h - h2 - 4);
    DrawText(texts_, painter, QRect(x, y + 4, 138, h2 - 4), "Section: Nested Children:");
    Style()->drawControl(QStyle::CE_CheckBox, &nested, painter, nullptr);
    DrawText(texts_, painter, QRect(x + 180, y + 4, 130, h2), "Required Children:");
    DrawField(frames_, texts_, painter, children, XiRwPropertyText(line, kRwSectionRequiredChildren), 3);
    DrawText(texts_, painter, QRect(x + 180, y + h2 + 4, 88, h2), "Filter:");
    DrawField(frames_, texts_, painter, filter, XiRwPropertyText(line, kRwSectionFilter), 3);
}

void RWDelegate::paintQueryOpen(QPainter* painter, const QStyleOptionViewItem& option,
                                const XiRwReportLineImp& line, int mode) const {
    const QueryForm form(frames_, texts_, painter, option, line);
    // Decided before QueryFormFields is built, as the compact form needs none of its rectangles or
    // properties. Every mode but 1 gets a full form here, whereas sizeHint enlarges the row for
    // mode 0 only, so a further mode has to be handled in both.
    if (mode == 1) {
        PaintCompactQuery(form);
        return;
    }
    const QueryFormFields fields(form);
    switch (form.style) {
    case kRwStyleStandard:
        PaintStandardQuery(form, fields);
        break;
    case kRwStyleAggregate:
        PaintAggregateQuery(form, fields);
        break;
    case kRwStyleScript:
        PaintScriptQuery(form, fields);
        break;
    case kRwStyleTemplate:
        PaintTemplateQuery(form, fields);
        break;
    default:
        break; // an unknown style shows its background only
    }
    painter->setFont(form.savedFont);
}

// Scales the base class's height by the number of text rows in the form and leaves the width
// alone. With a base height of 16, a Detail becomes 58, a full Query Open 63 and a Section Open
// 47; other kinds keep 16.
QSize RWDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(index.data(Qt::EditRole), line))
        return size;
    const int h = size.height();
    switch (line->GetKind()) {
    case kRwLineDetail:
        size.setHeight(3 * h + 10);
        break;
    case kRwLineQueryOpen:
        // 3 * h + 15 always divides by three, so at the hinted height each band is h + 5 and no
        // remainder is left over.
        if (index.data(kRwDisplayModeRole).toInt() == 0)
            size.setHeight(3 * h + 15);
        break;
    case kRwLineSectionOpen:
        size.setHeight(2 * h + 15);
        break;
    default:
        break;
    }
    return size;
}

// ---------------------------------------------------------------------------
// Editor geometry

void RWDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    XiHandle<XiRwReportLineImp> line;
    // Without an editor or a line the geometry stays as it was.
    if (!editor || !XiRwLineOfData(index.data(Qt::EditRole), line))
        return;
    const QRect& r = option.rect;
    const int x = r.x(), y = r.y(), h = r.height();
    // The children take item coordinates; the frame stays at the viewport's
    // origin and takes the size of its children.
    switch (line->GetKind()) {
    case kRwLineDetail: {
        // The child is as wide as the report, not as the item. A line without an owner gives width
        // 0.
        const int width = line->GetOwner() ? line->GetOwner()->GetWidth() : 0;
        Place(editor, 0, QRect(x, y + 10, width, h - 10));
        return;
    }
    case kRwLineSectionOpen: {
        const int h2 = h / 2, hh = h2 - 4;
        Place(editor, 0, QRect(x + 132, y + 4, 25, hh));
        Place(editor, 1, QRect(x + 290, y + 4, 450, hh));
        Place(editor, 2, QRect(x + 290, y + h2 + 4, 450, hh));
        return;
    }
    case kRwLineQueryOpen:
        break;
    // Editors of the other kinds are placed whole on the item's rectangle, with no children to
    // arrange.
    default:
        editor->setGeometry(r);
        return;
    }
    const int h3 = h / 3, hh = h3 - 4;
    // A style set on the editor itself outranks the line's, so the layout follows the style the
    // editor carries even where the line holds a different one.
    const int style = editor->property(kStyleProperty).isValid() ? editor->property(kStyleProperty).toInt()
                                                                 : StyleOf(*line);
    // What a position means depends on the style: position 3 is Force Output in the standard form,
    // the filter in the aggregate one, the script in the script one and the suffix in the template
    // one. The frame's children must therefore be in the order of the style used here.
    switch (style) {
    case kRwStyleStandard:
        Place(editor, 0, QRect(x + 75, y, 150, h3));
        Place(editor, 1, QRect(x + 315, y, 150, h3));
        Place(editor, 2, QRect(x + 540, y, 150, h3));
        Place(editor, 3, QRect(x + 820, y, 150, h3));
        Place(editor, 4, QRect(x + 75, y + h3, 780, h3));
        Place(editor, 5, QRect(x + 175, y + 2 * h3, 500, h3));
        break;
    case kRwStyleAggregate:
        Place(editor, 0, QRect(x + 75, y + 4, 150, hh));
        Place(editor, 1, QRect(x + 315, y + 4, 150, hh));
        Place(editor, 2, QRect(x + 820, y + 4, 150, hh));
        Place(editor, 3, QRect(x + 75, y + h3 + 4, 780, hh));
        Place(editor, 4, QRect(x + 125, y + 2 * h3 + 4, 200, hh));
        Place(editor, 5, QRect(x + 385, y + 2 * h3 + 4, 200, hh));
        Place(editor, 6, QRect(x + 675, y + 2 * h3 + 4, 250, hh));
        break;
    case kRwStyleScript:
        Place(editor, 0, QRect(x + 75, y, 150, h3));
        Place(editor, 1, QRect(x + 315, y, 150, h3));
        Place(editor, 2, QRect(x + 820, y, 150, h3));
        Place(editor, 3, QRect(x + 75, y + h3, 780, 2 * h3));
        break;
    case kRwStyleTemplate:
        Place(editor, 0, QRect(x + 75, y + 4, 150, h3));
        Place(editor, 1, QRect(x + 315, y + 4, 150, h3));
        Place(editor, 2, QRect(x + 520, y + 4, 80, h3));
        Place(editor, 3, QRect(x + 650, y + 4, 80, h3));
        Place(editor, 4, QRect(x + 820, y + 4, 150, h3));
        Place(editor, 5, QRect(x + 75, y + h3 + 4, 780, h3));
        Place(editor, 6, QRect(x + 175, y + 2 * h3 + 4, 500, h3));
        break;
    // For an unknown style the children keep the geometry they have.
    default:
        break;
    }
}
