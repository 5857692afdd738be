/*
 * Moves report lines and text between the report's classes and Qt: lines travel in QVariants as
 * registered handle types, and text is recoded by way of UTF-8 in both directions. The property
 * helpers build on these text conversions.
 */
#include "report/designer/designer_types.h"

#include "platform/os/text_1252.h"
#include "report/output/report_print.h"

void XiRwRegisterDesignerTypes() {
    // The static's initializer runs once, so the converter is not registered twice, which Qt would
    // refuse with a warning.
    static const bool registered = [] {
        qRegisterMetaType<XiRwReportLine>("XiRwReportLine");
        qRegisterMetaType<XiRwOutputLine>("XiRwOutputLine");
        // The print consumer reads the preview's rows as plain output-line
        // handles, a type of the layer below.
        QMetaType::registerConverter<XiRwOutputLine, XiHandle<XiRwOutputLineImp>>();
        return true;
    }();
    (void)registered;
}

bool XiRwLineOfData(const QVariant& data, XiHandle<XiRwReportLineImp>& out) {
    out.Reset();
    // Compares the exact type, since value() alone would also try conversions.
    if (data.metaType() != QMetaType::fromType<XiRwReportLine>())
        return false;
    out = data.value<XiRwReportLine>();
    // A variant of the right type may still hold an empty handle.
    return out.IsSet();
}

// An empty directory still gets the slash: "a.rpt" becomes "/a.rpt".
XiString ReportPathText(const XiRwReportImp& report) {
    XiString path = report.directory;
    path.Append(XiString("/"));
    path.Append(report.fileName);
    return path;
}

QString XiRwToQt(const XiString& text) {
    return QString::fromStdString(plat::Utf8From1252(text.c_str()));
}

XiString XiRwFromQt(const QString& text) {
    // Passing c_str() ends the text at its first null character.
    return XiString(plat::Cp1252FromUtf8(text.toStdString()).c_str());
}

QString XiRwPropertyText(const XiRwReportLineImp& line, int32_t id) {
    XiValue value;
    line.GetProperty(value, id);
    return value.IsSet() ? XiRwToQt(value.AsString()) : QString();
}

bool XiRwPropertyFlag(const XiRwReportLineImp& line, int32_t id) {
    XiValue value;
    line.GetProperty(value, id);
    return value.IsSet() && value.AsBoolean();
}

void XiRwSetPropertyText(XiRwReportLineImp& line, int32_t id, const QString& text) {
    line.SetProperty(id, XiValue(XiRwFromQt(text)));
}
