/*
 * Tests RichEdit through its own API and through what it draws and prints. Selections report their
 * format as a ReportedCharFormat, with colours packed as 0x00BBGGRR and 0 for automatic. Lines are
 * paragraphs since wrapping is off, the caret signal counts from one, and printRect turns page
 * margins into a pixel rectangle for printDocument's PDF. Loading and saving move between RTF and
 * plain text with code pages and byte-order marks, and under a dark theme ReadableText overlays
 * keep automatic text readable for the lines in view. fill, darken and linePixels build documents
 * and measure rendered pixels.
 */
#include "support/rich_test_support.h"

#include "editor/readable_text.h"
#include "editor/richedit.h"
#include "platform/codepage.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace RichTest;

// Lets ReportedCharFormat serve as a QFETCH column.
Q_DECLARE_METATYPE(ReportedCharFormat)

namespace {

ReportedCharFormat reported(const QString &name, int size, std::uint32_t color, int charset,
                            std::uint8_t style, std::uint32_t back)
{
    return {name, size, color, charset, style, back};
}

// The document's existing first block takes the first paragraph, so a block with the paragraph's
// format is inserted only from the second paragraph on. Each run keeps its own character format.
void fill(RichEdit &edit, const Doc &doc)
{
    QTextCursor cursor(edit.document());
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(doc[i].block);
        for (const Run &run : doc[i].runs)
            cursor.insertText(run.text, run.format);
    }
}

// A dark theme's editor: light automatic text on a dark field.
void darken(RichEdit &edit)
{
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, QColor(0x23, 0x27, 0x2a));
    palette.setColor(QPalette::Text, QColor(0xe3, 0xe7, 0xea));
    edit.setPalette(palette);
}

// Pixels of a line as drawn: the glyphs in the theme's light text colour and the dark ones,
// counted where the line's own yellow background lies.
struct LinePixels
{
    int light = 0;
    int dark = 0;
    int yellow = 0;
};

// The block's layout rectangle is in document coordinates, so it is shifted by the viewport's
// position into the grabbed widget image. A first pass finds the horizontal span of yellow pixels,
// with left and right starting crossed so that a line without yellow keeps left > right.
LinePixels linePixels(const QImage &shot, const RichEdit &edit, int line)
{
    const QTextBlock block = edit.document()->findBlockByNumber(line);
    const QRect rect = edit.document()->documentLayout()->blockBoundingRect(block).toRect().translated(
        edit.viewport()->pos());
    int left = rect.right(), right = rect.left();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 255, 0))
                left = std::min(left, x), right = std::max(right, x);
    if (left > right) // no yellow: the whole line
        left = rect.left(), right = rect.right();
    LinePixels pixels;
    // Only that span is counted: pure yellow, light where red and blue exceed 180 (the theme's
    // text colour passes, while yellow's zero blue does not), and dark where red and green are
    // below 60.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = left; x <= right; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(Qt::yellow))
                ++pixels.yellow;
            else if (c.red() > 180 && c.blue() > 180)
                ++pixels.light;
            else if (c.red() < 60 && c.green() < 60)
                ++pixels.dark;
        }
    }
    return pixels;
}

// Each "/Type /Pages" also contains "/Type /Page", so subtracting the page-tree entries leaves the
// pages. Three pages under one tree count 4 − 1 = 3.
int pdfPages(const QByteArray &pdf)
{
    return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
}

} // namespace

class TestRichEdit : public QObject
{
    Q_OBJECT

private slots:
    // Colours given as 0xRRGGBB come back byte-swapped: 0x123456 becomes 0x563412 and red 0xFF0000
    // becomes 0x0000FF. Explicit black reads as 0 like the automatic colour, 10.5 points is cut to
    // 10, and a bare QTextCharFormat reports the control's own font and size.
    void selectionFormatAsTheWindowSystemReadsIt_data()
    {
        QTest::addColumn<QTextCharFormat>("format");
        QTest::addColumn<ReportedCharFormat>("expected");
        QTest::newRow("typed text: the control's font, automatic colour, no background")
            << QTextCharFormat() << reported(QStringLiteral("Tahoma"), 12, 0, 1, 0, 0);
        QTest::newRow("bold red, half points dropped")
            << QTextCharFormat(Format(QStringLiteral("Arial"), 10.5, 204).bold().color(0xFF0000))
            << reported(QStringLiteral("Arial"), 10, 0x0000FF, 204, FontStyle::Bold, 0);
        QTest::newRow("italic underline strike on green")
            << QTextCharFormat(Format().italic().underline().strike().back(0x00FF00))
            << reported(QStringLiteral("Tahoma"), 12, 0, 204,
                        FontStyle::Italic | FontStyle::Underline | FontStyle::StrikeOut, 0x00FF00);
        QTest::newRow("colours are 0x00BBGGRR")
            << QTextCharFormat(Format(QStringLiteral("Arial"), 9, 0).color(0x123456).back(0xABCDEF))
            << reported(QStringLiteral("Arial"), 9, 0x563412, 0, 0, 0xEFCDAB);
        QTest::newRow("explicit black on black reads as 0")
            << QTextCharFormat(Format().color(0).back(0))
            << reported(QStringLiteral("Tahoma"), 12, 0, 204, 0, 0);
    }
    void selectionFormatAsTheWindowSystemReadsIt()
    {
        QFETCH(QTextCharFormat, format);
        QFETCH(ReportedCharFormat, expected);
        RichEdit edit;
        fill(edit, {{{{QStringLiteral("word"), format}}, {}}});
        // The selection starts inside the single run, so the run's format is reported.
        edit.setSelection(1, 2);
        QCOMPARE(edit.selectionCharFormat(), expected);
    }

    void selectionReportsItsFirstCharacter()
    {
        RichEdit edit;
        fill(edit,
             {{{{QStringLiteral("ab"), Format().bold()}, {QStringLiteral("cd"), Format().italic()}}, {}}});
        // The report follows the first selected character: from 1 that is 'b', bold; from 2 it is
        // 'c', italic.
        edit.setSelection(1, 2);
        QCOMPARE(edit.selectionCharFormat().style, FontStyle::Bold);
        edit.setSelection(2, 2);
        QCOMPARE(edit.selectionCharFormat().style, FontStyle::Italic);
        edit.setSelection(1, 0); // the caret: what typing would continue
        QCOMPARE(edit.selectionCharFormat().style, FontStyle::Bold);
    }

    void formatsSetOnTheSelectionReadBack()
    {
        RichEdit edit;
        fill(edit, {{{{QStringLiteral("one two"), Format()}}, {}}});
        // Selects "two", which starts after the space at 4.
        edit.setSelection(4, 3);
        const ReportedCharFormat font = reported(QStringLiteral("Courier New"), 14, 0x0000FF, 0,
                                                 FontStyle::Bold | FontStyle::Underline, 0);
        // Reading back the same value shows that font, size, colour, charset and styles are all
        // applied.
        edit.setSelectionCharFormat(font);
        QCOMPARE(edit.selectionCharFormat(), font);

        // Setting only the background leaves the other fields as they were.
        edit.setSelectionBackground(0x00FFFF);
        ReportedCharFormat withBack = font;
        withBack.backColor = 0x00FFFF;
        QCOMPARE(edit.selectionCharFormat(), withBack);

        // The automatic colour given back stays automatic, also through RTF.
        edit.setSelectionCharFormat(reported(QStringLiteral("Arial"), 11, 0, 204, 0, 0));
        // A colour of 0 is set as automatic, so the RTF carries no \cf colour reference.
        QVERIFY(!edit.saveToData(1251).contains("\\cf"));
        edit.setSelection(0, 3);
        // The untouched "one" still reports the defaults, so the earlier changes stayed inside
        // their selection.
        QCOMPARE(edit.selectionCharFormat(), reported(QStringLiteral("Tahoma"), 12, 0, 204, 0, 0));
    }

    void linesAreParagraphs()
    {
        RichEdit edit;
        // Wrapping is off, so each paragraph is exactly one line. Line starts count one position
        // per break: "ab" plus its break gives 3, "cde" plus its break gives 7, and the empty line
        // gives 8. A line past the end gives -1.
        QCOMPARE(edit.lineWrapMode(), QTextEdit::NoWrap);
        edit.setPlainText(QStringLiteral("ab\ncde\n\nf"));
        QCOMPARE(edit.lineCount(), 4);
        QCOMPARE(QList<int>({edit.lineIndex(0), edit.lineIndex(1), edit.lineIndex(2), edit.lineIndex(3)}),
                 QList<int>({0, 3, 7, 8}));
        QCOMPARE(edit.lineIndex(4), -1);
        QCOMPARE(edit.lineLength(1), 3);
        QCOMPARE(edit.lineLength(2), 0);
        QCOMPARE(edit.lineFromChar(2), 0); // the paragraph break belongs to its line
        QCOMPARE(edit.lineFromChar(4), 1);
        QCOMPARE(edit.lineFromChar(7), 2);
        QCOMPARE(edit.lineFromChar(1000), 3);
        edit.setSelection(5, 4);
        QCOMPARE(edit.lineFromChar(-1), 1);
        QCOMPARE(edit.selectionStart(), 5);
        QCOMPARE(edit.selectionLength(), 4);
        // QTextCursor reports paragraph breaks as U+2029, so the four selected characters are "e",
        // two breaks and "f".
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("e\u2029\u2029f"));

        // 5000 characters with no break stay a single line.
        edit.setPlainText(QString(5000, u'x'));
        QCOMPARE(edit.lineCount(), 1);
    }

    // Paragraphs without a direction of their own read left to right, new, typed and loaded
    // alike, so the layout never scans their text for one.
    void paragraphsReadLeftToRight()
    {
        RichEdit edit;
        QCOMPARE(edit.document()->defaultTextOption().textDirection(), Qt::LeftToRight);
        edit.setPlainText(QStringLiteral("plain\nтекст"));
        QCOMPARE(edit.document()->lastBlock().textDirection(), Qt::LeftToRight);
        QVERIFY(edit.loadFromData("{\\rtf1\\ansi one\\par two}", 1251).ok);
        QCOMPARE(edit.document()->defaultTextOption().textDirection(), Qt::LeftToRight);
        QVERIFY(edit.loadFromData("plain text", 1251).ok);
        QCOMPARE(edit.document()->defaultTextOption().textDirection(), Qt::LeftToRight);
        QCOMPARE(edit.document()->firstBlock().textDirection(), Qt::LeftToRight);
    }

    void caretLineAndColumnCountFromOne()
    {
        RichEdit edit;
        edit.setPlainText(QStringLiteral("ab\ncde"));
        QSignalSpy spy(&edit, &RichEdit::caretLineColChanged);
        edit.setSelection(5, 0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last(), QVariantList({2, 3}));
        // Setting the same caret again emits nothing; the signal fires when the line or column
        // changes.
        edit.setSelection(5, 0);
        QCOMPARE(spy.size(), 1);
        edit.setSelection(0, 0);
        QCOMPARE(spy.last(), QVariantList({1, 1}));
    }

    void printRect_data()
    {
        // Margins are in hundredths of a millimetre, ordered left, top, right, bottom. 1500 gives
        // 75 pixels on the left and 2000 gives 100 at the top.
        QTest::addColumn<PageMargins>("margins");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QRect>("expected");
        // 127 dpi is exactly 5 pixels per millimetre; a 1000 x 1500 pixel page.
        QTest::newRow("zero margins are 5 mm") << PageMargins{} << 127 << QRect(25, 25, 950, 1450);
        QTest::newRow("page setup 15/20/15/20 mm")
            << PageMargins{1500, 2000, 1500, 2000} << 127 << QRect(75, 100, 850, 1300);
        // Half pixels round to even: 0.5 mm is 2.5 px, giving 2, and 1.5 mm is 7.5 px, giving 8.
        // These nonzero margins are kept, while zero becomes 5 mm.
        QTest::newRow("halves to even") << PageMargins{50, 150, 50, 150} << 127 << QRect(2, 8, 996, 1484);
        // At 600 dpi, 10 mm is 236.2 px, giving 236. The zero margins become 5 mm, which is 118.1
        // px, giving 118.
        QTest::newRow("600 dpi") << PageMargins{1000, 0, 0, 0} << 600
                                 << QRect(236, 118, 1000 - 118 - 236, 1500 - 236);
    }
    void printRect()
    {
        QFETCH(PageMargins, margins);
        QFETCH(int, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(RichEdit::printRect(margins, dpi, dpi, QSize(1000, 1500)), expected);
    }

    void printsEveryPageIntoThePdf()
    {
        QTemporaryDir dir;
        RichEdit edit;
        QStringList lines;
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral("Строка %1 of the document").arg(i);
        edit.setPlainText(lines.join(u'\n'));

        // Each call sets the margins, prints to the same PDF path and returns the file's bytes. A
        // refused print returns an empty array.
        auto print = [&](const PageMargins &margins) {
            edit.setPageMargins(margins);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
            printer.setDocName(QStringLiteral("Печать из Quorvel"));
            if (!edit.printDocument(printer))
                return QByteArray();
            QFile file(printer.outputFileName());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray narrow = print({});
        QVERIFY(narrow.startsWith("%PDF"));
        const int pages = pdfPages(narrow);
        // 150 lines must need more than one page; the count is shown if they do not.
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // The margins given for printing remain the editor's margins afterwards.
        QCOMPARE(edit.pageMargins(), PageMargins{});
        // Wide top and bottom margins leave less room on each page.
        QVERIFY(pdfPages(print({1500, 8000, 1500, 8000})) > pages);
        // Margins larger than the page leave nothing to print into.
        QVERIFY(print({0, 20000, 0, 20000}).isEmpty());
    }

    void loadsAndSavesUnderTheTextListRules()
    {
        RichEdit edit;
        const QByteArray rtf =
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\b \\'c6\\par}";
        // The RTF selects bold and a charset-204 font, and its escaped byte is decoded through
        // code page 1251. No size is given, so the default 12 applies, and loading leaves the
        // document unmodified.
        QVERIFY(edit.loadFromData(rtf, 1251).ok);
        QCOMPARE(edit.toPlainText(), QStringLiteral("Ж"));
        edit.setSelection(0, 1);
        QCOMPARE(edit.selectionCharFormat(),
                 reported(QStringLiteral("Arial"), 12, 0, 204, FontStyle::Bold, 0));
        QVERIFY(!edit.isModified());

        // In plain-text mode RTF is just text, and text keeps its byte-order mark.
        edit.setPlainTextMode(true);
        QVERIFY(edit.loadFromData(rtf, 1251).ok);
        QCOMPARE(edit.toPlainText(), QString::fromLatin1(rtf));
        const QByteArray utf16 = QByteArray("\xFF\xFE\x16\x04\x0D\x00\x0A\x00", 8);
        // A byte-order-marked UTF-16LE text with one line break loads as two lines. The encoding
        // is remembered, so saving gives the same bytes back, mark included.
        QVERIFY(edit.loadFromData(utf16, 1251).ok);
        QCOMPARE(edit.textEncoding(), TextEncoding::Utf16LeBom);
        QCOMPARE(edit.lineCount(), 2);
        QCOMPARE(edit.saveToData(1251), utf16);

        // A rich document saved as text is written in the code page.
        edit.setPlainTextMode(false);
        QVERIFY(edit.loadFromData(rtf, 1251).ok);
        // Switching to plain text after a rich load keeps the text. Saving then writes it as 1251
        // bytes: the same byte the RTF escaped.
        edit.setPlainTextMode(true);
        QCOMPARE(edit.saveToData(1251), QByteArray("\xc6"));

        edit.setPlainTextMode(false);
        // The edit is modified before the bad load. An unterminated group then fails with a
        // non-empty message.
        edit.insertPlainText(QStringLiteral("x"));
        QVERIFY(edit.isModified());
        const auto damaged = edit.loadFromData("{\\rtf1 {\\b never closed", 1251);
        QVERIFY(!damaged.ok);
        QVERIFY(!damaged.error.isEmpty());
    }

    // Under a dark theme, automatic text on a light background of its own is drawn dark and on
    // the editor's dark field light; the document keeps the automatic colour and its RTF.
    void automaticTextIsDrawnToReadOnWhatIsBehindIt()
    {
        RichEdit edit;
        darken(edit);
        edit.resize(400, 200);
        QTextCursor cursor(edit.document());
        cursor.insertText(QStringLiteral("plain line"));
        QTextCharFormat yellow;
        yellow.setBackground(Qt::yellow);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("yellow line"), yellow);
        // The RTF is taken before drawing, so the comparison at the end shows that drawing changed
        // nothing in the document.
        const QByteArray rtf = edit.saveToData(CodePage::ansi());

        // The whole widget is grabbed, frame included, which is why linePixels shifts by the
        // viewport's position.
        const QImage shot = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const LinePixels plain = linePixels(shot, edit, 0);
        QVERIFY2(plain.light > 20, "the theme's own colour on the editor's field");
        const LinePixels onYellow = linePixels(shot, edit, 1);
        QVERIFY(onYellow.yellow > 100);
        // On yellow, no glyph pixel is in the theme's light colour; the text there is drawn dark.
        QCOMPARE(onYellow.light, 0);
        QVERIFY2(onYellow.dark > 20, "dark glyphs on yellow");

        const QTextBlock drawn = edit.document()->findBlockByNumber(1);
        // The stored format still has no foreground brush, so drawing dark did not give the text a
        // colour of its own.
        QCOMPARE(drawn.begin().fragment().charFormat().foreground().style(), Qt::NoBrush);
        QCOMPARE(edit.saveToData(CodePage::ansi()), rtf);
    }

    // Only the lines in view are looked at, wherever the view stands in a long document.
    void onlyTheLinesInViewGetOverlays()
    {
        RichEdit edit;
        darken(edit);
        edit.resize(300, 200);
        QTextCharFormat white;
        white.setBackground(Qt::white);
        QTextCursor cursor(edit.document());
        // 5000 white-background lines make a document far taller than the 200-pixel view.
        for (int line = 0; line < 5000; ++line) {
            if (line > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("line %1").arg(line), white);
        }
        edit.moveCursor(QTextCursor::Start);
        const QList<QTextEdit::ExtraSelection> top = ReadableText::overlays(edit);
        // Fewer than 30 overlays shows that only the visible lines got one. At the top, the first
        // overlay starts at position 0 and draws black text on the white background.
        QVERIFY(!top.isEmpty() && top.size() < 30);
        QCOMPARE(top.first().cursor.selectionStart(), 0);
        QCOMPARE(top.first().format.foreground().color(), QColor(Qt::black));

        edit.moveCursor(QTextCursor::End);
        // ensureCursorVisible scrolls the view to the end, and the overlays follow it.
        edit.ensureCursorVisible();
        const QList<QTextEdit::ExtraSelection> bottom = ReadableText::overlays(edit);
        QVERIFY(!bottom.isEmpty() && bottom.size() < 30);
        // characterCount includes the closing paragraph separator, so an overlay ending one before
        // it reaches the document's last character.
        QCOMPARE(bottom.last().cursor.selectionEnd(), edit.document()->characterCount() - 1);
    }
};

// QTEST_MAIN creates a full application, which the widgets, painting and printing need.
QTEST_MAIN(TestRichEdit)
#include "test_richedit.moc"
