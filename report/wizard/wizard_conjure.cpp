// Writing a wizard report: the query lines of the view's access rows, the
// chosen fields in one of three layouts, the closing lines; then the report
// goes to the editor that opened the wizard, to a preview, or stays on disk.

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/text_writer.h"
#include "core/error.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/report.h"
#include "report/doc/report_environment.h"
#include "report/doc/report_text.h"
#include "report/editor/editor_row.h"
#include "report/editor/editor_window.h"
#include "report/wizard/report_wizard.h"
#include "runtime/windows/window.h"

namespace {

enum : int32_t {
    kKwPageBreak = 5009,
    kKwQueryClose = 5010,
    kKwQueryOpen = 5012,
    kKwTableName = 5014,
    kKwQueryName = 5016,
    kKwFilter = 5017,
    kKwRequiredChildren = 5020,
};

// Report units per character of a label or a display width.
constexpr int32_t kUnitsPerChar = 10;
// The error code the text output reports a file it cannot make with.
constexpr int32_t kErrCannotWriteFile = 104;

// One chosen row of the field list whose access row and field were found.
struct ChosenField {
    XiString label;     // Description, else Heading, else the row's FieldName
    XiString valueText; // "{row.field}" with the field's own name
    int32_t displayWidth = 0;
};

XiString StringOf(const XiDbColumn& column) {
    return column.IsSet() && column->GetValue().IsSet() ? column->GetValue().AsString() : XiString();
}

XiDbAccessRowImp* FindAccessRow(const XiDbRowGroupImp& group, const XiString& name) {
    for (int32_t i = 0; i < group.GetAccessRowCount(); ++i)
        if (strcasecmp(group.AccessRowAt(i)->GetName().c_str(), name.c_str()) == 0)
            return group.AccessRowAt(i);
    return nullptr;
}

// The field list names a field by its long name where it has one, so the
// field is looked up by name and then by long name, and the value text uses
// its own name, which is what the report's query knows.
bool MakeChosenField(const XiDbRowGroupImp& viewGroup, const XiString& tableName, const XiString& fieldName,
                     ChosenField& out) {
    XiDbAccessRowImp* row = FindAccessRow(viewGroup, tableName);
    if (!row || !row->GetTable())
        return false;
    XiDbField field;
    row->GetTable()->FindFieldByAnyName(field, fieldName);
    if (field.IsEmpty())
        return false;
    out.label = !field->GetDescription().IsEmpty() ? field->GetDescription()
                : !field->GetHeading().IsEmpty()   ? field->GetHeading()
                                                   : fieldName;
    out.valueText.Format("{%s.%s}", row->GetName().c_str(), field->GetName().c_str());
    out.displayWidth = field->ValueType().IsSet() ? field->ValueType()->GetDisplayWidth() : 0;
    return true;
}

// A label of style 2 in two lines: split at the white space nearest its
// middle, probing the right of the middle first; the first part keeps the
// blank. Unsplit: first empty, second the whole label.
void SplitLabel(const XiString& label, XiString& first, XiString& second) {
    const int32_t length = label.GetLength();
    const int32_t half = length / 2;
    const char* text = label.c_str();
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (int32_t d = 0; length >= 2 && d < half; ++d) {
        for (const int32_t at : {half + d, half - d}) {
            if (at >= 0 && at < length && isBlank(text[at])) {
                first = XiString(text, at + 1);
                second = XiString(text + at + 1);
                return;
            }
        }
    }
    first = XiString();
    second = label;
}

// Writes the report's nodes; every step answers false once the builder
// refused a node.
class ConjureWriter {
public:
    explicit ConjureWriter(XiResNodeBuilder& builder) : builder_(builder) {}

    bool Open(int32_t id, XiResPropertyKind kind) { return XiRwOpenNode(builder_, id, kind); }
    bool Close(int32_t id) { return builder_.EndComposite(id); }
    bool Empty(int32_t id) { return builder_.BeginNode(id) || builder_.AddProperty(id, kXiKindNone); }
    bool Text(int32_t id, const XiString& text) { return XiRwPutString(builder_, id, text); }
    bool Integer(int32_t id, int32_t value) {
        return XiRwPutValue(builder_, id, kXiKindInteger, XiValue(static_cast<int16_t>(value)));
    }
    bool Flag(int32_t id) { return XiRwPutValue(builder_, id, kXiKindBoolean, XiValue(true)); }

    // Bold italic; underlined too when asked.
    bool HeadingFont(bool underlined) {
        return Open(kRwKwFont, kXiKindComposite) &&
               XiRwPutValue(builder_, kRwKwFontFace, kXiKindKeyword,
                            XiValue(static_cast<int32_t>(kRwKwFaceNone))) &&
               Flag(kRwKwFontBold) && Flag(kRwKwFontItalic) && (!underlined || Flag(kRwKwFontUnderline)) &&
               Close(kRwKwFont);
    }
    bool Column(const XiString& text, int32_t width) {
        return Open(kRwKwColumn, kXiKindComposite) && Text(kRwKwColumnTemplate, text) &&
               Integer(kRwKwColumnWidth, width) &&
               XiRwPutValue(builder_, kRwKwColumnAlignment, kXiKindKeyword,
                            XiValue(static_cast<int32_t>(kRwKwAlignLeft))) &&
               Close(kRwKwColumn);
    }
    // A column whose text is given without a value: an empty line.
    bool EmptyColumn(int32_t width) {
        return Open(kRwKwColumn, kXiKindComposite) && Open(kRwKwColumnTemplate, kXiKindString) &&
               Integer(kRwKwColumnWidth, width) && Close(kRwKwColumn);
    }
    // A Detail line of the texts, each of its width, with a heading font
    // when asked (0 none, 1 heading, 2 underlined heading).
    bool Detail(const std::vector<XiString>& texts, const std::vector<int32_t>& widths, int32_t font) {
        assert(texts.size() == widths.size() && font >= 0 && font <= 2);
        if (!Open(kRwKwDetail, kXiKindComposite))
            return false;
        if (font != 0 && !HeadingFont(font == 2))
            return false;
        for (size_t i = 0; i < texts.size(); ++i)
            if (!Column(texts[i], widths[i]))
                return false;
        return Close(kRwKwDetail);
    }

private:
    XiResNodeBuilder& builder_;
};

// The chosen rows of the field list, in its order: the rows whose
// "Included" is true. Rows whose field cannot be found are counted in
// `chosen` but not listed.
struct FieldChoice {
    int32_t chosen = 0;
    std::vector<ChosenField> fields;
};

FieldChoice ReadChoice(XiDbTableImp& fieldsTable, const XiDbRowGroupImp& viewGroup) {
    FieldChoice choice;
    XiDbRowGroup group(new XiDbRowGroupImp(fieldsTable));
    const XiDbRow& row = group->GetFirstRow();
    const XiDbColumn tableColumn = row->FindColumn(XiString("TableName"));
    const XiDbColumn fieldColumn = row->FindColumn(XiString("FieldName"));
    const XiDbColumn included = row->FindColumn(XiString("Included"));
    if (included.IsEmpty())
        return choice;
    const XiExpr filter = XiExpr(new XiExprVariableImp(included->GetVariable(), XiExprVariableImp::kPlain)) ==
                          XiExpr(XiValue(true));
    XiHandle<XiDbRangeImp> range;
    fieldsTable.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, group));
    if (range.IsEmpty())
        return choice;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        ++choice.chosen;
        ChosenField field;
        if (MakeChosenField(viewGroup, StringOf(tableColumn), StringOf(fieldColumn), field))
            choice.fields.push_back(field);
    }
    return choice;
}

// The heading lines of style 2: the first halves of split labels when any
// label split, then always the underlined second halves.
bool WriteColumnHeadings(ConjureWriter& out, const FieldChoice& choice, int32_t width) {
    std::vector<XiString> first, second;
    bool split = false;
    for (const ChosenField& field : choice.fields) {
        XiString a, b;
        SplitLabel(field.label, a, b);
        split = split || !a.IsEmpty();
        first.push_back(a);
        second.push_back(b);
    }
    const std::vector<int32_t> widths(choice.fields.size(), width);
    return (!split || out.Detail(first, widths, 1)) && out.Detail(second, widths, 2);
}

bool WriteForm(ConjureWriter& out, const FieldChoice& choice, int32_t reportWidth, bool withHeadings) {
    assert(reportWidth > 0);
    if (choice.chosen == 0)
        return true;
    int32_t labelWidth = 0;
    if (withHeadings) {
        int32_t longest = 0;
        for (const ChosenField& field : choice.fields)
            longest = std::max(longest, field.label.GetLength());
        labelWidth = std::min(longest * kUnitsPerChar, reportWidth / 2);
    }
    for (const ChosenField& field : choice.fields) {
        std::vector<XiString> texts;
        std::vector<int32_t> widths;
        if (withHeadings) {
            texts.push_back(field.label);
            widths.push_back(labelWidth);
        }
        texts.push_back(field.valueText);
        widths.push_back(reportWidth - labelWidth);
        if (!out.Detail(texts, widths, 0))
            return false;
    }
    return out.Empty(kKwPageBreak);
}

bool WriteBands(ConjureWriter& out, const FieldChoice& choice, int32_t reportWidth, bool withHeadings) {
    assert(reportWidth > 0);
    if (choice.chosen == 0)
        return true;
    std::vector<int32_t> widths;
    for (const ChosenField& field : choice.fields)
        widths.push_back(std::min(field.displayWidth * kUnitsPerChar, reportWidth));
    for (size_t start = 0; start < choice.fields.size();) {
        size_t end = start;
        int32_t used = 0;
        while (end < choice.fields.size() && (end == start || used + widths[end] <= reportWidth))
            used += widths[end++];
        std::vector<XiString> labels, values;
        const std::vector<int32_t> bandWidths(widths.begin() + start, widths.begin() + end);
        for (size_t i = start; i < end; ++i) {
            labels.push_back(choice.fields[i].label);
            values.push_back(choice.fields[i].valueText);
        }
        if (withHeadings && !out.Detail(labels, bandWidths, 1))
            return false;
        if (!out.Detail(values, bandWidths, 0))
            return false;
        start = end;
    }
    for (int i = 0; i < 2; ++i)
        if (!out.Open(kRwKwDetail, kXiKindComposite) || !out.EmptyColumn(reportWidth) ||
            !out.Close(kRwKwDetail))
            return false;
    return true;
}

// The search rows under each access row, by name, joined with ", ".
std::vector<XiString> SearchChildren(const XiDbRowGroupImp& group) {
    std::vector<XiString> children(static_cast<size_t>(group.GetAccessRowCount()));
    for (int32_t i = 0; i < group.GetAccessRowCount(); ++i) {
        XiDbAccessRowImp* row = group.AccessRowAt(i);
        if (!row->IsSearch())
            continue;
        XiHandle<XiDbAccessRowImp> parent;
        row->GetParent(parent);
        const int32_t at = parent.IsSet() ? group.IndexOf(parent.Get()) : -1;
        if (at < 0)
            continue;
        XiString& list = children[static_cast<size_t>(at)];
        if (!list.IsEmpty())
            list += XiString(", ");
        list += row->GetName();
    }
    return children;
}

// The Query Open lines; answers through closed how many Query Close lines
// the search rows took at once.
bool WriteQueries(ConjureWriter& out, const XiRwReportWizardImp& wizard, XiDbDatabaseImp* defaultDatabase,
                  int32_t& closed) {
    const XiDbRowGroup group = wizard.GetView()->GetRowGroup();
    const std::vector<XiString> children = SearchChildren(*group);
    for (int32_t i = 0; i < group->GetAccessRowCount(); ++i) {
        XiDbAccessRowImp* row = group->AccessRowAt(i);
        XiDbTableImp* table = row->GetTable();
        XiString tableName;
        if (table && table->GetDatabase() && table->GetDatabase() != defaultDatabase)
            tableName.Format("%s.%s", table->GetDatabase()->GetName().c_str(), table->GetName().c_str());
        else if (table)
            tableName = table->GetName();
        XiString filter;
        row->GetConditionText(filter);
        if (i == 0) {
            bool changed = false;
            const XiExpr reduced = wizard.ReduceFilter(wizard.GetView()->GetFilter(), changed);
            if (reduced.IsSet()) {
                XiString text;
                reduced->ToTextAs(text, kXiTextScript);
                if (filter.IsEmpty())
                    filter = text;
                else
                    filter += XiString(" && ") + text;
            }
        }
        if (!out.Open(kKwQueryOpen, kXiKindComposite) || !out.Text(kKwTableName, tableName) ||
            !out.Text(kKwQueryName, row->GetName()))
            return false;
        if (!filter.IsEmpty() && !out.Text(kKwFilter, filter))
            return false;
        const XiString& required = children[static_cast<size_t>(i)];
        if (!required.IsEmpty() && !out.Text(kKwRequiredChildren, required))
            return false;
        if (!out.Close(kKwQueryOpen))
            return false;
        if (row->IsSearch()) {
            if (!out.Empty(kKwQueryClose))
                return false;
            ++closed;
        }
    }
    return true;
}

// Splits a path at its last "/": the text before it and the text after it.
void SplitPath(const XiString& path, XiString& directory, XiString& name) {
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    if (!slash) {
        directory = XiString();
        name = path;
        return;
    }
    directory = XiString(text, static_cast<int32_t>(slash - text));
    name = XiString(slash + 1);
}

// Where the written report goes: into the report editor that opened the
// wizard window, into a preview, or nowhere.
void DeliverReport(const XiRwConjureOptions& options, bool preview, XiCvWindowImp* window) {
    XiHandle<XiCvWindowImp> hold(window);
    XiRwReportEditorWindowImp* editor = nullptr;
    if (window && window->GetOwner().IsSet() &&
        window->GetOwner()->IsKindOf(XiRwReportEditorWindowImp::StaticTypeId()))
        editor = static_cast<XiRwReportEditorWindowImp*>(window->GetOwner().Get());
    XiHandle<XiWindowImp> holdEditor(editor);
    if (window)
        (void)window->Close(false);
    if (editor) {
        XiString directory, name;
        SplitPath(options.reportFile, directory, name);
        const XiHandle<XiRwReportImp> report = editor->GetReport();
        if (report.IsEmpty())
            return;
        // Each failure has shown its own message.
        if (preview)
            (void)report->RunByMode(directory, name, kRwRunPreview, XiString(), nullptr);
        else
            (void)report->Load(directory, name);
        return;
    }
    if (!preview)
        return;
    const auto report = XiMake<XiRwReportImp>(uint8_t{0});
    (void)report->RunByMode(XiString(), options.reportFile, kRwRunPreview, XiString(), nullptr);
}

} // namespace

void XiRwReportWizardImp::Conjure(XiDbTableImp& fieldsTable, const XiRwConjureOptions& options,
                                  XiCvWindowImp* window) {
    if (view_.IsEmpty() || view_->GetRowGroup().IsEmpty())
        return;
    XiHandle<XiRwReportWizardImp> self(this);
    const bool preview = options.preview && !ownContext_;
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    if (schema.IsEmpty())
        return;
    XiResNodeBuilder builder(schema);
    ConjureWriter out(builder);
    const int32_t width = options.portrait ? kRwWizardPortraitWidth : kRwWizardLandscapeWidth;
    bool good = out.Open(kRwKwReport, kXiKindComposite) && out.Text(kRwKwVersion, XiString("200")) &&
                out.Integer(kRwKwWidth, width);
    const XiDbRowGroup group = view_->GetRowGroup();
    const FieldChoice choice = ReadChoice(fieldsTable, *group);
    XiHandle<XiDbDatabaseImp> defaultDatabase;
    GetReportDefaultDatabase(defaultDatabase, ownContext_);

    const int32_t count = static_cast<int32_t>(choice.fields.size());
    const int32_t columnWidth = count > 0 ? ((width / count) / kUnitsPerChar) * kUnitsPerChar : 0;
    if (good && options.style == WizardStyle::kColumns && count > 0 && options.withHeadings)
        good = WriteColumnHeadings(out, choice, columnWidth);
    int32_t closed = 0;
    good = good && WriteQueries(out, *this, defaultDatabase.Get(), closed);
    if (good) {
        switch (options.style) {
        case WizardStyle::kForm:
            good = WriteForm(out, choice, width, options.withHeadings);
            break;
        case WizardStyle::kColumns:
            if (count > 0) {
                std::vector<XiString> values;
                for (const ChosenField& field : choice.fields)
                    values.push_back(field.valueText);
                good = out.Detail(values, std::vector<int32_t>(choice.fields.size(), columnWidth), 0);
            }
            break;
        case WizardStyle::kBands:
            good = WriteBands(out, choice, width, options.withHeadings);
            break;
        }
    }
    for (int32_t i = closed; good && i < group->GetAccessRowCount(); ++i)
        good = out.Empty(kKwQueryClose);
    good = good && out.Close(kRwKwReport);
    if (good) {
        // A file that cannot be made is reported through the error group;
        // the report then goes on as if written, and its load says why. A
        // file that a failed write cut short is one that could not be made:
        // it goes, with the same message, rather than load as a report.
        const auto errors = XiMake<XiErrorGroupImp>(0);
        XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(options.reportFile, XiError(errors), 0));
        if (output->IsOpen()) {
            const bool written = builder.Root()->WriteTo(output, kXiNoRootHeader, 1);
            if (!output->Close() || !written) {
                (void)std::remove(options.reportFile.c_str());
                XiString message;
                LookupString(message, kXiMsgCannotWriteFile, options.reportFile);
                errors->Report(kErrCannotWriteFile, message);
            }
        }
        errors->ForwardTo(XiErrorSink());
    }
    DeliverReport(options, preview, window);
}
