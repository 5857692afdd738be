/*
 * Puts questions to the user through modal Qt dialogs, both for callers that work with window
 * handles and Windows-1252 text and for Qt windows that use QString. The functions offer the
 * question to Answered before they open a dialog; when it returns true, the answer string is
 * parsed instead, so the two paths must yield the same kind of result. Q and FromQ convert text
 * between the two encodings. Results go back as return values and out parameters, and nothing is
 * kept between calls.
 */
#include "platform/ui/common_dialogs.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QVBoxLayout>

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(Utf8From1252(text));
}

std::string FromQ(const QString& text) {
    return Cp1252FromUtf8(text.toStdString());
}

// Returns true when the caller must use *answer and open no dialog. That holds in test mode even
// without an answerer, so an unattended run does not stop at a modal box. Callers therefore need a
// meaning for an answer that fits nothing, usually a cancel.
bool Answered(TestQuestionKind kind, HWND owner, const std::string& title,
              const std::vector<std::string>& items, std::string* answer) {
    if (!HasTestAnswerer() && !IsTestMode())
        return false;
    TestQuestion question;
    question.kind = kind;
    question.owner = owner;
    question.title = title;
    question.items = items;
    *answer = AskTestAnswerer(question);
    return true;
}

// "desc|pattern|desc|pattern||" as Qt name filters.
QString QtFilters(const std::string& filter) {
    // Takes the parts in pairs and turns the patterns' semicolons into the spaces Qt expects:
    // "Reports|*.rpt;*.txt|All|*.*||" becomes "Reports (*.rpt *.txt);;All (*.*)". An empty filter
    // splits into one empty part, so the loop does not run and the result is empty.
    QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    }
    return out.join(";;");
}

} // namespace

int MessageDialogRun(HWND owner, const std::string& title, const std::string& text,
                     const std::vector<std::string>& labels) {
    std::string answer;
    if (Answered(TestQuestionKind::kMessage, owner, text, labels, &answer)) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (answer == std::to_string(i + 1) || (!labels[i].empty() && answer == labels[i]))
                return static_cast<int>(i) + 1;
        return 0;
    }
    // A message may come before the program's first window (a fault of the
    // command line), when Qt has no application object yet.
    detail::EnsureApplication();
    QMessageBox box;
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    std::vector<QAbstractButton*> buttons;
    // Blank labels keep their slot as a null pointer, so positions still match: with "Yes", "" and
    // "No", pressing No gives 3, not 2.
    for (const std::string& label : labels)
        buttons.push_back(label.empty() ? nullptr : box.addButton(Q(label), QMessageBox::AcceptRole));
    QAbstractButton* first = buttons.empty() ? nullptr : buttons[0];
    if (!first)
        first = box.addButton(QMessageBox::Ok);
    // Closed by the window manager (or Escape) the box answers its first
    // button; without an escape button Qt would refuse the close.
    box.setEscapeButton(first);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] && box.clickedButton() == buttons[i])
            return static_cast<int>(i) + 1;
    // Reached when the click was on no labelled button. If there is no first label, the Ok added
    // above was standing in for it, so the answer is 1.
    return labels.empty() || !buttons[0] ? 1 : 0;
}

std::string FileDialogRun(HWND owner, const std::string& title, const std::string& filter,
                          const std::string& directory, const std::string& name, bool save) {
    std::string answer;
    if (Answered(TestQuestionKind::kFile, owner, title, {filter, directory, name, save ? "save" : "open"},
                 &answer))
        return answer;
    // An empty directory must not leave a leading slash, which would point at the root; the name
    // then stands alone.
    const QString start = Q(directory.empty() ? name : directory + "/" + name);
    const QString chosen = save ? QFileDialog::getSaveFileName(nullptr, Q(title), start, QtFilters(filter))
                                : QFileDialog::getOpenFileName(nullptr, Q(title), start, QtFilters(filter));
    return FromQ(chosen);
}

std::string FolderDialogRun(HWND owner, const std::string& title, const std::string& directory) {
    std::string answer;
    // Uses the same four slots as a file question, with the mode last, so an answerer can tell
    // "open", "save" and "folder" apart by items[3].
    if (Answered(TestQuestionKind::kFile, owner, title, {"", directory, "", "folder"}, &answer))
        return answer;
    return FromQ(QFileDialog::getExistingDirectory(nullptr, Q(title), Q(directory)));
}

BOOL ColorDialogRun(HWND owner, COLORREF initial, COLORREF* chosen) {
    // Six hex digits and the terminator fit. COLORREF holds red in its low byte: 0x00FF8040 is red
    // 40, green 80, blue FF and is offered as "4080FF".
    char start[8];
    std::snprintf(start, sizeof start, "%02X%02X%02X", initial & 0xFF, (initial >> 8) & 0xFF,
                  (initial >> 16) & 0xFF);
    std::string answer;
    unsigned r = 0, g = 0, b = 0;
    if (Answered(TestQuestionKind::kColor, owner, "", {start}, &answer)) {
        // The length test is needed as %2x also takes a single digit: "12345" would scan as 12, 34
        // and 5.
        if (answer.size() != 6 || std::sscanf(answer.c_str(), "%2x%2x%2x", &r, &g, &b) != 3)
            return FALSE;
    } else {
        const QColor c =
            QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
        if (!c.isValid())
            return FALSE;
        r = c.red(), g = c.green(), b = c.blue();
    }
    *chosen = RGB(r, g, b);
    return TRUE;
}

BOOL FontDialogRun(HWND owner, LOGFONT* font) {
    std::string answer;
    if (Answered(TestQuestionKind::kFont, owner, "", {}, &answer)) {
        char face[LF_FACESIZE] = {};
        int height = 0, weight = 0, italic = 0, underline = 0;
        // All five fields must scan before *font is touched, as in "Arial,-12,700,0,1". The width
        // 31 leaves room for the terminator in face; an empty answer scans nothing and so cancels.
        if (std::sscanf(answer.c_str(), "%31[^,],%d,%d,%d,%d", face, &height, &weight, &italic, &underline) !=
            5)
            return FALSE;
        std::memcpy(font->lfFaceName, face, sizeof face);
        font->lfHeight = height;
        font->lfWeight = weight;
        font->lfItalic = static_cast<BYTE>(italic);
        font->lfUnderline = static_cast<BYTE>(underline);
        return TRUE;
    }
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok);
    if (!ok)
        return FALSE;
    std::snprintf(font->lfFaceName, LF_FACESIZE, "%s", FromQ(f.family()).c_str());
    font->lfHeight = -f.pixelSize() > 0 ? -f.pixelSize() : -(f.pointSize() * 96 / 72);
    font->lfWeight = f.bold() ? 700 : 400;
    font->lfItalic = f.italic() ? 1 : 0;
    font->lfUnderline = f.underline() ? 1 : 0;
    return TRUE;
}

BOOL DateDialogRun(HWND owner, int x, int y, int* year, int* month, int* day) {
    char start[16];
    std::snprintf(start, sizeof start, "%04d-%02d-%02d", *year, *month, *day);
    std::string answer;
    if (Answered(TestQuestionKind::kDate, owner, "", {start}, &answer))
        return !answer.empty() && std::sscanf(answer.c_str(), "%d-%d-%d", year, month, day) == 3 ? TRUE
                                                                                                 : FALSE;
    // A popup closes when the user clicks outside it, which ends exec without Accepted and leaves
    // the caller's date as it was. It lives on the stack and owns the calendar and the layout as
    // children.
    QDialog popup(nullptr, Qt::Popup);
    auto* calendar = new QCalendarWidget(&popup);
    (new QVBoxLayout(&popup))->addWidget(calendar);
    calendar->setSelectedDate(QDate(*year, *month, *day));
    // activated comes with a double click or Return; a single click only moves the selection and
    // keeps the popup open.
    QObject::connect(calendar, &QCalendarWidget::activated, &popup, &QDialog::accept);
    popup.move(x, y);
    // The days take the keys at once: arrows move the day, Return picks it.
    calendar->setFocus();
    if (popup.exec() != QDialog::Accepted)
        return FALSE;
    const QDate d = calendar->selectedDate();
    *year = d.year(), *month = d.month(), *day = d.day();
    return TRUE;
}

// ---- Dialogs of Qt windows ----

int QtMessageBoxRun(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                    int buttons, int defaultButton) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::StandardButtons(buttons));
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    std::vector<std::string> labels;
    std::vector<int> codes;
    // The buttons in the order the box shows them, by their English labels.
    for (int bit = 1; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (!(buttons & bit))
            continue;
        QAbstractButton* button = box.button(QMessageBox::StandardButton(bit));
        if (!button)
            continue;
        // The mnemonic mark goes, so "&Save" is offered and matched as "Save". labels and codes
        // grow together and share their index.
        labels.push_back(button->text().remove('&').toStdString());
        codes.push_back(bit);
    }
    // Cancel when offered, else the button with the highest value: Yes and No without Cancel give
    // No. With no buttons at all it is NoButton.
    const int escape = (buttons & QMessageBox::Cancel)
                           ? int(QMessageBox::Cancel)
                           : (codes.empty() ? int(QMessageBox::NoButton) : codes.back());
    std::string answer;
    // A box whose question stands in its informative text alone is asked by that text.
    if (Answered(TestQuestionKind::kMessage, nullptr, FromQ(text.isEmpty() ? informative : text), labels,
                 &answer)) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (answer == std::to_string(i + 1) || answer == labels[i])
                return codes[i];
        return escape;
    }
    const int pressed = box.exec();
    return pressed == QMessageBox::NoButton ? escape : pressed;
}

QString QtFileDialogRun(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter, bool save) {
    std::string answer;
    // The filter is already in Qt's form and does not pass through QtFilters. The blank third item
    // keeps "save" or "open" in the place FileDialogRun uses.
    if (Answered(TestQuestionKind::kFile, nullptr, FromQ(title),
                 {FromQ(filter), FromQ(directory), "", save ? "save" : "open"}, &answer))
        return Q(answer);
    return save ? QFileDialog::getSaveFileName(parent, title, directory, filter)
                : QFileDialog::getOpenFileName(parent, title, directory, filter);
}

QColor QtColorDialogRun(QWidget* parent, const QColor& initial) {
    const QColor start = initial.isValid() ? initial : QColor(Qt::black);
    std::string answer;
    const std::string hex = start.name().mid(1).toUpper().toStdString();
    if (Answered(TestQuestionKind::kColor, nullptr, "", {hex}, &answer)) {
        unsigned r = 0, g = 0, b = 0;
        char rest = 0;
        // The %c catches what the three numbers leave over: "1 2 3 " has six characters but
        // converts a fourth field and is refused.
        if (answer.size() != 6 || std::sscanf(answer.c_str(), "%2x%2x%2x%c", &r, &g, &b, &rest) != 3)
            return QColor();
        return QColor(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
    }
    return QColorDialog::getColor(start, parent);
}

bool QtFontDialogRun(QWidget* parent, const QFont& initial, QFont* chosen) {
    std::string answer;
    const QString start = QStringLiteral("%1,%2,%3,%4,%5")
                              .arg(initial.family())
                              .arg(initial.pointSize())
                              .arg(initial.bold() ? 700 : 400)
                              .arg(initial.italic() ? 1 : 0)
                              .arg(initial.underline() ? 1 : 0);
    if (Answered(TestQuestionKind::kFont, nullptr, "", {FromQ(start)}, &answer)) {
        const QStringList parts = Q(answer).split(',');
        // An empty answer splits into one part and cancels here; a family name holding a comma
        // makes more than five and is refused as well.
        if (parts.size() != 5 || parts[0].isEmpty())
            return false;
        bool sizeOk = false;
        const int points = parts[1].toInt(&sizeOk);
        if (!sizeOk || points <= 0)
            return false;
        // Starts from initial, so attributes the answer does not carry, such as strike-out,
        // survive. A weight of 700 or more is bold; text that is no number reads as 0 and is not.
        QFont font = initial;
        font.setFamily(parts[0]);
        font.setPointSize(points);
        font.setBold(parts[2].toInt() >= 700);
        font.setItalic(parts[3].toInt() != 0);
        font.setUnderline(parts[4].toInt() != 0);
        *chosen = font;
        return true;
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (ok)
        *chosen = font;
    return ok;
}

bool QtPrintDialogRun(QWidget* parent, const QString& title, QPrinter* printer) {
    if (!printer)
        return false;
    // The default goes first and is not repeated: with printers A, B, C and default B the list is
    // B, A, C.
    std::vector<std::string> names;
    const std::string current = DefaultPrinterName();
    if (!current.empty())
        names.push_back(current);
    for (const std::string& name : PrinterNames())
        if (name != current)
            names.push_back(name);
    std::string answer;
    if (Answered(TestQuestionKind::kPrint, nullptr, FromQ(title), names, &answer)) {
        if (answer.empty())
            return false;
        int copies = 0;
        const size_t comma = answer.rfind(',');
        if (comma != std::string::npos) {
            // Read before resize cuts the count off: "Laser,2" gives 2 copies on "Laser". Without
            // a comma copies stays 0 and the printer keeps its own copy count.
            copies = std::atoi(answer.c_str() + comma + 1);
            answer.resize(comma);
        }
        SetQtPrinterDevice(*printer, answer);
        if (copies > 0)
            printer->setCopyCount(copies);
        return true;
    }
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

bool QtInputDialogRun(QWidget* parent, const QString& title, const QString& label, QString* text) {
    std::string answer;
    if (Answered(TestQuestionKind::kInput, nullptr, FromQ(label), {FromQ(title), FromQ(*text)}, &answer)) {
        // An empty answer means cancel here, whereas an empty line confirmed in the dialog returns
        // true with empty text.
        if (answer.empty())
            return false;
        *text = Q(answer);
        return true;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getText(parent, title, label, QLineEdit::Normal, *text, &ok);
    if (ok)
        *text = chosen;
    return ok;
}

} // namespace plat
