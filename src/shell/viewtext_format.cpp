// The commands on the text of the active editor window: the font dialog, the saved text style,
// the text background colour, page set-up and printing.
#include "shell/viewtext.h"

#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/prompts.h"

#include <QAction>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryFile>

namespace {

// Converts the page layout's millimetre margins into the hundredths of a millimetre that
// setPageMargins takes; a 15 mm margin becomes 1500 and 20.4 mm becomes 2040.
constexpr int HundredthsPerMillimetre = 100;

// Translates the editor's reported character format into the font dialog's choice. Each style flag
// is tested with a bitwise and, so a style of Bold|Italic sets bold and italic and leaves
// underline and strike-out false.
FontChoice fontChoiceOf(const ReportedCharFormat &format)
{
    FontChoice choice;
    choice.family = format.fontName;
    choice.pointSize = format.size;
    choice.bold = format.style & FontStyle::Bold;
    choice.italic = format.style & FontStyle::Italic;
    choice.underline = format.style & FontStyle::Underline;
    choice.strikeOut = format.style & FontStyle::StrikeOut;
    // The automatic colour is the window text's, a system colour: the dialog shows black.
    choice.color = format.color == 0 ? QColor(Qt::black) : QColor(rgbFromColorRef(format.color));
    choice.charset = format.charset;
    return choice;
}

// Builds the reverse of fontChoiceOf by or-ing one flag per true field; bold plus underline gives
// Bold|Underline. Fields not set here, such as the background colour, keep the defaults of a
// freshly made ReportedCharFormat.
ReportedCharFormat formatOf(const FontChoice &choice)
{
    ReportedCharFormat format;
    format.fontName = choice.family;
    format.size = choice.pointSize;
    format.color = colorRef(choice.color.rgb());
    format.charset = choice.charset;
    format.style = (choice.bold ? FontStyle::Bold : 0) | (choice.italic ? FontStyle::Italic : 0) |
                   (choice.underline ? FontStyle::Underline : 0) |
                   (choice.strikeOut ? FontStyle::StrikeOut : 0);
    return format;
}

// Keeps the caret at the selection's start with length zero, so the highlight goes away without
// moving the caret past the text just styled.
void collapseSelection(RichEdit *edit)
{
    edit->setSelection(edit->selectionStart(), 0);
}

// Chooses the message for a failed print; any outcome other than NoRoom and TooLong gets the
// message that the printer did not accept the pages.
QString printFailure(const PrintResult &result)
{
    switch (result.outcome) {
    case PrintResult::NoRoom:
        return QStringLiteral("Поля страницы не оставляют места для текста.");
    case PrintResult::TooLong:
        return QStringLiteral("Документ слишком длинный для печати: страницы не напечатаны.");
    default:
        return QStringLiteral("Принтер не принял страницы.");
    }
}

} // namespace

// The dialog opens on the selection's current format. On confirmation the same format goes to both
// the selection and the default format, so text typed next at the caret continues in it. A
// cancelled dialog returns an empty result and nothing changes.
void TFmViewText::FontEdit1Execute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    RichEdit *edit = window->RzRichEdit1;
    const auto chosen = m_prompts->chooseFont(fontChoiceOf(edit->selectionCharFormat()));
    if (!chosen)
        return;
    const ReportedCharFormat format = formatOf(*chosen);
    edit->setSelectionCharFormat(format);
    edit->setDefaultCharFormat(format);
}

// Works only on a non-empty selection. It stores the selection's format in SaveFont and its
// background in SaveBakClrText for RichEditAssignStyleExecute to apply later. A reported
// background of 0 is stored as 0xFFFFFF, and then the selection is collapsed.
void TFmViewText::RichEditSaveStyleExecute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window || window->RzRichEdit1->selectionLength() == 0)
        return;
    RichEdit *edit = window->RzRichEdit1;
    const ReportedCharFormat format = edit->selectionCharFormat();
    SaveBakClrText = format.backColor;
    SaveFont = format;
    if (SaveBakClrText == 0)
        SaveBakClrText = 0xFFFFFF;
    collapseSelection(edit);
}

// The saved background is applied even when no style has been saved yet, using whatever
// SaveBakClrText holds at that moment.
void TFmViewText::RichEditAssignStyleExecute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    RichEdit *edit = window->RzRichEdit1;
    edit->setSelectionBackground(SaveBakClrText);
    if (SaveFont)
        edit->setSelectionCharFormat(*SaveFont);
    collapseSelection(edit);
}

// The dialog starts on the window's stored background colour. The result lands in ColorBackText,
// which ActTxTBackGrndColorExecute later applies to the selection.
void TFmViewText::BtnColorSelectClick()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    const auto chosen = m_prompts->chooseColor(QColor(rgbFromColorRef(window->ColorBackText)));
    if (!chosen)
        return;
    // Pure black would read back as "no colour"; the nearest black that is a colour stands in.
    const std::uint32_t color = colorRef(chosen->rgb());
    window->ColorBackText = color == 0 ? 1 : color;
    // The stored value, not the raw choice, is passed on, so a black pick goes on as 1.
    setColorDialogColor(window->ColorBackText);
}

// Applies the colour kept in the window. It changes only through BtnColorSelectClick, not here.
void TFmViewText::ActTxTBackGrndColorExecute()
{
    if (TFmEditWindow *window = activeEditWindow())
        TFmEditWindow::SetSelBackColor(window->RzRichEdit1, window->ColorBackText);
}

// Created on first call and kept afterwards. Page set-up edits this printer, and print set-up
// copies its page size and orientation, so the set-up choices carry into printing.
QPrinter &TFmViewText::pageSetupPrinter()
{
    if (!m_pageSetupPrinter) {
        // The page set-up starts at A4 with 15/20/15/20 mm margins and may go down to none.
        m_pageSetupPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 20, 15, 20),
                                 QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
        m_pageSetupPrinter->setPageLayout(layout);
    }
    return *m_pageSetupPrinter;
}

void TFmViewText::FilePageSetup1Execute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    QPrinter &printer = pageSetupPrinter();
    if (!m_prompts->pageSetup(printer))
        return;
    // Margins are read back in millimetres and rounded to hundredths; a 15.004 mm left margin
    // gives lround(1500.4) = 1500. Only the active window's editor receives them.
    const QMarginsF mm = printer.pageLayout().margins(QPageLayout::Millimeter);
    window->RzRichEdit1->setPageMargins({int(std::lround(mm.left() * HundredthsPerMillimetre)),
                                         int(std::lround(mm.top() * HundredthsPerMillimetre)),
                                         int(std::lround(mm.right() * HundredthsPerMillimetre)),
                                         int(std::lround(mm.bottom() * HundredthsPerMillimetre))});
}

void TFmViewText::FilePrintSetup1Execute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    // Created once and kept, so the printer picked in the dialog stays for later prints. Its page
    // size and orientation are overwritten from the page set-up printer on each call.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *m_printer;
    printer.setPageSize(pageSetupPrinter().pageLayout().pageSize());
    printer.setPageOrientation(pageSetupPrinter().pageLayout().orientation());
    // A cancelled printer dialog prints nothing.
    if (!m_prompts->printerSetup(printer))
        return;
    printEditWindow(*window, printer);
}

// A file is printed beside its target and put in place only when every page is done, so a
// cancelled or failed print leaves no half-written file.
bool TFmViewText::printEditWindow(TFmEditWindow &window, QPrinter &printer)
{
    printer.setDocName(QStringLiteral("Печать из Quorvel"));
    // The editor's own margins make the page rectangle; Qt adds none beyond what the printer
    // cannot reach.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

    // When printing to a file, the output goes first to a temporary file in the same directory.
    // For /docs/out.pdf that is /docs/.out.pdf followed by six unique characters, so the final
    // rename stays inside one directory.
    const QString target = printer.outputFileName();
    std::unique_ptr<QTemporaryFile> partial;
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        partial = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                                   info.fileName() + QStringLiteral(".XXXXXX"));
        if (!partial->open()) {
            m_prompts->error(QStringLiteral("Ошибка печати"), partial->errorString());
            return false;
        }
        // The temporary file is opened only to create it and fix its unique name, then closed so
        // the printer can write to that path. partial still owns the file and deletes it when
        // destroyed, unless auto-removal is turned off.
        partial->close();
        printer.setOutputFileName(partial->fileName());
    }

    // A range of 0..0 shows a busy indicator until the first callback sets the maximum. The dialog
    // is window-modal and appears only if printing lasts beyond 500 ms.
    QProgressDialog progress(QStringLiteral("Печать..."), QStringLiteral("Отменить"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Печать из Quorvel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Called per page with a 1-based page number. Page 3 of 10 shows 2 of 10 done. It returns
    // false once Cancel has been pressed.
    const PrintResult result = window.RzRichEdit1->printDocument(printer, [&progress](int page, int pages) {
        progress.setMaximum(pages);
        progress.setValue(page - 1);
        progress.setLabelText(QStringLiteral("Печать страницы %1 из %2").arg(page).arg(pages));
        return !progress.wasCanceled();
    });
    // Hides the progress dialog before any error message appears.
    progress.reset();
    const bool printed = bool(result);
    // A print that stopped gives no message; every other failure reports its cause.
    if (!printed && result.outcome != PrintResult::Stopped)
        m_prompts->error(QStringLiteral("Ошибка печати"), printFailure(result));

    // The printer gets its own file name back on every path, so the kept printer never points at
    // the temporary file.
    printer.setOutputFileName(target);
    if (!partial)
        return printed;
    // QFile::rename fails when the destination exists, so the old target is removed first.
    // Auto-removal is turned off only after a successful rename. In all other cases, including a
    // cancel, the temporary file is deleted when partial goes out of scope and the target is left
    // as it was.
    if (printed) {
        QFile::remove(target);
        if (QFile::rename(partial->fileName(), target)) {
            partial->setAutoRemove(false);
            return true;
        }
        m_prompts->error(QStringLiteral("Ошибка печати"), target);
    }
    return false;
}
