/*
 * Puts the program's prompt requests on screen with Qt's standard dialogs and the program's own
 * font dialog, each run modally over the stored parent window. Answers come back in the program's
 * terms: a button index or Dismissed, a path with a 1-based filter index, an optional colour or
 * font, or a success flag. File dialogs pass through prepareFileDialog before showing and
 * rememberFileDialog after, so their look and size carry from one use to the next. waitForWork
 * waits briefly with no window and shows a cancellable busy dialog only when the work runs longer.
 */
#include "platform/dialog_prompts.h"

#include "platform/file_dialog_look.h"
#include "platform/font_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

// A value outside the four listed falls through to no icon.
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int DialogPrompts::message(const MessageRequest &request)
{
    // The program's texts break lines with a carriage return, as its original platform did.
    QString text = request.text;
    // CR LF is replaced first so it becomes one line break rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(boxIcon(request.icon), request.caption, text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    if (!request.details.isEmpty())
        box.setInformativeText(request.details);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < request.buttons.size(); ++i) {
        // The role only places the button; the program's own captions and order stay.
        const auto role = i == request.escapeButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton *button = box.addButton(request.buttons[i], role);
        button->setAccessibleName(request.buttons[i]);
        buttons.append(button);
    }
    // A negative or out-of-range index leaves Qt's own choice of default and escape button.
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons[request.defaultButton]));
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons[request.escapeButton]);
    box.exec();
    // The answer is the index into request.buttons; a null or unknown clicked button gives -1,
    // reported as Dismissed.
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : Dismissed;
}

int DialogPrompts::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

std::optional<FileDialogAnswer> DialogPrompts::runFileDialog(const FileDialogRequest &request, bool save)
{
    QFileDialog dialog(m_parent, request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.filters);
    // filterIndex is 1-based; 0 or an index past the list leaves the dialog on its first filter.
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    prepareFileDialog(dialog);
    const int answer = dialog.exec();
    // The size is stored even when the dialog was cancelled.
    rememberFileDialog(dialog);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 for a filter text not in the request, so index 0 falls back to the
    // requested filterIndex; choosing the second filter gives 2.
    const int index = int(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
    return FileDialogAnswer{dialog.selectedFiles().constFirst(), index > 0 ? index : request.filterIndex};
}

std::optional<FileDialogAnswer> DialogPrompts::openFileName(const FileDialogRequest &request)
{
    return runFileDialog(request, false);
}

std::optional<FileDialogAnswer> DialogPrompts::saveFileName(const FileDialogRequest &request)
{
    return runFileDialog(request, true);
}

std::optional<QColor> DialogPrompts::chooseColor(const QColor &initial)
{
    const QColor color = QColorDialog::getColor(initial, m_parent);
    // The colour dialog gives an invalid colour on cancel, which becomes nullopt.
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

std::optional<FontChoice> DialogPrompts::chooseFont(const FontChoice &initial)
{
    FontDialog dialog(initial, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool DialogPrompts::waitForWork(const QString &text, const QFuture<void> &work)
{
    // One watcher serves both the short wait and the progress dialog, so the finish is caught
    // however long the work runs.
    QFutureWatcher<void> watcher;
    // Work done within a moment shows no window that would only flash.
    {
        QEventLoop moment;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &moment, &QEventLoop::quit);
        // Whichever comes first, the finish or 300 ms, ends the wait; user input is held back
        // meanwhile.
        QTimer::singleShot(300, &moment, &QEventLoop::quit);
        watcher.setFuture(work);
        if (!work.isFinished())
            moment.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (work.isFinished())
        return true;
    // An empty button text and a 0..0 range give a busy indicator with no figures; the cancel
    // button is supplied separately.
    QProgressDialog dialog(text, QString(), 0, 0, m_parent);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAccessibleName(text);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancel->setAccessibleName(cancel->text());
    dialog.setCancelButton(cancel);
    // With auto-close and auto-reset off, the dialog stays until the finished signal accepts it or
    // the user cancels.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(320);
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &dialog, &QDialog::accept);
    if (work.isFinished()) // between the check and the connection
        return true;
    dialog.exec();
    // False when the user cancelled while the work was still running; the work itself is not
    // stopped here.
    return work.isFinished() && !dialog.wasCanceled();
}

bool DialogPrompts::printerSetup(QPrinter &printer)
{
    QPrintDialog dialog(&printer, m_parent);
    // Both report only whether the user confirmed; the printer's settings change in place.
    return dialog.exec() == QDialog::Accepted;
}

bool DialogPrompts::pageSetup(QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}
