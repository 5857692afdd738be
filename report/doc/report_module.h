#pragma once

// The report writer's process-wide shared objects (the schemas of the
// Query Open record and of the text form) are built on first use; the
// application's shutdown releases them here, after its own objects are
// gone. The next use builds them again.
//
// In order: the layers above clear the help file path, the Query Open
// schema goes, the layers above release the editor's shared menu and field
// commands, the text schema goes.
void XiRwReportModuleShutdown();

// The steps of the shutdown that belong to the layers above the document;
// a null step is skipped.
struct XiRwModuleShutdownSteps {
    void (*clearHelpFile)() = nullptr;
    void (*releaseEditor)() = nullptr;
};
void XiRwSetModuleShutdownSteps(const XiRwModuleShutdownSteps& steps);
