/*
 * Exercises the main window's text-formatting and printing commands against the rich edit of an
 * edit window that the shell fixture creates. Each test starts a fixture, adds a document, and
 * scripts the user's answers on the fixture's prompts before it triggers the action that asks for
 * them. It then reads the result back through the control's reported character format, its saved
 * RTF or its layout heights. For printing, it reads the page text and word positions that the
 * pdftotext tool finds in the PDF produced. The helpers at the top hold the PDF reading and the
 * document comparisons that several tests share.
 */
#include "shell_fixture.h"

#include "platform/codepage.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>

namespace {

// The text of a PDF and the left edge of its first word on each page, in points.
struct PdfText
{
    QString text;
    // One entry per page, in page order; -1 marks a page on which no word was found, so indexes
    // still line up with pages.
    QList<double> firstWordLeft;
    // The number of page sections found in the bounding-box output.
    int pages = 0;
};

// Runs pdftotext twice, each time writing to standard output through the "-" argument: with
// -layout for the page text, and with -bbox, whose HTML output gives a box for each word. Each run
// is waited for before its output is read.
PdfText readPdf(const QString &path)
{
    PdfText result;
    QProcess plain;
    plain.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    plain.waitForFinished();
    result.text = QString::fromUtf8(plain.readAllStandardOutput());
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    boxes.waitForFinished();
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page[ >]"));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    // Splitting the HTML at each page tag and dropping what comes before the first one leaves one
    // part per page; the pattern accepts both "<page " and "<page>".
    for (const QString &part : html.split(page).mid(1)) {
        ++result.pages;
        const QRegularExpressionMatch m = word.match(part);
        // The first match in a page's part is its first word, and xMin is that word's left edge.
        result.firstWordLeft.append(m.hasMatch() ? m.captured(1).toDouble() : -1);
    }
    return result;
}

// 72 points per inch over 25.4 mm per inch gives about 2.835 points per mm, so a 5 mm margin is
// about 14.17 points and 15 mm about 42.52.
constexpr double PointsPerMm = 72.0 / 25.4;

// The RTF of the document without one of its lines.
QByteArray rtfWithoutLine(const RichEdit &edit, int line)
{
    // The clone is owned here and released on return, so the editor's own document is never
    // touched.
    const std::unique_ptr<QTextDocument> copy(edit.document()->clone());
    QTextCursor cursor(copy->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Written with the editor's own save options for the ANSI code page, so the bytes compare with
    // what the editor itself writes.
    return DocumentText::save(*copy, edit.saveOptions(CodePage::ansi()));
}

QList<qreal> lineHeights(const RichEdit &edit)
{
    // One height per block, in block order, taken from the layout's bounding rectangle; a larger
    // font on a line makes its block taller.
    QList<qreal> heights;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        heights.append(edit.document()->documentLayout()->blockBoundingRect(b).height());
    return heights;
}

} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    // Bold on "source" (characters 0 to 5), with no background of its own, is stored by the
    // save-style action with white as the background; saving collapses the selection to a caret at
    // 0. The stored style is then assigned to "target".
    void savedStyleFromNoBackgroundAppliesWhite()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("source target"));
        re->setSelection(0, 6);
        re->setFontWeight(QFont::Bold);
        // Selected again so that the save reads the bolded word.
        re->setSelection(0, 6);
        w.actions.RichEditSaveStyle->trigger();
        QCOMPARE(w.SaveBakClrText, 0xFFFFFFu);
        QVERIFY(w.SaveFont && (w.SaveFont->style & FontStyle::Bold));
        QCOMPARE(re->selectionLength(), 0);
        QCOMPARE(re->selectionStart(), 0);

        re->setSelection(7, 6);
        // Called with "target" (characters 7 to 12) selected so that the assign action becomes
        // enabled, as the check below confirms.
        edit->TestSelectBlock(re);
        QVERIFY(w.actions.RichEditAssignStyle->isEnabled());
        w.actions.RichEditAssignStyle->trigger();
        // Selected again so that the format read back is that of all six characters.
        re->setSelection(7, 6);
        QCOMPARE(re->selectionCharFormat().backColor, 0xFFFFFFu);
        QVERIFY(re->selectionCharFormat().style & FontStyle::Bold);
    }

    // Assigning before any style was stored paints the background white and leaves every other
    // reported attribute as it was.
    void applyingBeforeAnySaveGivesWhiteAndKeepsTheFont()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("text"));
        re->setSelection(0, 4);
        const ReportedCharFormat before = re->selectionCharFormat();
        w.RichEditAssignStyleExecute();
        re->setSelection(0, 4);
        ReportedCharFormat after = re->selectionCharFormat();
        QCOMPARE(after.backColor, 0xFFFFFFu);
        // Copying the old background into the new format lets a single comparison cover every
        // remaining field.
        after.backColor = before.backColor;
        QCOMPARE(after, before);
    }

    void savingWithoutSelectionChangesNothing()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        // The preset acts as a marker: with nothing selected, the save leaves it as it was and the
        // stored font stays empty.
        w.SaveBakClrText = 0x123456;
        w.RichEditSaveStyleExecute();
        QCOMPARE(w.SaveBakClrText, 0x123456u);
        QVERIFY(!w.SaveFont);
    }

    void backgroundColourPureBlackIsStoredAsOne()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->FormActivate();
        // The colour prompt is answered with pure black before the button asks for it.
        f.prompts.answerColor(QColor(Qt::black));
        w.BtnColorSelect->trigger();
        QCOMPARE(f.prompts.shown().constFirst().text, QStringLiteral("#00ff00")); // preset: ColorBackText
        // The test expects black to be kept as 1 rather than 0.
        QCOMPARE(edit->ColorBackText, 1u);
        // A cancelled prompt gives no colour and leaves the stored value untouched.
        f.prompts.answerColor(std::nullopt);
        w.BtnColorSelect->trigger();
        QCOMPARE(edit->ColorBackText, 1u);

        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        edit->RzRichEdit1->setSelection(0, 4);
        // Applying the stored background collapses the selection, so the range is chosen again
        // before the format is read; it carries the same 1.
        w.ActTxTBackGrndColorExecute();
        QCOMPARE(edit->RzRichEdit1->selectionLength(), 0);
        edit->RzRichEdit1->setSelection(0, 4);
        QCOMPARE(edit->RzRichEdit1->selectionCharFormat().backColor, 1u);
    }

    void fontDialogShowsAutomaticColourAsBlackAndApplies()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("text"));
        re->setSelection(0, 4);
        FontChoice chosen;
        chosen.family = QStringLiteral("Serif");
        chosen.pointSize = 20;
        chosen.italic = true;
        chosen.color = QColor(0x11, 0x22, 0x33);
        chosen.charset = 204;
        f.prompts.answerFont(chosen);
        // Enabled directly because a disabled QAction ignores trigger.
        w.actions.FontEdit1->setEnabled(true);
        w.actions.FontEdit1->trigger();
        // The dialog opens with black, Tahoma and 12 points for text that states none of its own,
        // while the values chosen in it are the ones applied.
        QCOMPARE(f.prompts.shownFont.color, QColor(Qt::black));
        QCOMPARE(f.prompts.shownFont.family, QStringLiteral("Tahoma"));
        QCOMPARE(f.prompts.shownFont.pointSize, 12);
        re->setSelection(0, 4);
        const ReportedCharFormat applied = re->selectionCharFormat();
        QCOMPARE(applied.size, 20);
        // The colour 0x11, 0x22, 0x33 reads back as 0x332211: red sits in the lowest byte, the
        // same layout that turns red into 0x0000FF further down.
        QCOMPARE(applied.color, 0x332211u);
        QCOMPARE(applied.charset, 204);
        // Compared exactly, so italic is the only style bit set and bold stayed off.
        QCOMPARE(applied.style, FontStyle::Italic);
    }

    // The chosen font goes to the selection only: the other lines keep their look, on screen
    // and in their RTF, one undo takes the whole change back, and the Bold button shows what
    // is drawn wherever the caret stands.
    void fontDialogChangesOnlyTheSelection_data()
    {
        QTest::addColumn<bool>("fromRtf");
        // Each row runs the test once, with text that has no format of its own and with text
        // loaded from RTF that states a font and size.
        QTest::newRow("typed text, no format of its own") << false;
        QTest::newRow("text read from RTF") << true;
    }
    void fontDialogChangesOnlyTheSelection()
    {
        QFETCH(bool, fromRtf);
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        if (fromRtf)
            re->loadFromData("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 first\\par\\pard "
                             "second\\par\\pard third\\par}",
                             CodePage::ansi());
        else
            re->setPlainText(QStringLiteral("first\nsecond\nthird"));
        const QByteArray before = re->saveToData(CodePage::ansi());
        const QByteArray untouchedBefore = rtfWithoutLine(*re, 1);
        QVERIFY(untouchedBefore.contains("first") && untouchedBefore.contains("third"));
        const QList<qreal> heightsBefore = lineHeights(*re);

        re->setSelection(re->lineIndex(1), re->lineLength(1));
        FontChoice chosen;
        chosen.family = QStringLiteral("Serif");
        chosen.pointSize = 16;
        chosen.bold = true;
        chosen.color = QColor(Qt::red);
        f.prompts.answerFont(chosen);
        w.actions.FontEdit1->setEnabled(true);
        w.actions.FontEdit1->trigger();

        // The writer states a run's format where it changes, so the lines are compared as a
        // document of their own.
        QCOMPARE(rtfWithoutLine(*re, 1), untouchedBefore);
        const QList<qreal> heightsAfter = lineHeights(*re);
        QCOMPARE(heightsAfter.at(0), heightsBefore.at(0));
        QCOMPARE(heightsAfter.at(2), heightsBefore.at(2));
        QVERIFY(heightsAfter.at(1) > heightsBefore.at(1));
        re->setSelection(re->lineIndex(1), re->lineLength(1));
        QCOMPARE(re->selectionCharFormat().size, 16);
        QCOMPARE(re->selectionCharFormat().color, 0x0000FFu);

        // The Bold button against what is drawn: bold on the chosen line only.
        for (int line = 0; line < 3; ++line) {
            // The caret is put one character into each line, so the format it reports is that of
            // the line's own first character and not the break before it.
            re->setSelection(re->lineIndex(line) + 1, 0);
            // The caret's format is resolved against the document's default font to get the weight
            // that is actually drawn.
            const bool drawnBold =
                resolveCharAttributes(re->textCursor().charFormat(), re->document()->defaultFont(), 1).bold;
            QCOMPARE(drawnBold, line == 1);
            QCoreApplication::processEvents(); // the buttons follow once the signals are through
            QCOMPARE(w.actions.RichEditBold1->isChecked(), drawnBold);
        }

        // One undo brings back the exact RTF saved before, so the whole font change is a single
        // undo step.
        re->undo();
        QCOMPARE(re->saveToData(CodePage::ansi()), before);
    }

    // The chosen font is the one text typed where no format is given takes.
    void fontDialogFontIsTakenByNewTyping()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        FontChoice chosen;
        chosen.family = QStringLiteral("Serif");
        chosen.pointSize = 18;
        chosen.italic = true;
        f.prompts.answerFont(chosen);
        w.actions.FontEdit1->setEnabled(true);
        // Applied while the document is empty, so there is no selection for the font to change.
        w.actions.FontEdit1->trigger();
        // The caret leaves and comes back: the font is no longer the caret's, but the control's.
        re->setPlainText(QString());
        re->setFocus();
        // Typed as key events, so the text takes whatever format new input gets.
        QTest::keyClicks(re, QStringLiteral("new"));
        QCOMPARE(re->toPlainText(), QStringLiteral("new"));
        re->setSelection(0, 3);
        QCOMPARE(re->selectionCharFormat().size, 18);
        QCOMPARE(re->selectionCharFormat().style, FontStyle::Italic);
        // The document's default font stays at the editor size, so the 18 points come from the
        // control and not from the document default.
        QCOMPARE(re->document()->defaultFont().pointSize(), DocumentText::EditorPointSize);
    }

    // Without a page set-up every margin prints as 5 mm; after one of 15/20/15/20 mm, every print
    // uses those margins.
    void printingUsesThePageSetUpMargins()
    {
        // The PDF can only be read back through this tool, so the test is skipped rather than
        // failed where it is absent.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        ShellFixture f;
        TFmViewText &w = f.start();
        QTemporaryDir dir;
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        QString text;
        // Ninety numbered lines make the print run over more than one page; both the first line
        // and the last are looked for in the output.
        for (int line = 1; line <= 90; ++line)
            text += QStringLiteral("Строка %1 документа\n").arg(line);
        edit->RzRichEdit1->setPlainText(text);

        // Scripts the printer prompt to write a PDF with the given name into the temporary
        // directory and to accept, then triggers the print command and reads the file back.
        const auto printTo = [&](const QString &name) {
            f.prompts.answerPrinter([&dir, name](QPrinter &printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(dir.filePath(name));
                return true;
            });
            w.actions.FilePrintSetup1->trigger();
            return readPdf(dir.filePath(name));
        };

        const PdfText plain = printTo(QStringLiteral("plain.pdf"));
        QCOMPARE(plain.pages, 2);
        QVERIFY(plain.text.contains(QStringLiteral("Строка 1 документа")));
        QVERIFY(plain.text.contains(QStringLiteral("Строка 90 документа")));
        // The expected left edge is 5 mm, about 14.17 points, with 1.5 points of slack; the
        // failure message shows the measured value.
        QVERIFY2(qAbs(plain.firstWordLeft[0] - 5 * PointsPerMm) < 1.5,
                 qPrintable(QString::number(plain.firstWordLeft[0])));

        // Answers true only when the printer it is handed already holds 15/20/15/20 mm (left, top,
        // right, bottom), so the test also checks the margins the page set-up offers.
        f.prompts.answerPrinter([](QPrinter &printer) {
            const QMarginsF start = printer.pageLayout().margins(QPageLayout::Millimeter);
            return qFuzzyCompare(start.left(), 15.0) && qFuzzyCompare(start.top(), 20.0) &&
                   qFuzzyCompare(start.right(), 15.0) && qFuzzyCompare(start.bottom(), 20.0);
        });
        w.actions.FilePageSetup1->trigger();
        // Stored in hundredths of a millimetre: 15 mm is 1500 and 20 mm is 2000.
        QCOMPARE(edit->RzRichEdit1->pageMargins(), (PageMargins{1500, 2000, 1500, 2000}));

        // Printed twice, so the margins are shown to hold for later prints and not only for the
        // first.
        for (const QString &name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}) {
            const PdfText set = printTo(name);
            // At least two pages, because wider margins leave less room on each page; the left
            // edge is expected at 15 mm, about 42.52 points.
            QVERIFY(set.pages >= 2);
            QVERIFY2(qAbs(set.firstWordLeft[0] - 15 * PointsPerMm) < 1.5,
                     qPrintable(QString::number(set.firstWordLeft[0])));
        }
    }

    // A print that cannot be finished leaves no file behind.
    void aFailedPrintLeavesNoFile()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        QTemporaryDir dir;
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        // On the same hundredths scale, 20000 is 200 mm on every side, which leaves no room for
        // text.
        edit->RzRichEdit1->setPageMargins({20000, 20000, 20000, 20000});
        // A printer of the test's own is handed straight to printEditWindow, so no printer prompt
        // is involved.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        // The error box that the failed print shows is answered with 0.
        f.prompts.answerMessage(0);
        QVERIFY(!w.printEditWindow(*edit, printer));
        // Hidden files are listed too, so not even a partial file may remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The user is told why nothing was printed.
        QCOMPARE(f.prompts.shown().size(), 1);
        QCOMPARE(f.prompts.shown().first().text, QStringLiteral("Ошибка печати"));
        QCOMPARE(f.prompts.shown().first().details,
                 QStringLiteral("Поля страницы не оставляют места для текста."));

        // A print stopped after its first page reports that it did not finish.
        edit->RzRichEdit1->setPageMargins({});
        edit->RzRichEdit1->setPlainText(QStringLiteral("line\n").repeated(200));
        int seen = 0;
        // The callback returns true on its first call, when seen becomes 1, and false on its
        // second, so printing stops after the first page and printDocument reports that it did not
        // finish.
        QVERIFY(!edit->RzRichEdit1->printDocument(printer, [&seen](int, int) { return ++seen < 2; }));
    }
};

QTEST_MAIN(TestFormat)
#include "test_format.moc"
