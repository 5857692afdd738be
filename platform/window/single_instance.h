#pragma once

#include <functional>

// One running copy per user and application name. The first copy listens
// under the name; a later copy that finds it there asks it to come forward
// and is told to give up. The request reaches the first copy on the GUI
// thread while its event loop runs. GUI thread only.
namespace plat {

// True when this process now holds name (the listener is set up, replacing
// a stale one left by a copy that died); false when another running copy
// holds it: that copy has been asked to come forward. on_request runs in the
// holder for each such request. A null or empty name always answers true.
bool SingleInstanceClaim(const char* name, std::function<void()> on_request);
// Stops listening (nothing when nothing is held).
void SingleInstanceRelease();

} // namespace plat
