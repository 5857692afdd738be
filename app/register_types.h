#pragma once

struct XinSystemSetup;

// Makes every kind of object a project can define known to its factory,
// each family through its own registration function, in a fixed order;
// the engines 0, 7, 9, 1, 2, 6; then the runtime's own services. Without a
// setup record it stops there; with one it makes the concrete application
// (the process-wide runtime application, deleted by whoever ends the run)
// and runs its start, which fills the record. The families are registered
// once per process, whatever the number of calls.
void RegisterRuntimeTypes(XinSystemSetup* setup);

// The registrations alone, without the application (tests, probes).
void RegisterRuntimeFamilies();

class DemoApplication;
// The concrete application that RegisterRuntimeTypes makes; null: the
// shipped application (DemoApplication).
void SetRuntimeApplicationMaker(DemoApplication* (*maker)());
