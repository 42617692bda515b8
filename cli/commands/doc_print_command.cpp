// doc-print: a document printed to PDF by the editor's own page layout.

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/opened_document.h"
#include "platform/interrupt_signal.h"
#include "platform/terminal.h"
#include "richtext/page_print.h"

#include <QPageLayout>
#include <QPdfWriter>

#include <cstdio>

namespace {

// The resolution the editor's high-resolution printer gives a PDF, so both lay the text out
// alike.
constexpr int PdfResolution = 1200;

// Long option names, shared by the option table and the lookups in runDocPrint so both spell them
// the same way.
const QString OutputOption = QStringLiteral("output");
const QString MarginsOption = QStringLiteral("margins");

// "L,T,R,B": four whole numbers of hundredths of a millimetre, none negative.
PageMargins parseMargins(const QString &text)
{
    // The text is split on commas and each part is trimmed, so "1500, 2000 ,1500,2000" parses;
    // "1,2,3" has three parts and fails at once.
    const QStringList parts = text.split(QLatin1Char(','));
    // The lambda only builds the error; each failing check throws what it returns, so all bad
    // inputs share one message.
    const auto fail = [&text] {
        return CliError(ExitUsage, QStringLiteral("--margins takes four whole numbers L,T,R,B in hundredths "
                                                  "of a millimetre, none negative, not \"%1\"")
                                       .arg(text));
    };
    if (parts.size() != 4)
        throw fail();
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // toInt reports failure for non-numbers, empty parts and values outside int, such as
        // "99999999999", so these fail the same way a negative value does.
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < 0)
            throw fail();
    }
    // The values are passed in the order given on the command line: left, top, right, bottom.
    return {values[0], values[1], values[2], values[3]};
}

// An A4 portrait page whose every edge is printed on: the margins are the document's own.
void setUpPage(QPdfWriter &writer)
{
    // The resolution is set before anything reads the writer, so width(), height() and logicalDpi
    // in checkRoom and PagePrint use 1200 dpi units.
    writer.setResolution(PdfResolution);
    // Zero page margins give the painter the whole A4 sheet; the document margins are applied by
    // PagePrint, not by the writer.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Title and creator go only into the PDF's metadata and have no effect on layout.
    writer.setTitle(QStringLiteral("Печать из Quorvel"));
    writer.setCreator(QStringLiteral("Quorvel"));
}

// Margins that leave no room are told before any password is asked.
void checkRoom(const PageMargins &margins)
{
    // The probe is never painted on; it exists so the room check uses exactly the page size and
    // DPI the real writer will have.
    QPdfWriter probe(QString{});
    setUpPage(probe);
    // At 1200 dpi an A4 page is about 9921 by 14031 device pixels; printRect takes the margins out
    // of that area.
    const QRect rect = PagePrint::printRect(margins, probe.logicalDpiX(), probe.logicalDpiY(),
                                            QSize(probe.width(), probe.height()));
    // An empty or inverted rectangle means nothing could be laid out, so the command ends with a
    // usage error instead of printing blank pages.
    if (rect.width() <= 0 || rect.height() <= 0)
        throw CliError(ExitUsage,
                       QStringLiteral("the margins leave no room to print on an A4 page (210 x 297 mm)"));
}

// "page N of M" on stderr when it is a terminal; Ctrl+C stops the print.
class PageProgress
{
public:
    // Whether to draw is decided once, so output piped to a file gets no progress lines.
    PageProgress() : m_show(Terminal::isTerminal(stderr)) {}
    ~PageProgress() { end(); }

    // The return value becomes the result of the callback given to PagePrint::printDocument; it
    // turns false once an interrupt has been requested, even when nothing is drawn.
    bool operator()(int page, int pages)
    {
        if (m_show) {
            // The leading carriage return sends the cursor back to the start of the line, so each
            // page count overwrites the one before.
            std::fprintf(stderr, "\rPrinting page %d of %d", page, pages);
            std::fflush(stderr);
            m_drawn = true;
        }
        return !InterruptSignal::requested();
    }
    // end() is called by the destructor; resetting m_drawn means a second call adds no extra
    // newline.
    void end()
    {
        if (m_drawn)
            std::fputc('\n', stderr);
        m_drawn = false;
    }

private:
    bool m_show;
    bool m_drawn = false;
};

} // namespace

int runDocPrint(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral(
            "Prints FILE (an encrypted document or a plain file, opened as the editor opens it) to a "
            "PDF file of A4 portrait pages, through the same page layout as the editor's printing: "
            "the text is wrapped to the space between the margins and cut into pages of its height. "
            "OUT is written through a temporary file, so a failed or stopped print (Ctrl+C, exit code "
            "130) leaves no half-written PDF and whatever OUT held stays.") +
            documentStreamNote(),
        QStringLiteral("FILE"));
    cl.parser().addOptions({
        {{QStringLiteral("o"), OutputOption},
         QStringLiteral("The PDF file to write (\"-\" is standard output; a character device or pipe "
                        "is written into). Required."),
         QStringLiteral("out")},
        {MarginsOption,
         QStringLiteral("Page margins left, top, right and bottom in hundredths of a millimetre, as the "
                        "editor's page set-up keeps them; 0 stands for 5 mm (default 0,0,0,0: 5 mm on "
                        "every side). Example: 1500,2000,1500,2000."),
         QStringLiteral("L,T,R,B"), QStringLiteral("0,0,0,0")},
    });
    cl.addForceOption();
    cl.addPasswordOptions();
    // A false return ends the command with ExitSuccess before any option is read.
    if (!cl.parse(1, 1))
        return ExitSuccess;
    // -o is required even though it is parsed as an option, so the check is made here.
    if (!cl.isSet(OutputOption))
        throw CliError(ExitUsage, QStringLiteral("doc-print needs -o OUT"));
    // Margins, page room and the output target are all checked before openDocument, which can ask
    // for a password, so usage errors appear first.
    const PageMargins margins = parseMargins(cl.value(MarginsOption));
    checkRoom(margins);
    const OutputTarget output = cl.checkedOutput(cl.value(OutputOption));

    OpenedDocument doc;
    openDocument(cl, cl.positional(0), doc);

    // Interrupt handling is set up only for the writing stage, after the document is open.
    InterruptSignal::Guard interrupt;
    // OutputFile writes to a temporary; OUT changes only at commit(), so every throw before it
    // leaves OUT as it was.
    OutputFile file(output);
    if (!file.open())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, file.errorString()));
    PrintResult result;
    {
        // The writer finishes the PDF when the print ends; it must be gone before the commit.
        QPdfWriter writer(&file.device());
        setUpPage(writer);
        PageProgress progress;
        result = PagePrint::printDocument(doc.text, writer, margins,
                                          [&progress](int page, int pages) { return progress(page, pages); });
    }
    // The interrupt is checked first, so a stopped print is reported as exit code 130 even if it
    // also left a failed result.
    if (InterruptSignal::requested())
        throw CliError(ExitInterrupted, QStringLiteral("interrupted; %1 was not written").arg(output.path));
    // This is checked after the writer's scope closes, because the last bytes of the PDF are
    // written when the writer is destroyed.
    if (file.device().error() != QFileDevice::NoError)
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, file.device().errorString()));
    // TooLong gets its own message before the general failure check below handles every other
    // unsuccessful outcome.
    if (result.outcome == PrintResult::TooLong)
        throw CliError(ExitIoError, QStringLiteral("cannot print %1: the document is too long to lay out; %2 "
                                                   "was not written")
                                        .arg(cl.positional(0), output.path));
    if (!result)
        throw CliError(ExitIoError,
                       QStringLiteral("cannot print %1 to %2").arg(cl.positional(0), output.path));
    // commit() is the last step, reached only when every check above has passed.
    if (!file.commit())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, file.errorString()));
    return ExitSuccess;
}
