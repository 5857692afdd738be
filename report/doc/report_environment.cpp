/*
 * Answers a report's parent context, default database and search path from the running
 * application. Each function empties its output before filling it, so a missing application,
 * context or project leaves an empty answer. The database is looked up through the context
 * function, so both follow the same fallback.
 */
#include "report/doc/report_environment.h"

#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"

void GetReportParentContext(XiHandle<XiCvContextImp>& out, bool own) {
    out.Reset();
    const XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    if (own)
        application->GetOwnContext(out);
    // Also reached with own true when the application has no context for reports.
    if (out.IsEmpty())
        out = application->GetRootContext();
}

void GetReportDefaultDatabase(XiHandle<XiDbDatabaseImp>& out, bool own) {
    XiHandle<XiCvContextImp> context;
    GetReportParentContext(context, own);
    out.Reset();
    if (context.IsSet())
        context->GetDefaultDatabase(out);
}

void GetReportSearchPath(XiString& out, bool own) {
    out = XiString();
    const XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    // The application keeps one project of its own, the main project, which
    // is also what an empty qualified name finds.
    XiHandle<XiResProjectImp> project;
    if (own)
        project = application->Projects().GetMainProject();
    else
        application->FindProjectOf(project, XiString());
    if (project.IsSet())
        out = project->GetSearchPath();
}
