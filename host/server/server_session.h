#pragma once

// Makes the executable's server session the real one: a socket thread that
// connects to the application server, opens the application, says hello,
// updates the program and keeps the project; the server's own messages
// reach the application through the main frame's events 38 and 39. Called
// once by the program before its start.
void InstallServerClient();
