#pragma once

// Gives the runtime interface the runtime controls it makes itself: its
// forms and its sections.
void RegisterRuntimeControlMakers();
