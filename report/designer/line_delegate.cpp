/*
 * Turns the lines of a report into in-place editors and writes the edits back. createEditor builds
 * a frame by the line's kind and, for a query, by its style; setEditorData fills it from the
 * line's properties, and setModelData stores them straight into the line object behind the index.
 * Child widgets carry no names and are found by position, so the order in which the build
 * functions add them must match the FieldSlot tables that both filling and committing walk. A
 * detail line instead holds one text editor per column in a splitter, with dynamic properties
 * recording what each editor was filled from. The slots serve open editors: they compose template
 * names, refill the index list when a table is chosen and insert a field picked from a tree.
 */
#include "report/designer/line_delegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSplitter>
#include <QTextCursor>
#include <QTreeView>
#include <QTreeWidgetItem>

#include <span>
#include <string>

#include "db/core/database.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "report/designer/designer_types.h"
#include "report/designer/text_editors.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "runtime/app/context.h"

namespace {

// ---- Line properties as Qt values ----

void SetPropertyFlag(XiRwReportLineImp& line, int32_t id, bool flag) {
    line.SetProperty(id, XiValue(int32_t{flag ? 1 : 0}));
}

// An unset style gives -1, the same value commitQueryOpen assumes for a frame that carries no
// style property.
int16_t StyleOf(const XiRwReportLineImp& line) {
    XiValue value;
    line.GetProperty(value, kRwQueryStyleFlag);
    return value.IsSet() ? value.AsShortInt() : int16_t{-1};
}

QString QueryNameOf(const XiRwReportLineImp& line) {
    XiString name;
    line.GetQueryName(name);
    return XiRwToQt(name);
}

// The frame's child at the position as the widget class; null when it has
// none there or it is another class.
template <class T> T* ChildAt(const QObject* frame, int position) {
    // QObject lists children in the order they were added, so a position is simply the creation
    // order in the build functions. Calling raise() or lower() on a child reorders this list and
    // would shift the positions. A child of another class gives null rather than a bad cast, and
    // the callers then skip that field.
    const QObjectList& children = frame->children();
    return position < children.size() ? qobject_cast<T*>(children.at(position)) : nullptr;
}

// ---- Building the widgets ----

const char* const kQueryNameHelp = "Specifies how you will refer to these data fields in the report. Must be "
                                   "unique. The fields are referred "
                                   "to as { query_name.field_name } in detail lines. Right-click in a column "
                                   "or filter to open a list of valid "
                                   "field names";
const char* const kTableHelp =
    "Specifies the table for this query. The drop down list shows a list of available tables.";
const char* const kForceOutputHelp = "Specifies that you want succeeding rows output even if this query "
                                     "returns no data. Usually used to print "
                                     "header information for blank record sets. You can also use a "
                                     "QueryClose directly after QueryOpen to always "
                                     "return data.";
const char* const kFilterHelp = "Restriction for this query to return only certain rows. Use right-click to "
                                "display a list of available data "
                                "fields. If you pass a filtered query with the same name when you run the "
                                "report, the two filters are AND'ed. "
                                "Look at the Filter() property to see passed queries";
const char* const kRequiredChildrenHelp =
    "Requires that child queries return data for this query to complete. Used to supress printing if a child "
    "data record set is empty.";

// Passing the frame to the constructor gives it ownership and also appends the widget to its child
// list. The order of these calls therefore fixes the position at which ChildAt finds each widget.
template <class T> T* AddWidget(QFrame* frame, const char* help) {
    T* widget = new T(frame);
    widget->setWhatsThis(RWDelegate::tr(help));
    return widget;
}

RWFilterEdit* AddTextEditor(QFrame* frame, const char* help) {
    auto* editor = AddWidget<RWFilterEdit>(frame, help);
    editor->setAcceptDrops(true);
    return editor;
}

QComboBox* AddCombo(QFrame* frame, bool editable, const char* help) {
    auto* combo = AddWidget<QComboBox>(frame, help);
    combo->setEditable(editable);
    return combo;
}

// The tables a query may read: visible tables of visible databases, those
// of the default database by name and the others as "database.table",
// ascending, none chosen.
void FillTableList(QComboBox* combo, const XiRwReportImp* report) {
    // Without a report the list simply stays empty; the sort and the reset below still run.
    if (report) {
        XiHandle<XiDbDatabaseImp> defaultDatabase;
        report->GetCurrentDatabase(defaultDatabase);
        const int32_t count = report->GetDatabaseCount();
        for (int32_t i = 0; i < count; ++i) {
            XiHandle<XiDbDatabaseImp> database;
            report->GetDatabaseAt(database, i);
            if (!database.IsSet() || database->IsHidden())
                continue;
            for (int32_t t = 0; t < database->Tables().GetCount(); ++t) {
                const XiDbTableImp* table = database->Tables().At(t);
                if (!table || table->IsHidden())
                    continue;
                QString entry = XiRwToQt(table->GetName());
                // Databases are compared as objects, not by name. A table Orders is listed as
                // "Orders" when it belongs to the default database and as "Sales.Orders" when it
                // belongs to another one called Sales; fillIndexList takes the second form apart
                // again.
                if (database.Get() != defaultDatabase.Get())
                    entry = XiRwToQt(database->GetName()) + "." + entry;
                if (entry != "DropDownTable")
                    combo->addItem(entry, QVariant());
            }
        }
    }
    combo->model()->sort(0, Qt::AscendingOrder);
    // Adding the first item to an empty combo makes it the current one. Left so, a line whose
    // stored table is missing from the list would seem to have that first table chosen, and
    // ChosenText would store it.
    combo->setCurrentIndex(-1);
}

// The views the application script defines, by name, ascending.
void FillTemplateList(QComboBox* combo, const XiRwReportImp* report) {
    XiHandle<XiCvContextImp> context;
    if (report)
        report->GetParentContext(context);
    // The handle stays unset when there is no report, which leaves the list empty.
    if (context.IsSet()) {
        for (int32_t i = 0; i < context->GetViewDefinitionCount(); ++i) {
            const XiHandleBase& view = context->ViewDefinitionAt(i);
            // The definitions can be of several kinds; the static_cast below is valid only because
            // this test has passed.
            if (view.HoldsKind<XiDbViewImp>())
                combo->addItem(XiRwToQt(static_cast<const XiDbViewImp*>(view.Get())->GetName()), QVariant());
        }
    }
    combo->model()->sort(0, Qt::AscendingOrder);
}

// ---- Filling and committing ----

// Chooses the stored text in the combo; no entry when it is not listed.
void ChooseText(QComboBox* combo, const QString& text) {
    // findText gives -1 for a text that is not listed, and setCurrentIndex(-1) then clears the
    // choice. That state is what ChosenText recognises later as "keep what is stored". The match
    // is case-sensitive: a stored "orders" does not select "Orders".
    if (combo)
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

void SetLine(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

void SetCheck(QCheckBox* box, bool checked) {
    if (box)
        box->setChecked(checked);
}

// Plain text: a filter or script that happens to look like markup comes
// back as it was stored.
void SetEditorText(QTextEdit* edit, const QString& text) {
    if (edit)
        edit->setPlainText(text);
}

// A combo's choice for storing: its current text; the stored text when
// nothing is chosen or typed, so that a name missing from the list survives
// opening and committing the line.
QString ChosenText(const QComboBox* combo, const XiRwReportLineImp& line, int32_t id) {
    // With no combo at that position the stored text is returned, so the caller writes back what
    // was already there.
    if (!combo)
        return XiRwPropertyText(line, id);
    // Both tests are needed. An editable combo can hold typed text while its index is -1, and that
    // text must be stored; only an index of -1 together with an empty text means that nothing was
    // chosen.
    if (combo->currentIndex() < 0 && combo->currentText().isEmpty())
        return XiRwPropertyText(line, id);
    return combo->currentText();
}

void StoreLine(XiRwReportLineImp& line, int32_t id, const QLineEdit* edit) {
    if (edit)
        XiRwSetPropertyText(line, id, edit->text());
}

void StoreEditor(XiRwReportLineImp& line, int32_t id, const QTextEdit* edit) {
    if (edit)
        XiRwSetPropertyText(line, id, edit->toPlainText());
}

void StoreCheck(XiRwReportLineImp& line, int32_t id, const QCheckBox* box) {
    if (box)
        SetPropertyFlag(line, id, box->isChecked());
}

// ---- The fields of an editor frame ----

// How a child of an editor frame shows its line property and writes it
// back.
enum class Field {
    kName,       // a line edit with the query's name
    kShownName,  // the same, shown only: the commit composes the name
    kChoice,     // a combo on a stored name (ChooseText, ChosenText)
    kCheck,      // a check box on a flag
    kLineText,   // a line edit
    kEditorText, // a text editor, plain text
};

// One child of a frame, whose position is the slot's place in its array. The kind selects the
// widget class that is looked up and how its value is converted; the id tells which property it
// meets.
struct FieldSlot {
    Field kind;
    int32_t id; // the line property
};

// The children of each editor frame, in order: the same list fills the
// frame and commits it, so that each child always meets its own property.
constexpr FieldSlot kStandardFields[] = {
    {Field::kName, kRwQueryQueryName},            // 0
    {Field::kChoice, kRwQueryTableName},          // 1
    {Field::kChoice, kRwQueryIndexName},          // 2
    {Field::kCheck, kRwQueryForceOutputFlag},     // 3
    {Field::kEditorText, kRwQueryFilterString},   // 4
    {Field::kLineText, kRwQueryRequiredChildren}, // 5
};
// Children 3 to 6 are all text editors, so the class check in ChildAt cannot notice if two of them
// trade places in buildQueryOpenEditor: the group-by text would silently land in the sort
// property. Change the build order and this table together.
constexpr FieldSlot kAggregateFields[] = {
    {Field::kName, kRwQueryQueryName},          // 0
    {Field::kChoice, kRwQueryTableName},        // 1
    {Field::kCheck, kRwQueryForceOutputFlag},   // 2
    {Field::kEditorText, kRwQueryFilterString}, // 3
    {Field::kEditorText, kRwQueryGroupBy},      // 4
    {Field::kEditorText, kRwQuerySortBy},       // 5
    {Field::kEditorText, kRwQueryAggregates},   // 6
};
constexpr FieldSlot kScriptFields[] = {
    {Field::kName, kRwQueryQueryName},        // 0
    {Field::kChoice, kRwQueryTableName},      // 1
    {Field::kCheck, kRwQueryForceOutputFlag}, // 2
    {Field::kEditorText, kRwQueryViewString}, // 3
};
// Children 1 to 3 make the name; the frame connects them to it.
constexpr FieldSlot kTemplateFields[] = {
    {Field::kShownName, kRwQueryQueryName},       // 0
    {Field::kChoice, kRwQueryTemplateName},       // 1
    {Field::kLineText, kRwQueryPrefix},           // 2
    {Field::kLineText, kRwQuerySuffix},           // 3
    {Field::kCheck, kRwQueryForceOutputFlag},     // 4
    {Field::kEditorText, kRwQueryFilterString},   // 5
    {Field::kLineText, kRwQueryRequiredChildren}, // 6
};
// Matches the order in which buildSectionEditor adds its three widgets. No style is involved, so
// setEditorData and setModelData pass this table directly.
constexpr FieldSlot kSectionFields[] = {
    {Field::kCheck, kRwSectionNested},              // 0
    {Field::kLineText, kRwSectionRequiredChildren}, // 1
    {Field::kEditorText, kRwSectionFilter},         // 2
};

// A Query Open style's fields and the style text a commit stores.
struct QueryStyleFields {
    // A view of one of the constant arrays above, which live as long as the program, so the struct
    // can be returned and copied freely.
    std::span<const FieldSlot> fields;
    // Null marks a style without an editor; commitQueryOpen stops on it before anything is
    // written.
    const char* styleText;
};

// The fields of the style; none for a style without an editor.
QueryStyleFields FieldsOfStyle(int style) {
    switch (style) {
    case kRwStyleStandard:
        return {kStandardFields, "Standard"};
    case kRwStyleAggregate:
        return {kAggregateFields, "Aggregate"};
    case kRwStyleScript:
        return {kScriptFields, "Script"};
    case kRwStyleTemplate:
        return {kTemplateFields, "Template"};
    default:
        return {{}, nullptr};
    }
}

// Each child from its property, in child order: choosing a table fills the
// index list (fillIndexList) before the stored index is looked up in it.
void FillFields(QFrame* frame, std::span<const FieldSlot> fields, const XiRwReportLineImp& line) {
    // For a Standard query the order works like this: the name is set first, then choosing the
    // table emits currentIndexChanged, which runs fillIndexList, and only then is the stored index
    // searched for in the fresh list. With the name already in place, fillIndexList does not
    // replace it by the table's name. If the stored table is not listed, no signal comes, both
    // combos stay at -1, and ChosenText preserves both stored texts.
    for (size_t i = 0; i < fields.size(); ++i) {
        const int position = static_cast<int>(i);
        const int32_t id = fields[i].id;
        switch (fields[i].kind) {
        case Field::kName:
        case Field::kShownName:
            SetLine(ChildAt<QLineEdit>(frame, position), QueryNameOf(line));
            break;
        case Field::kChoice:
            ChooseText(ChildAt<QComboBox>(frame, position), XiRwPropertyText(line, id));
            break;
        case Field::kCheck:
            SetCheck(ChildAt<QCheckBox>(frame, position), XiRwPropertyFlag(line, id));
            break;
        case Field::kLineText:
            SetLine(ChildAt<QLineEdit>(frame, position), XiRwPropertyText(line, id));
            break;
        case Field::kEditorText:
            SetEditorText(ChildAt<QTextEdit>(frame, position), XiRwPropertyText(line, id));
            break;
        }
    }
}

// The counterpart of FillFields over the same table. A missing child of most kinds leaves its
// property untouched, while a missing combo has its stored text written back unchanged.
void CommitFields(QFrame* frame, std::span<const FieldSlot> fields, XiRwReportLineImp& line) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const int position = static_cast<int>(i);
        const int32_t id = fields[i].id;
        switch (fields[i].kind) {
        case Field::kName:
        case Field::kLineText:
            StoreLine(line, id, ChildAt<QLineEdit>(frame, position));
            break;
        // The shown name is not read back. commitQueryOpen composes it after this walk from the
        // template, the prefix and the suffix.
        case Field::kShownName:
            break;
        case Field::kChoice:
            XiRwSetPropertyText(line, id, ChosenText(ChildAt<QComboBox>(frame, position), line, id));
            break;
        case Field::kCheck:
            StoreCheck(line, id, ChildAt<QCheckBox>(frame, position));
            break;
        case Field::kEditorText:
            StoreEditor(line, id, ChildAt<QTextEdit>(frame, position));
            break;
        }
    }
}

// ---- Detail columns ----

// The editor alignment of a column alignment code; 0 for a code without one.
Qt::Alignment EditorAlignment(uint32_t code) {
    // Paired with ColumnAlignment: code 2 becomes AlignCenter here and is turned back into 2 on
    // commit. A new code has to be added to both functions.
    switch (code) {
    case 0:
        return Qt::AlignLeft;
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignCenter;
    case 3:
        return Qt::AlignJustify;
    default:
        return Qt::Alignment();
    }
}

// The column alignment code of an editor alignment; -1 for any other.
int ColumnAlignment(Qt::Alignment alignment) {
    // The comparisons are exact, not tests of single flags. AlignLeft combined with a vertical
    // flag, for instance, matches none of them and gives -1, on which commitDetail leaves the
    // column's stored alignment alone.
    if (alignment == Qt::AlignLeft)
        return 0;
    if (alignment == Qt::AlignRight)
        return 1;
    if (alignment == Qt::AlignCenter)
        return 2;
    if (alignment == Qt::AlignJustify)
        return 3;
    return -1;
}

// Properties kept on the detail editor's widgets: the text a column editor
// showed when it opened (an unchanged editor stores nothing, so that a
// template is never rewritten by being looked at), and whether the user
// moved a splitter handle (only then are the widths the splitter's).
constexpr const char* kShownTextProperty = "rwShownText";
// The index of the line's column that a column editor was filled from;
// columns inserted or deleted in the middle of the splitter move the others
// away from it.
constexpr const char* kColumnIndexProperty = "rwColumnIndex";
constexpr const char* kMovedProperty = RWDelegate::kMovedProperty;

} // namespace

RWDelegate::RWDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    XiRwRegisterDesignerTypes();
}

// ---------------------------------------------------------------------------
// Making editors

QWidget* RWDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Data that yields no report line gets Qt's standard editor.
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(index.data(Qt::EditRole), line))
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (line->GetKind()) {
    case kRwLineQueryOpen: {
        // The view's parent widget owns the frame. It is returned empty of values, since Qt calls
        // setEditorData after creating an editor.
        auto* frame = new QFrame(parent, Qt::WindowFlags());
        buildQueryOpenEditor(frame, *line, StyleOf(*line));
        return frame;
    }
    case kRwLineSectionOpen: {
        auto* frame = new QFrame(parent, Qt::WindowFlags());
        buildSectionEditor(frame);
        return frame;
    }
    case kRwLineDetail: {
        auto* frame = new QFrame(parent, Qt::WindowFlags());
        // The splitter must be the frame's first child, as filling, committing and inserting text
        // all look for it at position 0. It has no columns yet; fillDetailEditor adds them.
        auto* splitter = new QSplitter(frame);
        splitter->setWhatsThis(
            tr("Report columns are inserted in a splitter control. Use the splitter handles to "
               "move the widths of the columns. Right-click for column options."));
        // Starts as false, so widths are left alone on commit unless a handle has been moved. The
        // signal below comes from handle moves, not from the setSizes call that lays the columns
        // out.
        splitter->setProperty(kMovedProperty, false);
        const bool connected =
            static_cast<bool>(connect(splitter, &QSplitter::splitterMoved, splitter,
                                      [splitter] { splitter->setProperty(kMovedProperty, true); }));
        // The connection is made outside the assertion because Q_ASSERT does not evaluate its
        // argument in release builds; folding the two together would lose the connection there.
        // The same pattern is used for the other connections.
        Q_ASSERT(connected);
        (void)connected;
        return frame;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void RWDelegate::buildQueryOpenEditor(QFrame* frame, const XiRwReportLineImp& line, int16_t style) const {
    // The frame remembers the style it was built for, because the line's own style can change
    // while the editor is open. Filling chooses its table by this property, and commitQueryOpen
    // compares it with the line.
    frame->setProperty(kStyleProperty, int(style));
    const XiRwReportImp* report = line.GetReport();
    // Creating an editor is const in Qt's interface, but fillIndexList emits a signal and is not
    // const, so the connection needs a mutable pointer.
    auto* self = const_cast<RWDelegate*>(this);
    switch (style) {
    case kRwStyleStandard: {
        // From here on each case adds its widgets in exactly the order of its FieldSlot table. The
        // same holds for the positions written out as numbers in fillIndexList and
        // composeQueryName.
        AddWidget<QLineEdit>(frame, kQueryNameHelp);
        QComboBox* table = AddCombo(frame, true, kTableHelp);
        FillTableList(table, report);
        AddCombo(frame, false,
                 "Standard queries use indexes from the schema to order returned rows. Primary is the key "
                 "value(s). "
                 "Use a Script query to apply complex sorts across multiple tables");
        AddWidget<QCheckBox>(frame, kForceOutputHelp);
        AddTextEditor(frame, kFilterHelp);
        AddWidget<QLineEdit>(
            frame, "Requires that child queries return data for this query to complete. Used to supress "
                   "printing if a child data record set is empty. Script queries can provide the same "
                   "functionality");
        // Connected only after FillTableList has run: adding items and resetting the index change
        // the current index too, and each change would otherwise call fillIndexList on a
        // half-built frame. The combo is the sender, so the connection ends with it and the
        // captured pointer is never used after its deletion.
        const bool connected = static_cast<bool>(connect(table, &QComboBox::currentIndexChanged, self,
                                                         [self, table](int) { self->fillIndexList(table); }));
        Q_ASSERT(connected);
        (void)connected;
        break;
    }
    case kRwStyleAggregate:
        AddWidget<QLineEdit>(frame, kQueryNameHelp);
        FillTableList(AddCombo(frame, true, kTableHelp), report);
        AddWidget<QCheckBox>(frame, kForceOutputHelp);
        AddTextEditor(frame, kFilterHelp);
        AddTextEditor(frame,
                      "This is a list of fields for grouping the aggregate query. The format is to list the "
                      "fields from the base table, separated by commas. You can use a script query if it's "
                      "more complicated than that");
        AddTextEditor(frame,
                      "This is a list of fields for sorting the aggregate query. The format is to list the "
                      "fields from the group by statement, separated by commas.");
        AddTextEditor(frame,
                      "This is a list of the aggregated data you want to print on the report. The entry is "
                      "in a kind of shorthand: {AGG_FUNCTION(TABLE_FIELD) REPORT_NAME}. To have a sum of "
                      "purchase prices from a sales table named purch_price_tot, you'd type: "
                      "{sum(purchase_price) purch_price_tot}");
        break;
    case kRwStyleScript:
        AddWidget<QLineEdit>(frame, kQueryNameHelp);
        FillTableList(AddCombo(frame, true, kTableHelp), report);
        AddWidget<QCheckBox>(frame, kForceOutputHelp);
        AddTextEditor(frame,
                      "Cut and paste a Quorvantel Corvel query in this box. Refer to your development help "
                      "file for assistance in creating cross-platform queries for use in the ReportWriter");
        break;
    case kRwStyleTemplate: {
        auto* name = AddWidget<QLineEdit>(
            frame,
            "Specifies how you will refer to these data fields in the report. For templates, the name is a "
            "combination of the prefix, suffix and template name. Must be unique. The fields are referred "
            "to as { query_name.field_name } in detail lines. Right-click in a column or filter to open a "
            "list of valid field names");
        // Disabled because the name follows from the other parts; composeQueryName keeps it up to
        // date while the user edits them.
        name->setEnabled(false);
        FillTemplateList(
            AddCombo(frame, false,
                     "Templates are set up in the Application script. This drop-down lists the defined "
                     "templates for the application."),
            report);
        AddWidget<QLineEdit>(frame,
                             "This is the prefix for the template. The query name is a combination of the "
                             "prefix, suffix and template name.");
        AddWidget<QLineEdit>(frame,
                             "This is the suffix for the template. The query name is a combination of the "
                             "prefix, suffix and template name.");
        AddWidget<QCheckBox>(frame, kForceOutputHelp);
        AddTextEditor(frame, kFilterHelp);
        AddWidget<QLineEdit>(frame, kRequiredChildrenHelp);
        break;
    }
    default:
        break; // an unknown style edits nothing
    }
}

// The nested flag, the required children and the filter, in the order of kSectionFields; the
// positions are the only link between the two.
void RWDelegate::buildSectionEditor(QFrame* frame) const {
    AddWidget<QCheckBox>(frame,
                         "Specifies that this section is nested within previous sections. Nested sections "
                         "are processed from the inside-out, rather than sequentially.");
    AddWidget<QLineEdit>(frame, kRequiredChildrenHelp);
    AddTextEditor(frame, "Sets a filter for the section as a whole. Filter fields must be set earlier in the "
                         "report using one of the query types.");
}

// ---------------------------------------------------------------------------
// Filling editors

void RWDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(index.data(Qt::EditRole), line))
        return;
    // Both kinds of query and section editor, as well as the detail editor, are plain QFrames, so
    // the kind of the line decides how the children are read.
    auto* frame = qobject_cast<QFrame*>(editor);
    if (!frame)
        return;
    switch (line->GetKind()) {
    case kRwLineQueryOpen:
        fillQueryOpenEditor(frame, *line);
        break;
    case kRwLineSectionOpen:
        FillFields(frame, kSectionFields, *line);
        break;
    case kRwLineDetail:
        fillDetailEditor(frame, *line);
        break;
    default:
        break;
    }
}

void RWDelegate::fillQueryOpenEditor(QFrame* frame, const XiRwReportLineImp& line) const {
    // Taken from the frame, not from the line: the children present are those of the style it was
    // built for.
    const int style = frame->property(kStyleProperty).toInt();
    FillFields(frame, FieldsOfStyle(style).fields, line);
    if (style != kRwStyleTemplate)
        return;
    // Connected once filled: showing the stored parts leaves the stored
    // name as it is.
    auto* templateCombo = ChildAt<QComboBox>(frame, 1);
    // Typed parts take effect on editingFinished, so the shown name changes when the user leaves
    // the field or presses Enter, not with each key. The commit reads the parts itself and does
    // not depend on this having happened.
    auto* prefix = ChildAt<QLineEdit>(frame, 2);
    auto* suffix = ChildAt<QLineEdit>(frame, 3);
    if (!templateCombo || !prefix || !suffix)
        return;
    auto* self = const_cast<RWDelegate*>(this);
    const bool connected = connect(templateCombo, &QComboBox::currentIndexChanged, self,
                                   [self, templateCombo](int) { self->composeQueryName(templateCombo); }) &&
                           connect(prefix, &QLineEdit::editingFinished, self,
                                   [self, prefix] { self->composeQueryName(prefix); }) &&
                           connect(suffix, &QLineEdit::editingFinished, self,
                                   [self, suffix] { self->composeQueryName(suffix); });
    Q_ASSERT(connected);
    (void)connected;
}

void RWDelegate::fillDetailEditor(QFrame* frame, const XiRwReportLineImp& line) const {
    auto* splitter = ChildAt<QSplitter>(frame, 0);
    const auto* detail = line.IsKindOf(XiRwReportDetailImp::StaticTypeId())
                             ? static_cast<const XiRwReportDetailImp*>(&line)
                             : nullptr;
    // The type test above guards the cast, so a line that reports the detail kind without being a
    // detail object leaves the splitter empty.
    if (!splitter || !detail)
        return;
    // A line without a report counts as width 0. The two limits hold the splitter to the report's
    // width, with one pixel of play.
    const int width = line.GetReport() ? line.GetReport()->GetWidth() : 0;
    splitter->setMaximumWidth(width + 1);
    splitter->setMinimumWidth(width);
    splitter->setHandleWidth(3);
    QList<int> sizes;
    // A column's text is stored under its own index as the property id, so the same i serves the
    // text, the font, the colour, the alignment and the width.
    for (int16_t i = 0; i < detail->GetColumnCount(); ++i) {
        // Created without a parent; addWidget at the end of the loop hands it to the splitter,
        // which owns it from then on.
        auto* column = new RWDtlEdit(nullptr);
        // Font and colour are set before the text so that the text is inserted with them. On a new
        // editor the cursor stands at the start, where setPlainText keeps the current character
        // format.
        column->setCurrentFont(detail->GetColumnFont(i));
        column->setTextColor(detail->GetColumnColor(i));
        // Shown as plain text: a template that looks like markup must come
        // back exactly as it was stored.
        const QString text = XiRwPropertyText(line, i);
        column->setPlainText(text);
        column->setToolTip(text);
        // Reads the text back from the editor instead of keeping the stored string, since the
        // editor normalises it: "a\r\nb" comes back with a plain "\n". Compared with the stored
        // string, an untouched column would look changed in commitDetail.
        column->setProperty(kShownTextProperty, column->toPlainText());
        column->setProperty(kColumnIndexProperty, static_cast<int>(i));
        const Qt::Alignment alignment = EditorAlignment(detail->GetColumnAlignment(i));
        if (alignment)
            column->setAlignment(alignment);
        column->setAcceptDrops(true);
        // Without an explicit minimum the splitter would respect the editor's own minimum size
        // hint and could not show a narrow column at its stored width.
        column->setMinimumWidth(1);
        sizes.append(detail->GetColumnWidth(i));
        splitter->addWidget(column);
    }
    // Sizes apply to the widgets already in the splitter, in order, so this has to follow the
    // loop. The splitter spreads any difference between their sum and its own width over the
    // columns, so the widths on screen can differ from the stored ones; this is why commitDetail
    // takes them only after a handle has moved.
    splitter->setSizes(sizes);
}

// ---------------------------------------------------------------------------
// Committing editors

void RWDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(index.data(Qt::EditRole), line))
        return;
    // Emitted for each commit on a report line, before the values are written and whether or not
    // they differ. Directly connected slots therefore still see the old properties.
    Q_EMIT const_cast<RWDelegate*>(this)->setRptChanged();
    auto* frame = qobject_cast<QFrame*>(editor);
    if (!frame)
        return;
    switch (line->GetKind()) {
    case kRwLineQueryOpen:
        commitQueryOpen(frame, *line);
        break;
    case kRwLineSectionOpen:
        CommitFields(frame, kSectionFields, *line);
        break;
    case kRwLineDetail:
        commitDetail(frame, *line);
        break;
    default:
        break;
    }
}

void RWDelegate::commitQueryOpen(QFrame* frame, XiRwReportLineImp& line) const {
    const QVariant built = frame->property(kStyleProperty);
    // A frame without the property counts as -1 here; toInt() alone would turn it into 0, which
    // cannot be told from a real style value.
    const int style = built.isValid() ? built.toInt() : -1;
    // A frame built for another style (the query was morphed while it was
    // open) would write its fields into the wrong properties.
    if (style != StyleOf(line))
        return;
    const QueryStyleFields fields = FieldsOfStyle(style);
    if (!fields.styleText)
        return;
    // Stores the parts of a template first, so the name composed below matches what the line now
    // holds.
    CommitFields(frame, fields.fields, line);
    if (style == kRwStyleTemplate) {
        // Goes through ChosenText rather than the shown name: for a template missing from the list
        // the combo is empty, and composing from its bare text would drop the template's part of
        // the name.
        const QString templateName = ChosenText(ChildAt<QComboBox>(frame, 1), line, kRwQueryTemplateName);
        const auto* prefix = ChildAt<QLineEdit>(frame, 2);
        const auto* suffix = ChildAt<QLineEdit>(frame, 3);
        XiRwSetPropertyText(line, kRwQueryQueryName,
                            (prefix ? prefix->text() : QString()) + templateName +
                                (suffix ? suffix->text() : QString()));
    }
    XiRwSetPropertyText(line, kRwQueryStyleString, fields.styleText);
}

void RWDelegate::commitDetail(QFrame* frame, XiRwReportLineImp& line) const {
    auto* splitter = ChildAt<QSplitter>(frame, 0);
    if (!splitter || !line.IsKindOf(XiRwReportDetailImp::StaticTypeId()))
        return;
    auto& detail = static_cast<XiRwReportDetailImp&>(line);
    const int n = splitter->count();
    // Sizes, the moved flag and the line's colour are read before any column is added or removed,
    // so the changes below cannot affect them.
    const QList<int> sizes = splitter->sizes();
    const bool moved = splitter->property(kMovedProperty).toBool();
    const QColor lineColor = detail.GetTextColor();
    const int m = detail.GetColumnCount();
    // The column count follows the splitter; a line keeps its last column.
    // New column editors stand at the splitter's end, so their columns go
    // after the line's last one.
    for (int k = 0; k < n - m; ++k)
        detail.InsertColumn(true, detail.GetColumnCount() - 1);
    // Columns go from the end, whichever editor was taken out. Take editors A, B, C with B
    // deleted: the line loses column 2, and editor C, now at index 1 but filled from 2, writes its
    // text into column 1 below. An empty splitter leaves one column, which the loop then does not
    // touch.
    while (detail.GetColumnCount() > n && detail.GetColumnCount() > 1)
        detail.RemoveColumn(detail.GetColumnCount() - 1);
    for (int i = 0; i < n && i < detail.GetColumnCount(); ++i) {
        const auto* column = qobject_cast<const QTextEdit*>(splitter->widget(i));
        if (!column)
            continue;
        const QVariant shown = column->property(kShownTextProperty);
        const QVariant filledFrom = column->property(kColumnIndexProperty);
        const QString text = column->toPlainText();
        // An editor that now stands at another index carries its text there,
        // changed or not; only one unchanged in its own place stores nothing.
        const bool inPlace = filledFrom.isValid() && filledFrom.toInt() == i;
        // An editor created after the fill carries neither property, so both variants are invalid
        // and its text is stored. For an editor still at its own index, the text is stored only
        // when it differs from what was first shown.
        if (!inPlace || !shown.isValid() || shown.toString() != text)
            XiRwSetPropertyText(detail, i, text);
        if (moved && i < sizes.size())
            detail.SetColumnWidth(i, static_cast<uint16_t>(sizes.at(i)));
        const int alignment = ColumnAlignment(column->alignment());
        if (alignment >= 0)
            detail.SetColumnAlignment(i, static_cast<uint32_t>(alignment));
        // Font, colour and alignment are those at the editor's cursor. Font and colour are written
        // on each commit, unlike text and widths, which have their own tests for change.
        detail.SetColumnFont(column->currentFont(), i);
        const QColor color = column->textColor();
        detail.SetColumnColor(color.isValid() ? color : lineColor, i);
    }
}

// ---------------------------------------------------------------------------
// The slots

void RWDelegate::setQueryName() {
    // sender() is valid only while a signal is being delivered, so calling this slot directly
    // passes null and composeQueryName does nothing. The connections made in fillQueryOpenEditor
    // bypass it and pass the widget themselves.
    composeQueryName(sender());
}

// Works from any child of the frame, since it goes up to the parent and finds the parts by
// position. Prefix "A", template "Orders" and suffix "B" show as "AOrdersB". In a frame of another
// style at least one of the four casts fails, and nothing is changed. Only the widget is updated;
// the line gets its name on commit.
void RWDelegate::composeQueryName(QObject* source) const {
    auto* frame = source ? qobject_cast<QFrame*>(source->parent()) : nullptr;
    if (!frame)
        return;
    auto* name = ChildAt<QLineEdit>(frame, 0);
    const auto* templateCombo = ChildAt<QComboBox>(frame, 1);
    const auto* prefix = ChildAt<QLineEdit>(frame, 2);
    const auto* suffix = ChildAt<QLineEdit>(frame, 3);
    if (name && templateCombo && prefix && suffix)
        name->setText(prefix->text() + templateCombo->currentText() + suffix->text());
}

void RWDelegate::setIndexList(QString) {
    fillIndexList(sender());
}

// Announces the chosen table and then lists its indexes. It runs while the editor is being filled
// as well as on the user's choice, so addTable is emitted in both cases, and before the checks
// that may end the function early.
void RWDelegate::fillIndexList(QObject* source) {
    auto* frame = source ? qobject_cast<QFrame*>(source->parent()) : nullptr;
    if (!frame)
        return;
    auto* name = ChildAt<QLineEdit>(frame, 0);
    auto* table = ChildAt<QComboBox>(frame, 1);
    auto* indexes = ChildAt<QComboBox>(frame, 2);
    if (!name || !table)
        return;
    QString tableText = table->currentText();
    QString queryName = name->text();
    Q_EMIT addTable(tableText, queryName);
    // An editor's parent is the view's viewport, and the viewport's parent is the view itself;
    // hence two steps up. The line is then taken from the view's current index, which has to be
    // the one being edited.
    auto* tree =
        frame->parentWidget() ? qobject_cast<QTreeView*>(frame->parentWidget()->parentWidget()) : nullptr;
    XiHandle<XiRwReportLineImp> line;
    if (!tree || !tree->selectionModel() ||
        !XiRwLineOfData(tree->selectionModel()->currentIndex().data(Qt::EditRole), line))
        return;
    // A line without a table keeps its list while the combo stands on its
    // first entry or on none.
    if (XiRwPropertyText(*line, kRwQueryTableName).isEmpty() && table->currentIndex() <= 0)
        return;
    const XiRwReportImp* report = line->GetReport();
    if (!report || !indexes)
        return;
    const XiString wanted = XiRwFromQt(table->currentText());
    const int32_t count = report->GetDatabaseCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHandle<XiDbDatabaseImp> database;
        report->GetDatabaseAt(database, i);
        if (!database.IsSet() || database->IsHidden())
            continue;
        // A database whose tables are all hidden is passed over, as it contributes nothing to the
        // table list.
        bool visible = false;
        for (int32_t t = 0; t < database->Tables().GetCount() && !visible; ++t)
            visible = !database->Tables().At(t)->IsHidden();
        if (!visible)
            continue;
        XiHandle<XiDbTableImp> found;
        database->FindTable(found, wanted);
        // The list names a table of another database as "database.table".
        const std::string databaseName = database->GetName().c_str();
        const std::string text = wanted.c_str();
        // The plain name is tried first. For "Sales.Orders" in a database called Sales, the
        // character at position 5 is the dot, the five before it match the name, and "Orders" is
        // looked up. The size test comes first so that the position read lies inside the text.
        if (!found.IsSet() && text.size() > databaseName.size() && text[databaseName.size()] == '.' &&
            XiString(text.substr(0, databaseName.size()).c_str()).Compare(databaseName.c_str(), true) == 0)
            database->FindTable(found, XiString(text.substr(databaseName.size() + 1).c_str()));
        if (!found.IsSet())
            continue;
        // Suggests the table's name as the query's name, but only into an empty field, so a name
        // the user or the line has given stays.
        if (name->text().isEmpty())
            name->setText(table->currentText());
        // The old entries go only once a table has been found; an unknown name leaves the list as
        // it was. Databases are searched in the report's order and the first match ends the
        // search.
        indexes->clear();
        for (int32_t k = 0; k < found->GetIndexCount(); ++k) {
            XiDbIndex index;
            found->GetIndex(index, k);
            // An unset index still adds an entry, an empty one, so that entry k of the combo stays
            // index k of the table.
            indexes->addItem(index.IsSet() ? XiRwToQt(index->GetName()) : QString(), QVariant());
        }
        return;
    }
}

void RWDelegate::insertText(QTreeWidgetItem* item, int col) {
    if (!item)
        return;
    // A field is written with its parent's text in front: item "Total" under "Orders" gives
    // "Orders.Total". An item at the top level has no such parent and gives an empty text.
    const QString text = item->parent() ? item->parent()->text(col) + "." + item->text(col) : QString();
    QObject* window = sender();
    // Climbs three parents from the widget that sent the signal and searches below that object for
    // the tree view named "view". Changing how deeply the sender is nested, or the view's object
    // name, breaks the lookup, and the slot then returns without inserting.
    for (int up = 0; up < 3 && window; ++up)
        window = window->parent();
    auto* tree = window ? window->findChild<QTreeView*>("view") : nullptr;
    if (!tree)
        return;
    const QModelIndex current = tree->currentIndex();
    // indexWidget gives the editor open on the current index, or null when none is open, in which
    // case nothing is inserted.
    auto* frame = qobject_cast<QFrame*>(tree->indexWidget(current));
    XiHandle<XiRwReportLineImp> line;
    if (!frame || !XiRwLineOfData(current.data(Qt::EditRole), line))
        return;
    switch (line->GetKind()) {
    case kRwLineDetail: {
        auto* splitter = ChildAt<QSplitter>(frame, 0);
        // focusWidget gives the child of the splitter that last had the focus, even if the focus
        // has since moved to the field tree, so the text goes to the column the user was working
        // in.
        auto* column = splitter ? qobject_cast<QTextEdit*>(splitter->focusWidget()) : nullptr;
        if (!column)
            return;
        // textCursor returns a copy. Selecting the line on it is only a way to read that line; the
        // editor's own cursor and selection stay put, and the insertion happens there.
        QTextCursor cursor = column->textCursor();
        cursor.select(QTextCursor::LineUnderCursor);
        // On a line without a brace the field gets its own pair, as in "{Orders.Total}". Where the
        // line already contains "{", it goes in bare, so a field added inside an expression is not
        // wrapped a second time.
        column->insertPlainText(cursor.selectedText().contains("{") ? text : "{" + text + "}");
        break;
    }
    case kRwLineQueryOpen:
        if (auto* editor = ChildAt<QTextEdit>(frame, 4))
            editor->insertPlainText(text);
        break;
    default:
        break;
    }
}

// Reports each event as not handled, so the view carries on with its usual treatment. The base
// class would react to clicks on a checkable item by toggling its check state.
bool RWDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) {
    return false;
}
