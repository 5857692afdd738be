#pragma once

// How the pools' chunk memory comes by its pages, for tests that must take
// one road whatever the machine's huge pages cost.

// Regions reserved from now on are backed by plain pages only.
void XiPoolPagesUsePlainOnly() noexcept;
// Whether the thread that makes plain pages present ahead of the cut runs.
bool XiPoolPagesPopulatorRuns() noexcept;
