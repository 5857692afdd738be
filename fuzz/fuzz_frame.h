#pragma once

// The main frame that the entries over windows and controls need: made once
// for the process, in the message queue's test mode with the offscreen
// platform (unless the environment names another), as the tests make it.
// An entry that finds a main frame made by another entry of the same
// process (the replay test runs every entry in one) uses that one.
void StartFuzzMainFrame();
