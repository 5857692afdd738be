#pragma once

// The report writer's process-wide shared objects (the schemas of the
// Query Open record and of the text form) are built on first use; the
// application's shutdown releases them here, after its own objects are
// gone. The next use builds them again.
void XiRwReportModuleShutdown();
