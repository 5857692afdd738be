#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include "core/object.h"
#include "core/string.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_line.h"

// The counted handles that the designer's item models carry in QVariants.
// Each is a type of its own, so that a variant holding an output line never
// converts to a report line and the delegate can tell the rows apart.
class XiRwReportLine : public XiHandle<XiRwReportLineImp> {
public:
    XiRwReportLine() noexcept = default;
    XiRwReportLine(const XiHandle<XiRwReportLineImp>& line) noexcept : XiHandle<XiRwReportLineImp>(line) {}
};

class XiRwOutputLine : public XiHandle<XiRwOutputLineImp> {
public:
    XiRwOutputLine() noexcept = default;
    XiRwOutputLine(const XiHandle<XiRwOutputLineImp>& line) noexcept : XiHandle<XiRwOutputLineImp>(line) {}
};

// A handle is a counted pointer that may be moved in memory, so a QVariant
// keeps one in its own space instead of a block allocated per item.
Q_DECLARE_TYPEINFO(XiRwReportLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(XiRwOutputLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(XiRwReportLine)
Q_DECLARE_METATYPE(XiRwOutputLine)

// Registers both meta types under their names; later calls do nothing.
void XiRwRegisterDesignerTypes();

// The item role under which the designer's models keep their display mode
// (1: Query Open lines painted in their compact one-row form, 0: full form).
constexpr int kRwDisplayModeRole = Qt::UserRole + 1;

// The line a model item's edit data holds; false (out empty) when the data
// is no report line.
bool XiRwLineOfData(const QVariant& data, XiHandle<XiRwReportLineImp>& out);

// The report's directory and file name joined by "/".
XiString ReportPathText(const XiRwReportImp& report);

// Text of the report's 8-bit (Windows-1252) strings at the Qt edge.
QString XiRwToQt(const XiString& text);
XiString XiRwFromQt(const QString& text);

// A line's property as the designer shows it: its text (empty where the
// property is unset) and its flag (false where unset).
QString XiRwPropertyText(const XiRwReportLineImp& line, int32_t id);
bool XiRwPropertyFlag(const XiRwReportLineImp& line, int32_t id);
// Sets a line's text property from the designer's text.
void XiRwSetPropertyText(XiRwReportLineImp& line, int32_t id, const QString& text);
