#pragma once

#include <cstdint>

struct XinWindow;

// The consoles a script opened, by number: a console is a text pane window
// of the main frame, known to the script only as a 32-bit number. Numbers
// come from a counter (never 0, never reused, never an address), and every
// use checks the number here first. Process-wide, GUI thread only.
class XiCvConsoleTable {
public:
    // Registers the console's window; its new number (0 when window is null).
    static int32_t Register(XinWindow* window);
    // The window of an open console; null for a number not in the table.
    static XinWindow* Find(int32_t number);
    static bool Contains(int32_t number) { return Find(number) != nullptr; }
    // Takes the number out (its window stays as it is); nothing when absent.
    static void Remove(int32_t number);
    static int32_t GetCount();
    // Destroys every open console's window, even one set to hide on close,
    // in the order they were opened, and empties the table.
    static void CloseAll();
};
