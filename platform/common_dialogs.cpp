/*
 * Runs message, prompt, file and folder dialogs through Qt, each offering its question to Answered
 * first; when that takes it, the call ends without opening a window. Q turns the program's
 * Windows-1252 text into Qt strings, and FromQ turns results back. The owner is ignored, so the
 * dialogs have no parent.
 */
#include "platform/common_dialogs.h"

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "platform/message_queue.h"
#include "platform/test_answerer.h"
#include "platform/text_1252.h"

namespace plat {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(Utf8From1252(text));
}

std::string FromQ(const QString& text) {
    return Cp1252FromUtf8(text.toStdString());
}

bool Answered(TestQuestionKind kind, const std::string& title, const std::vector<std::string>& items,
              std::string* answer) {
    // Test mode alone is enough to divert the question, even with no answerer set, so no dialog
    // waits for a user.
    if (!HasTestAnswerer() && !IsTestMode())
        return false;
    TestQuestion question;
    question.kind = kind;
    question.title = title;
    question.items = items;
    *answer = AskTestAnswerer(question);
    return true;
}

// "desc|pattern|desc|pattern||" as Qt name filters.
QString QtFilters(const std::string& filter) {
    // "Text|*.txt;*.csv|All|*.*||" becomes "Text (*.txt *.csv);;All (*.*)": Qt parts patterns with
    // blanks and filters with ";;". The empty description from the closing bars ends the loop.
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
    (void)owner;
    std::string answer;
    // The message text, not the box title, is what the answerer sees as the title.
    if (Answered(TestQuestionKind::kMessage, text, labels, &answer)) {
        // An answer may be a 1-based number or the label itself; an empty label matches by number
        // only.
        for (size_t i = 0; i < labels.size(); ++i)
            if (answer == std::to_string(i + 1) || (!labels[i].empty() && answer == labels[i]))
                return static_cast<int>(i) + 1;
        return 0;
    }
    QMessageBox box;
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    std::vector<QAbstractButton*> buttons;
    // Empty labels keep a null slot so positions still match: with "Yes", "" and "No", clicking
    // "No" returns 3.
    for (const std::string& label : labels)
        buttons.push_back(label.empty() ? nullptr : box.addButton(Q(label), QMessageBox::AcceptRole));
    if (buttons.empty() || !buttons[0])
        box.addButton(QMessageBox::Ok);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] && box.clickedButton() == buttons[i])
            return static_cast<int>(i) + 1;
    // No labelled button was clicked. If OK stood in for the first label the result is 1, even
    // when the box was just closed; otherwise 0 means no choice.
    return labels.empty() || !buttons[0] ? 1 : 0;
}

// The answer is both the initial text and the result, so it must not be null; a cancel leaves it
// unchanged. The limit counts Windows-1252 bytes.
BOOL PromptDialogRun(HWND owner, const std::string& text, std::string* answer, size_t limit) {
    (void)owner;
    std::string reply;
    if (Answered(TestQuestionKind::kPrompt, text, {*answer}, &reply)) {
        // "OK:abc" yields "abc" and "OK:" an empty answer; a reply without the prefix counts as a
        // cancel.
        if (reply.rfind("OK:", 0) != 0)
            return FALSE;
        *answer = reply.substr(3, limit);
        return TRUE;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(nullptr, QString(), Q(text), QLineEdit::Normal, Q(*answer), &ok);
    if (!ok)
        return FALSE;
    *answer = FromQ(typed).substr(0, limit);
    return TRUE;
}

std::string FileDialogRun(HWND owner, const std::string& title, const std::string& filter,
                          const std::string& directory, const std::string& name, bool save) {
    (void)owner;
    std::string answer;
    if (Answered(TestQuestionKind::kFile, title, {filter, directory, name, save ? "save" : "open"}, &answer))
        return answer;
    const QString start = Q(directory.empty() ? name : directory + "/" + name);
    const QString chosen = save ? QFileDialog::getSaveFileName(nullptr, Q(title), start, QtFilters(filter))
                                : QFileDialog::getOpenFileName(nullptr, Q(title), start, QtFilters(filter));
    return FromQ(chosen);
}

std::string FolderDialogRun(HWND owner, const std::string& title, const std::string& directory) {
    (void)owner;
    std::string answer;
    // Shares kFile and its four item places with FileDialogRun; "folder" in the last place tells
    // them apart.
    if (Answered(TestQuestionKind::kFile, title, {"", directory, "", "folder"}, &answer))
        return answer;
    return FromQ(QFileDialog::getExistingDirectory(nullptr, Q(title), Q(directory)));
}

} // namespace plat
