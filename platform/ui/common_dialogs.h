#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/win_types.h"

// Modal common dialogs: a message with up to three buttons (when the host
// gives no message box of its own), and the file and folder choosers. Each asks the test answerer
// first; in test mode without one nothing is chosen. Texts are
// Windows-1252. GUI thread only.
class QColor;
class QFont;
class QPrinter;
class QString;
class QWidget;

namespace plat {

// The number (1..3) of the button pressed among the non-empty labels; 0 when closed.
int MessageDialogRun(HWND owner, const std::string& title, const std::string& text,
                     const std::vector<std::string>& labels);
// The chosen path, "" when cancelled. filter is "description|pattern|...||".
std::string FileDialogRun(HWND owner, const std::string& title, const std::string& filter,
                          const std::string& directory, const std::string& name, bool save);
std::string FolderDialogRun(HWND owner, const std::string& title, const std::string& directory);

// TRUE with *chosen (native order 0x00BBGGRR) when confirmed.
BOOL ColorDialogRun(HWND owner, COLORREF initial, COLORREF* chosen);
// TRUE with *font filled (face, height, weight, italic, underline) when confirmed.
BOOL FontDialogRun(HWND owner, LOGFONT* font);
// TRUE with the chosen date when confirmed; x, y: the screen position.
BOOL DateDialogRun(HWND owner, int x, int y, int* year, int* month, int* day);

// ---- Dialogs of Qt windows (texts are Qt's own) ----

// A message box over the parent: the text, the informative text below it,
// the standard buttons (QMessageBox::StandardButtons bits) and the default
// one. Answers the QMessageBox::StandardButton pressed; closed without a
// choice, its escape button's (Cancel when offered). The answerer is asked
// with kMessage: title the text (the informative text when the text is empty), items the buttons' labels in
// the order of their StandardButton values ("Save", "Cancel", "Discard"); it answers a number or a label.
int QtMessageBoxRun(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                    int buttons, int defaultButton);
// A file chooser over the parent; the chosen path, empty when cancelled.
// filter is Qt's form ("Reports (*.rpt)"). Answerer: kFile with the title
// and items {filter, directory, "", "open" or "save"}.
QString QtFileDialogRun(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter, bool save);
// The print dialog over the parent on the caller's printer, which it sets to
// the chosen printer and copies; true when the user chose to print.
// Answerer: kPrint with the title and items the printers' names (the
// default first); it answers "<printer>" or "<printer>,<copies>", "" cancels.
bool QtPrintDialogRun(QWidget* parent, const QString& title, QPrinter* printer);
// A one-line text input over the parent; true with *text when confirmed.
// Answerer: kInput with title the label and items {window title, initial
// text}; an empty answer cancels.
bool QtInputDialogRun(QWidget* parent, const QString& title, const QString& label, QString* text);

// A colour chooser over the parent, starting at initial; an invalid colour
// when cancelled. Answerer: kColor with items {initial as "RRGGBB"}; it
// answers "RRGGBB", anything else cancels.
QColor QtColorDialogRun(QWidget* parent, const QColor& initial);
// A font chooser over the parent, starting at initial; true with *chosen
// when confirmed, *chosen untouched when cancelled. Answerer: kFont with
// items {initial as "family,points,weight,italic,underline"}; it answers in
// the same form (weight 700 bold, else normal), "" cancels.
[[nodiscard]] bool QtFontDialogRun(QWidget* parent, const QFont& initial, QFont* chosen);

} // namespace plat
