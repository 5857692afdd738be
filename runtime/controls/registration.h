#pragma once

// Gives the runtime interface the runtime controls it makes itself: its
// forms and its sections.
void RegisterRuntimeControlMakers();

// Registers the runtime control kinds under their type codes.
void RegisterRuntimeControls();
