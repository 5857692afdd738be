#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/win_types.h"

// The test answerer: in test mode, what a person would choose in a modal
// piece of the user interface is asked of a function that the test installs.
// Without one, nothing is chosen (a tracked popup answers 0, an open bar
// popup stays open for keys).
namespace plat {

enum class TestQuestionKind {
    kPopupMenu, // TrackPopupMenu: answer a command id ("101") or an item path ("Sort/Up"), "" none
    kMenuBar,   // a bar popup has opened: answer a path from the bar ("File/Open"), "" leaves it open
    kMessage,   // a message dialog: answer the button's number ("1".."3") or its label, "" closes it
    kFile,      // a file or folder dialog: answer the chosen path, "" cancels
    kColor,     // a colour dialog (items: the initial "RRGGBB"): answer "RRGGBB", "" cancels
    kFont,      // a font dialog: answer "face,height,weight,italic,underline", "" cancels; Qt's font
                // dialog (items: the initial "family,points,weight,italic,underline") is answered in
                // the form of its item
    kDate,      // a popup calendar (items: the initial "YYYY-MM-DD"): answer a date, "" cancels
    kDialog,    // a dialog of a template (title: its caption; items: "<id> <text>" of each shown
                // control): answer steps, one a line: "type <id> <text>" types into a control,
                // "press <id>" clicks a shown, enabled button (an automatic box turns over),
                // "escape" and "return" are the keys
    kPrint,     // the print dialog (items: the printers' names, the first the dialog's current one):
                // answer "<printer>" or "<printer>,<copies>", "" cancels
    kInput,     // a one-line text input (title: its label; items: the window title, the initial text):
                // answer the text, "" cancels
};

struct TestQuestion {
    TestQuestionKind kind = TestQuestionKind::kPopupMenu;
    HWND owner = nullptr;
    std::string title;              // the open bar popup's text without '&' ("File"); empty for a popup
    std::vector<std::string> items; // the choosable items as paths, '&' removed ("Open", "Sort/Up")
    // Dialogs: title is a message's text, or a file dialog's
    // title; items a message's button labels, or a
    // file dialog's filter, directory, name and "open", "save" or "folder".
};

using TestAnswerer = std::function<std::string(const TestQuestion&)>;

// Installs the answerer (an empty function removes it).
void SetTestAnswerer(TestAnswerer answerer);
bool HasTestAnswerer();
// The installed answerer's answer; "" without one.
std::string AskTestAnswerer(const TestQuestion& question);

} // namespace plat
