/*
 * Saves a report as text and reads it back, both led by one schema that is built on first use and
 * kept until it is released. The schema ties each keyword id to its name and value kind. WriteText
 * builds the whole node tree in memory and only then writes the file. ReadTextFile chains a file
 * stream, a parser and a reader, and passes each node under Report to ReadTextProperty, which sets
 * a report member or leaves the node to the line group. Errors gather in groups during the work
 * and decide the result at the end.
 */
#include "report/doc/report_text.h"

#include <cstdlib>
#include <string>

#include "core/defs/keyword.h"
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/defs/text_writer.h"
#include "core/error.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/file_share.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/detail_line.h"
#include "report/doc/report.h"
#include "runtime/app/error_receivers.h"
#include "script/model/variable_context.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

namespace {

// Narrows the columns of each detail line to the report's width, as a
// binary read does once its line is read: a report read from its text then
// holds what its save writes and a read of that save gives back.
void FitDetailColumns(const XiRwReportLineGroupImp& lines) {
    // The kind alone does not prove the class, so the type is checked as well before the cast.
    for (int16_t i = 0; i < lines.GetLineCount(); ++i) {
        XiRwReportLineImp* line = lines.LineAt(i);
        if (line->GetKind() == kRwLineDetail && line->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
            static_cast<XiRwReportDetailImp*>(line)->FitColumns();
    }
}

constexpr int32_t kMsgNoReportStrings = 3248;
constexpr int32_t kMsgCannotReadText = 3249;
constexpr int32_t kErrNoStrings = 103;
constexpr int32_t kErrDialog = 106;

// Answers a reference to the one kept handle, so that building and releasing the schema act on the
// same object.
XiHandle<XiResCompositePropertyImp>& KeptSchema() {
    static XiHandle<XiResCompositePropertyImp> schema;
    return schema;
}

using Composite = XiHandle<XiResCompositePropertyImp>;

struct Flags {
    bool repeatable = false;
    bool naming = false;
    bool required = false;
};

// The first two flags are set either way, while the required mark is only ever switched on;
// without the flag the property keeps the state it was constructed with.
void Mark(XiResBasePropertyImp& property, Flags flags) {
    property.SetRepeatable(flags.repeatable);
    property.SetDisplayValue(flags.naming);
    if (flags.required)
        property.SetRequired(true);
}

// The helpers here take the id first and the name second, but the property constructors take them
// the other way round. Both are plain integers, so a swapped pair still compiles. The id is what
// the reader switches on; the name is the number of a string. The line kinds directly under Report
// pass 1 as sameOrdinal, everything else 0.
void AddSimple(const Composite& parent, int32_t id, int32_t name, XiResPropertyKind kind, Flags flags = {},
               uint8_t sameOrdinal = 0) {
    auto property = XiMake<XiResPropertyImp>(name, id, kind);
    Mark(*property, flags);
    parent->AddProperty(XiResProperty(property), sameOrdinal);
}

// Each pair is the value's id followed by the number of its name, for example kRwKwAlignRight with
// 881.
void AddKeywords(const Composite& parent, int32_t id, int32_t name,
                 std::initializer_list<std::pair<int32_t, int32_t>> values) {
    auto property = XiMake<XiResKeywordPropertyImp>(name, id);
    for (const auto& [valueId, valueName] : values)
        property->AddKeyword(XiResKeyword(XiMake<XiResKeywordImp>(valueName, valueId)));
    parent->AddProperty(XiResProperty(property), 0);
}

// The composite is put into its parent while still empty; callers fill it afterwards through the
// handle answered here.
Composite AddComposite(const Composite& parent, int32_t id, int32_t name, Flags flags = {},
                       uint8_t sameOrdinal = 0) {
    auto composite = XiMake<XiResCompositePropertyImp>(name, id);
    Mark(*composite, flags);
    parent->AddProperty(XiResProperty(composite), sameOrdinal);
    return composite;
}

// Lines have a face keyword besides the family name, columns do not, hence withFace is false for
// columns.
void AddFont(const Composite& parent, bool withFace) {
    const Composite font = AddComposite(parent, kRwKwFont, 867);
    AddSimple(font, kRwKwFontFamily, 908, kXiKindString);
    if (withFace)
        AddKeywords(font, kRwKwFontFace, 891,
                    {{kRwKwFaceNone, 868},
                     {kRwKwFaceDefault, 869},
                     {kRwKwFaceCourier, 870},
                     {kRwKwFaceTimes, 871},
                     {kRwKwFaceHelvetica, 872},
                     {kRwKwFaceVerdana, 903}});
    AddSimple(font, kRwKwFontBold, 873, kXiKindBoolean);
    AddSimple(font, kRwKwFontItalic, 874, kXiKindBoolean);
    AddSimple(font, kRwKwFontUnderline, 875, kXiKindBoolean);
    AddSimple(font, kRwKwFontSize, 876, kXiKindInteger);
}

void AddBrush(const Composite& parent) {
    const Composite brush = AddComposite(parent, kRwKwBrush, 910);
    AddSimple(brush, kRwKwBrushColor, 911, kXiKindString);
    AddSimple(brush, kRwKwBrushStyle, 912, kXiKindInteger);
}

// Shared by detail lines, page headers and page footers, so a change here alters the text form of
// all three.
void AddColumn(const Composite& parent) {
    const Composite column = AddComposite(parent, kRwKwColumn, 877, {.repeatable = true, .required = true});
    AddSimple(column, kRwKwColumnTemplate, 521, kXiKindString, {.naming = true, .required = true});
    AddSimple(column, kRwKwColumnWidth, 879, kXiKindInteger, {.required = true});
    AddSimple(column, kRwKwTextColor, 907, kXiKindString);
    AddKeywords(
        column, kRwKwColumnAlignment, 880,
        {{kRwKwAlignRight, 881}, {kRwKwAlignLeft, 882}, {kRwKwAlignCentre, 883}, {kRwKwAlignWrapped, 884}});
    AddFont(column, false);
}

// The ids written as numbers must agree with those the line group and its lines use when they read
// and write, since the schema is the only link between a name in the text and its id.
void AddLineNodes(const Composite& report) {
    const Flags repeat{.repeatable = true};
    AddSimple(report, 5008, 886, kXiKindNone, repeat, 1);
    AddSimple(report, 5009, 887, kXiKindNone, repeat, 1);
    AddSimple(report, 5010, 888, kXiKindNone, repeat, 1);
    AddSimple(report, 5011, 892, kXiKindString, repeat, 1);

    // Properties 5020 and 5017 have the same ids and names in a section as in a query.
    const Composite section = AddComposite(report, 5045, 893, repeat, 1);
    AddSimple(section, 5020, 863, kXiKindString);
    AddSimple(section, 5017, 860, kXiKindString);
    AddSimple(section, 5055, 902, kXiKindBoolean);

    const Composite query = AddComposite(report, 5012, 856, repeat, 1);
    AddSimple(query, 5014, 857, kXiKindString, {.required = true});
    AddSimple(query, 5015, 858, kXiKindString);
    AddSimple(query, 5016, 859, kXiKindString, {.naming = true});
    // The string properties are added in two runs because the boolean 5019 stands between them;
    // the resulting order is 5017, 5018, 5019, 5020 and so on.
    const std::pair<int32_t, int32_t> texts[] = {{5017, 860}, {5018, 861}};
    for (const auto& [id, name] : texts)
        AddSimple(query, id, name, kXiKindString);
    AddSimple(query, 5019, 862, kXiKindBoolean);
    const std::pair<int32_t, int32_t> more[] = {{5020, 863}, {5021, 864}, {5022, 865}, {5023, 866},
                                                {5046, 894}, {5053, 900}, {5054, 901}, {5058, 904}};
    for (const auto& [id, name] : more)
        AddSimple(query, id, name, kXiKindString);
    AddKeywords(query, 5047, 895, {{5048, 896}, {5049, 897}, {5050, 898}, {5052, 900}});

    const Composite detail = AddComposite(report, kRwKwDetail, 885, repeat, 1);
    AddFont(detail, true);
    AddSimple(detail, kRwKwTextColor, 907, kXiKindString);
    AddColumn(detail);
    AddSimple(detail, kRwKwPreviewName, 905, kXiKindString);
    AddSimple(detail, kRwKwPreviewFooter, 906, kXiKindBoolean);
    AddBrush(detail);
    // Page header and page footer have one and the same shape: that of a detail line without the
    // two preview properties.
    for (const auto& [id, name] : {std::pair{kRwKwPageHeader, 889}, std::pair{kRwKwPageFooter, 890}}) {
        const Composite edge = AddComposite(report, id, name, repeat, 1);
        AddFont(edge, true);
        AddColumn(edge);
        AddSimple(edge, kRwKwTextColor, 907, kXiKindString);
        AddBrush(edge);
    }
}

// Matches the fromLatin1 calls of the reader: an e with acute accent is written as the single byte
// E9 hex and read back as the same letter.
std::string Latin1(const QString& text) {
    return std::string(text.toLatin1().constData());
}

void ShowErrors(const XiHandle<XiErrorGroupImp>& errors) {
    const XiError dialog(XiMake<XiCvErrorDialogImp>());
    errors->ForwardTo(dialog);
}

} // namespace

// Once built, the schema is handed out again without another look at the string resource, until
// XiRwReleaseReportTextSchema drops it. When the names cannot be found, out is left empty, which
// callers must check.
void XiRwGetReportTextSchema(XiHandle<XiResCompositePropertyImp>& out) {
    XiHandle<XiResCompositePropertyImp>& kept = KeptSchema();
    if (kept.IsSet()) {
        out = kept;
        return;
    }
    // An outer composite with id -1 has the Report node as its one property. The writer's builder
    // and the reader both start at this outer level, so Report itself is opened and checked like
    // any other node.
    kept = XiMake<XiResCompositePropertyImp>(XiString(""), -1);
    auto report = XiMake<XiResCompositePropertyImp>(850, kRwKwReport);
    // Searching backwards from position 0 can match only at the very start. A name that begins
    // with String is taken as a sign that the names were not found.
    if (std::string(report->GetName().c_str()).rfind("String", 0) == 0) {
        // The names come from the project's ReportStrings resource.
        // Said where errors go; a run with no receiver (the report editors
        // under test) still gets no schema.
        if (XiErrorSink().IsSet()) {
            XiString text;
            LookupString(text, kMsgNoReportStrings);
            XiErrorSink()->Report(kErrNoStrings, text);
        }
        // The outer composite already exists at this point. If it were kept, the test at the top
        // would hand out a schema without a Report node on the next call; dropping it makes that
        // call try again.
        kept.Reset();
        out.Reset();
        return;
    }
    kept->AddProperty(XiResProperty(report), 0);
    AddSimple(report, kRwKwVersion, 851, kXiKindString, {.required = true});
    AddSimple(report, kRwKwUserText1, 852, kXiKindString);
    AddSimple(report, kRwKwUserText2, 853, kXiKindString);
    AddSimple(report, kRwKwWidth, 854, kXiKindInteger);
    AddSimple(report, kRwKwFontFamily, 908, kXiKindString);
    AddSimple(report, kRwKwFontSize, 876, kXiKindInteger);
    AddSimple(report, kRwKwExpandLevel, 909, kXiKindString);
    AddSimple(report, kRwKwStackedDetails, 855, kXiKindBoolean);
    AddSimple(report, kRwKwExportChars, 899, kXiKindInteger);
    AddSimple(report, kRwKwTopMargin, 913, kXiKindDouble);
    AddSimple(report, kRwKwBottomMargin, 914, kXiKindDouble);
    AddSimple(report, kRwKwLeftMargin, 916, kXiKindDouble);
    AddSimple(report, kRwKwRightMargin, 915, kXiKindDouble);
    AddSimple(report, kRwKwOrientation, 917, kXiKindInteger);
    // This name is given literally and not as a string number, so it does not depend on the
    // resource.
    auto allowEdit = XiMake<XiResPropertyImp>(XiString("AllowEdit"), kRwKwAllowEdit, kXiKindBoolean);
    report->AddProperty(XiResProperty(allowEdit), 0);
    AddLineNodes(report);
    out = kept;
}

void XiRwReleaseReportTextSchema() {
    KeptSchema().Reset();
}

// Once a step has failed, good stays false and the remaining nodes are skipped. The file is not
// touched until the tree is complete, so a line that cannot be written leaves an existing file as
// it was.
bool XiRwReportImp::WriteText(const XiString& name) const {
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    if (schema.IsEmpty())
        return false;
    XiResNodeBuilder builder(schema);
    bool good = XiRwOpenNode(builder, kRwKwReport, kXiKindComposite) &&
                XiRwPutString(builder, kRwKwVersion, XiString("200"));
    // An empty user text gets no node at all, unlike the settings below, which are written
    // whatever their value.
    if (good && !userText1.IsEmpty())
        good = XiRwPutString(builder, kRwKwUserText1, userText1);
    if (good && !userText2.IsEmpty())
        good = XiRwPutString(builder, kRwKwUserText2, userText2);
    // Integers go out as 16-bit values, so every number passed here has to lie between -32768 and
    // 32767.
    const auto integer = [&](int32_t id, int32_t value) {
        return XiRwPutValue(builder, id, kXiKindInteger, XiValue(static_cast<int16_t>(value)));
    };
    const auto real = [&](int32_t id, double value) {
        return XiRwPutValue(builder, id, kXiKindDouble, XiValue(value));
    };
    const auto boolean = [&](int32_t id, bool value) {
        return XiRwPutValue(builder, id, kXiKindBoolean, XiValue(value));
    };
    good = good && XiRwPutString(builder, kRwKwFontFamily, XiString(Latin1(defaultFontFamily).c_str())) &&
           integer(kRwKwFontSize, defaultFontSize) &&
           XiRwPutString(builder, kRwKwExpandLevel, XiString(Latin1(defaultExpandLevel).c_str())) &&
           integer(kRwKwWidth, width_) && boolean(kRwKwStackedDetails, stackedDetails != 0) &&
           integer(kRwKwExportChars, exportCharsPerInch) && real(kRwKwTopMargin, topMargin) &&
           real(kRwKwBottomMargin, bottomMargin) && real(kRwKwLeftMargin, leftMargin) &&
           real(kRwKwRightMargin, rightMargin) && integer(kRwKwOrientation, orientation) &&
           boolean(kRwKwAllowEdit, allowPreviewEdit != 0);
    // The lines are written inside the Report node, so they must come before it is closed.
    good = good && lineGroup->WriteText(builder) && builder.EndComposite(kRwKwReport);
    if (!good)
        return false;
    // Collects what goes wrong during output. It is declared outside the block so that it can be
    // asked after the output has been closed and released.
    const auto errors = XiMake<XiErrorGroupImp>(0);
    {
        XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(name, XiError(errors), 0));
        good = output->IsOpen() && builder.Root()->WriteTo(output, kXiNoRootHeader, 1);
        // Close stands on the left so that it runs even when writing has failed; with good first,
        // a failure would skip it.
        good = output->Close() && good;
    }
    // An error that was only reported, with no call answering false, still makes the save fail.
    return good && errors->GetErrorCount() == 0;
}

// Sets one member from the reader's current node; false ends the whole read. A node missing from
// the text leaves its member as it was, since no defaults are set here.
bool XiRwReportImp::ReadTextProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kRwKwVersion: {
        const XiString text = reader.GetString();
        // The text 200 is accepted and 201 refused. Text that does not start with a number gives
        // 0, which also passes.
        version = static_cast<int16_t>(std::atoi(text.c_str()));
        if (version > 200) {
            XiString message;
            LookupString(message, kXiMsgReportVersionTooNew);
            XiRwWarning(message);
            return false;
        }
        return true;
    }
    case kRwKwUserText1:
        userText1 = reader.GetString();
        return true;
    case kRwKwUserText2:
        userText2 = reader.GetString();
        return true;
    case kRwKwFontFamily: {
        // Only the exact name Helvetica is replaced. The report keeps the replacement, so its next
        // save writes Arial.
        const QString family = QString::fromLatin1(reader.GetString().c_str());
        // Helvetica is not installed where reports run; Arial has its metrics.
        defaultFontFamily = family == QLatin1String("Helvetica") ? QStringLiteral("Arial") : family;
        return true;
    }
    case kRwKwFontSize:
        defaultFontSize = static_cast<int16_t>(reader.GetInteger());
        return true;
    case kRwKwExpandLevel:
        defaultExpandLevel = QString::fromLatin1(reader.GetString().c_str());
        return true;
    case kRwKwWidth:
        width_ = static_cast<int16_t>(reader.GetInteger());
        return true;
    case kRwKwStackedDetails:
        stackedDetails = reader.GetBoolean() ? 1 : 0;
        return true;
    case kRwKwExportChars:
        exportCharsPerInch = reader.GetInteger();
        return true;
    case kRwKwTopMargin:
        topMargin = reader.GetDouble();
        return true;
    case kRwKwBottomMargin:
        bottomMargin = reader.GetDouble();
        return true;
    case kRwKwLeftMargin:
        leftMargin = reader.GetDouble();
        return true;
    case kRwKwRightMargin:
        rightMargin = reader.GetDouble();
        return true;
    case kRwKwOrientation:
        orientation = reader.GetInteger();
        return true;
    case kRwKwAllowEdit:
        allowPreviewEdit = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        // A keyword that is no setting of the report belongs to one of its lines, and the group
        // reads that node.
        return lineGroup->ReadTextLine(reader);
    }
}

// Reads the whole file into this report. On success the lines' columns have been fitted; on a
// failure after the schema check the report is cleared and the errors are shown.
bool XiRwReportImp::ReadTextFile(const XiString& name) {
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    if (schema.IsEmpty()) {
        XiString message;
        LookupString(message, kMsgCannotReadText, name);
        XiCvErrorDialogImp dialog;
        (void)dialog.Report(kErrDialog, message);
        return false;
    }
    // Trouble with the file and trouble with its content are gathered apart, so that the failure
    // path can choose which to show.
    const auto streamErrors = XiMake<XiErrorGroupImp>(0);
    const auto readErrors = XiMake<XiErrorGroupImp>(0);
    auto stream =
        XiMake<XiResFileStreamImp>(name, XiString(), XiError(streamErrors), XiHandleBase(), XiString());
    auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(readErrors), 0);
    XiResource reader =
        XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema), XiMake<XiResVariableContextImp>(),
                              XiError(readErrors), nullptr, 0, 1, 1);
    // Clearing keeps a half-read report from being used. Only one group is shown, and file errors
    // win, because content errors may merely follow from a file that could not be read.
    const auto failed = [&]() {
        Clear();
        ShowErrors(streamErrors->GetErrorCount() > 0 ? streamErrors : readErrors);
        return false;
    };
    // Asked before the first node is read, so that a file that could not be opened is reported as
    // such.
    if (streamErrors->GetErrorCount() > 0 || readErrors->GetErrorCount() > 0)
        return failed();
    if (reader->NextInOrder() && reader->ExpectComposite()) {
        if (reader->GetKeywordId() != kRwKwReport) {
            reader->ReportUnknownProperty();
            return failed();
        }
        // Set only once the text has proved to hold a Report node, and before its properties and
        // lines are read.
        SetTextForm(1);
        while (reader->NextInOrder())
            if (!ReadTextProperty(*reader))
                return failed();
    }
    // Errors recorded while the reader moved from node to node do not show in the answers of
    // ReadTextProperty, so both groups are asked again after the loop.
    if (streamErrors->GetErrorCount() > 0 || readErrors->GetErrorCount() > 0)
        return failed();
    // Has to wait for the end of the loop, when the report's width and all detail lines have been
    // read.
    FitDetailColumns(*lineGroup);
    return true;
}
