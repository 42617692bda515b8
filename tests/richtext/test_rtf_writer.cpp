/*
 * Tests for writeRtf, the RTF writer. Each test builds a QTextDocument, either from a Doc
 * description passed to build() or with a QTextCursor, writes it, and compares exact bytes. The
 * checks cover the header, the font and colour tables, how characters are escaped for each
 * charset, how pictures and lists are written, and how paragraph and run formatting is emitted.
 * Several tests read the output back with readRtf and require that a second write gives the same
 * bytes, so reader and writer are tested as a pair.
 */
#include "support/rich_test_support.h"

#include "richtext/picture_display.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextImageFormat>
#include <QUrl>

using namespace RichTest;

namespace {

// Values passed to Format as a font's charset. attributesAndTables shows them in the font table as
// \fcharset204 and \fcharset0.
constexpr int Cyrillic = 204;
constexpr int Western = 0;

// A paragraph with a single run of text in the given format. The trailing {} is the default block
// format, so the paragraph is left-aligned with no indents.
Para para(const QString &text, const QTextCharFormat &format = Format())
{
    return {{{text, format}}, {}};
}

// A single run in the default Format, with only the block alignment set. Left alignment adds
// nothing after \pard, while centre, right and justify add \qc, \qr and \qj.
Para aligned(const QString &text, Qt::Alignment alignment)
{
    QTextBlockFormat block;
    block.setAlignment(alignment);
    return {{{text, Format()}}, block};
}

// The first option is the ANSI code page, written as \ansicpg1251. With the default second option
// of -1, the document font comes out as \fcharset204 (see attributesAndTables). Passing 1 gives
// \fcharset1 instead.
QByteArray write(const Doc &doc, const RtfWriteOptions &options = {1251, -1})
{
    QTextDocument document;
    build(document, doc);
    return writeRtf(document, options);
}

// The text part of the output: everything after the header.
QByteArray body(const QByteArray &rtf)
{
    // The marker is 17 bytes long (10 + 4 + 1 + 2), so the result starts at the first paragraph's
    // \pard. The header must be present: if it is missing, indexOf returns -1 and mid would start
    // at byte 16.
    return rtf.mid(rtf.indexOf("\\viewkind4\\uc1 \r\n") + 17);
}

} // namespace

class TestRtfWriter : public QObject
{
    Q_OBJECT

private slots:
    // Even a document with no text gets a complete file: a one-entry font table, one \pard
    // paragraph ending in \par, and the closing brace. \fs24 is the editor default of 12 pt
    // written in half-points.
    void emptyDocumentIsCompleteRtf()
    {
        QTextDocument document;
        DocumentText::setEditorDefaults(document);
        QCOMPARE(
            writeRtf(document, {1251, 1}),
            QByteArray(
                "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset1 Tahoma;}}\r\n"
                "\\viewkind4\\uc1 \r\n"
                "\\pard \\plain\\f0\\fs24 \\par\r\n}\r\n"));
    }

    // Each row gives the text of one Arial run, that font's charset, and the exact bytes expected
    // between the run's formatting and \par.
    void characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("rtf specials") << QStringLiteral("a\\b{c}") << Cyrillic << QByteArray("a\\\\b\\{c\\}");
        // A tab becomes the \tab control word and U+2028 becomes \line. Each is followed by a
        // space that ends the control word.
        QTest::newRow("tab and line break")
            << QStringLiteral("a\tb\u2028c") << Cyrillic << QByteArray("a\\tab b\\line c");
        QTest::newRow("cyrillic in its code page")
            << QStringLiteral("Жук") << Cyrillic << QByteArray("\\'c6\\'f3\\'ea");
        QTest::newRow("cyrillic in a western font")
            << QStringLiteral("Жук") << Western << QByteArray("\\u1046?\\u1091?\\u1082?");
        QTest::newRow("euro in 1252") << QStringLiteral("€é") << Western << QByteArray("\\'80\\'e9");
        // Charset 1 uses the ANSI code page, 1251, where Ё has a single-byte code.
        QTest::newRow("default charset is the ansi code page")
            << QStringLiteral("Ё") << 1 << QByteArray("\\'a8");
        QTest::newRow("central european") << QStringLiteral("ř") << 238 << QByteArray("\\'f8");
        QTest::newRow("beyond 32767 is negative")
            << QStringLiteral("\uF8FF") << Cyrillic << QByteArray("\\u-1793?");
        // The character is written as its UTF-16 halves: D83D is 55357 → −10179, and DE00 is 56832
        // → −8704.
        QTest::newRow("surrogate pair")
            << QStringLiteral("😀") << Cyrillic << QByteArray("\\u-10179?\\u-8704?");
        // Form feed (12), ESC (27) and DEL (127) are never written as raw bytes, even though they
        // fit in the code page.
        QTest::newRow("controls and DEL as unicode")
            << QStringLiteral("\f\x1b\x7f") << Cyrillic << QByteArray("\\u12?\\u27?\\u127?");
        QTest::newRow("double-byte page keeps its characters as unicode")
            << QStringLiteral("中") << 134 << QByteArray("\\u20013?");
    }
    void characters()
    {
        QFETCH(QString, text);
        QFETCH(int, charset);
        QFETCH(QByteArray, expected);
        // Arial is the first font after the document's own, so it becomes \f1, and 12 pt becomes
        // \fs24.
        const QByteArray out = body(write({para(text, Format(QStringLiteral("Arial"), 12, charset))}));
        QCOMPARE(out, "\\pard \\plain\\f1\\fs24 " + expected + "\\par\r\n}\r\n");
    }

    // Checks the numbering of the font and colour tables, the attribute words, and that character
    // formatting is written only when it changes.
    void attributesAndTables()
    {
        const Doc doc{
            {{{QStringLiteral("a"),
               Format(QStringLiteral("Arial"), 10.5, Western).bold().italic().color(0xFF0000)},
              {QStringLiteral("b"),
               Format(QStringLiteral("Courier New"), 8, Cyrillic).underline().strike().back(0x00FF00)},
              {QStringLiteral("c"),
               Format(QStringLiteral("Arial"), 10.5, Western).color(0x00FF00).back(0xFF0000)}},
             {}},
            aligned(QStringLiteral("d"), Qt::AlignHCenter),
            aligned(QStringLiteral("e"), Qt::AlignRight),
            aligned(QStringLiteral("f"), Qt::AlignJustify),
        };
        const QByteArray rtf = write(doc);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"));
        // The document's own font is font 0, the others follow in order of first use.
        QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}{\\f1\\fnil\\fcharset0 Arial;}"
                             "{\\f2\\fnil\\fcharset204 Courier New;}}"));
        // Colours are numbered in order of first use and shared by text and background.
        QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"));
        // Sizes are doubled into half-points (10.5 → 21, 8 → 16). Background colours use
        // \highlight with the same table index as \cf. Paragraph d switches back to the default
        // font, so it starts with \plain. Paragraphs e and f keep d's format, so after \pard they
        // carry only their alignment.
        QCOMPARE(body(rtf), QByteArray("\\pard \\plain\\f1\\fs21\\b\\i\\cf1 a"
                                       "\\plain\\f2\\fs16\\ul\\strike\\highlight2 b"
                                       "\\plain\\f1\\fs21\\cf2\\highlight1 c\\par\r\n"
                                       "\\pard\\qc \\plain\\f0\\fs24 d\\par\r\n"
                                       "\\pard\\qr e\\par\r\n"
                                       "\\pard\\qj f\\par\r\n}\r\n"));
    }

    // The output depends only on the document: two writes match byte for byte, and no generator
    // group is added.
    void sameDocumentSameBytes()
    {
        const Doc doc{
            para(QStringLiteral("один"), Format().color(0x123456)),
            para(QStringLiteral("two"), Format(QStringLiteral("Arial"), 14, Western).back(0xABCDEF))};
        const QByteArray first = write(doc);
        QCOMPARE(write(doc), first);
        QVERIFY(!first.contains("generator"));
    }

    // The image is 3×2 pixels but is shown at 30×20. \picw and \pich carry the pixel size, while
    // \picwgoal and \pichgoal are 15 times the shown size (30 → 450, 20 → 300). 89504e47 is the
    // start of a PNG file in hex.
    void pictureAsPng()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QTextDocument document;
        DocumentText::setEditorDefaults(document);
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("image1")), image);
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("x"));
        QTextImageFormat format;
        format.setName(QStringLiteral("image1"));
        format.setWidth(30);
        format.setHeight(20);
        cursor.insertImage(format);
        const QByteArray rtf = writeRtf(document, {1251, 1});
        QVERIFY(rtf.contains("{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300\r\n89504e47"));

        QTextDocument back;
        QVERIFY(readRtf(rtf, back).ok);
        // The picture reads back as U+FFFC, the character QTextDocument uses for an inline object.
        QCOMPARE(back.toRawText(), QStringLiteral("x\uFFFC"));
        QTextCursor atImage(&back);
        atImage.setPosition(2); // the format of the character before the cursor: the picture
        const QTextImageFormat read = atImage.charFormat().toImageFormat();
        QVERIFY(read.isImageFormat());
        // The goal sizes divided by 15 restore the shown size of 30×20.
        QCOMPARE(read.width(), 30.0);
        QCOMPARE(read.height(), 20.0);
        const QImage readImage =
            QImage::fromData(back.resource(QTextDocument::ImageResource, QUrl(read.name())).toByteArray());
        QCOMPARE(readImage.size(), QSize(3, 2));
        QCOMPARE(readImage.pixelColor(1, 1), QColor(Qt::red));
    }

    // A picture read is written back with the same bytes: a JPEG stays that JPEG, and a kind
    // we cannot show comes back with its own control words.
    void picturesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("group");    // the \\pict group as read
        QTest::addColumn<QByteArray>("expected"); // as written
        // A gradient gives the JPEG real content. The group as read has no \picw or \pich, so the
        // writer adds 40 and 30 from the decoded picture.
        QImage photo(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 0xFF));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photo.save(&buffer, "JPEG", 83));
        QTest::newRow("jpeg") << "{\\pict\\jpegblip\\picwgoal600\\pichgoal450 " + jpeg.toHex() + "}"
                              << "{\\pict\\jpegblip\\picw40\\pich30\\picwgoal600\\pichgoal450\r\n" +
                                     jpeg.toHex();
        // A kind of picture that cannot be shown keeps every control word it was read with, and
        // its hex data.
        QTest::newRow("metafile")
            << QByteArray("{\\pict\\wmetafile8\\picw2117\\pich1323\\picwgoal1200\\pichgoal750 "
                          "0100090000035f00000000000000}")
            << QByteArray("{\\pict\\wmetafile8\\picw2117\\pich1323\\picwgoal1200\\pichgoal750\r\n"
                          "0100090000035f00000000000000\r\n}");
        QTest::newRow("device-independent bitmap")
            << QByteArray("{\\pict\\dibitmap0\\wbmbitspixel24\\picw1\\pich1 28000000ff00}")
            << QByteArray("{\\pict\\dibitmap0\\wbmbitspixel24\\picw1\\pich1\r\n28000000ff00\r\n}");
        // Bytes that are not a PNG under \pngblip are kept as read, without \picw or \pich added.
        QTest::newRow("png word over other bytes")
            << QByteArray("{\\pict\\pngblip\\picwgoal20 0a0b0c}")
            << QByteArray("{\\pict\\pngblip\\picwgoal20\r\n0a0b0c\r\n}");
    }
    void picturesKeepTheirBytes()
    {
        QFETCH(QByteArray, group);
        QFETCH(QByteArray, expected);
        QTextDocument document;
        // The picture sits between x and y, so the document text is three characters long.
        QVERIFY(readRtf("{\\rtf1\\ansi x" + group + "y}", document).ok);
        QCOMPARE(document.toRawText(), QStringLiteral("x\uFFFCy"));
        const QByteArray rtf = writeRtf(document, {1251, 1});
        // Line breaks are removed from both sides, so where the writer breaks the hex into lines
        // does not affect the match.
        QVERIFY2(QByteArray(rtf).replace("\r\n", "").contains(QByteArray(expected).replace("\r\n", "")),
                 rtf.constData());
        // The control words and the line break after them must match exactly, up to the first
        // newline.
        QVERIFY2(rtf.contains(expected.left(expected.indexOf('\n') + 1)), rtf.constData());
        // And again: the same bytes.
        QTextDocument back;
        QVERIFY(readRtf(rtf, back).ok);
        QCOMPARE(writeRtf(back, {1251, 1}), rtf);
    }

    // What is shown is decoded at the size shown; the bytes stay in the document.
    void picturesAreDecodedForDisplayOnly()
    {
        // A 400×300 picture shown at 600×450 twips, which is 40×30 under the 15-per-unit rule
        // above, fits on the 200×100 canvas.
        QImage red(400, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(red.save(&buffer, "JPEG"));
        QTextDocument document;
        QVERIFY(readRtf("{\\rtf1\\ansi {\\pict\\jpegblip\\picwgoal600\\pichgoal450 " + jpeg.toHex() + "}}",
                        document)
                    .ok);
        PictureDisplay::install(&document);
        QImage canvas(200, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        document.drawContents(&painter);
        painter.end();
        // The layout is taller than the picture's 30 units, so the picture takes up space.
        QCOMPARE(document.documentLayout()->documentSize().toSize().height() > 30, true);
        const QColor shown = canvas.pixelColor(20, 15);
        // JPEG is lossy, so the check uses thresholds rather than pure red. The point (20, 15)
        // lies inside the picture.
        QVERIFY2(shown.red() > 200 && shown.green() < 60, qPrintable(shown.name()));
        // The resource still holds the original JPEG bytes, not a decoded or re-encoded image.
        QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("rtf-image-1")))
                     .toByteArray(),
                 jpeg);
    }

    // Bullets and numbers are written both ways a rich-edit control writes them: the paragraph
    // numbering it applies itself and the marker text that other readers show.
    void listParagraphs()
    {
        QTextDocument document;
        DocumentText::setEditorDefaults(document);
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("dot"));
        // The first paragraph is a disc list. A new block then starts a separate decimal list
        // holding "one" and "two".
        cursor.createList(QTextListFormat::ListDisc);
        cursor.insertBlock();
        cursor.createList(QTextListFormat::ListDecimal);
        cursor.insertText(QStringLiteral("one"));
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("two"));
        const QByteArray rtf = writeRtf(document, {1251, 1});
        // The bullet needs the Symbol font, which becomes \f1 with charset 2. \'b7 is the bullet's
        // code in that font.
        QVERIFY(rtf.contains("{\\f1\\fnil\\fcharset2 Symbol;}"));
        QVERIFY(rtf.contains(
            "\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}{\\pntext\\f1\\'b7\\tab}"));
        // The second decimal item gets the marker text 2.
        QVERIFY(rtf.contains("{\\pntext 2.\\tab}"));

        QTextDocument back;
        QVERIFY(readRtf(rtf, back).ok);
        // The text read back starts each paragraph with its marker and a tab. The Symbol bullet
        // comes back as U+00B7.
        QCOMPARE(back.toPlainText(), QStringLiteral("\u00B7\tdot\n1.\tone\n2.\ttwo"));
    }

    // Whatever the editor can put into a document comes back from our reader unchanged, and
    // writing it again gives the same bytes.
    void roundTrip_data()
    {
        QTest::addColumn<Doc>("doc");
        QTest::newRow("plain") << Doc{para(QStringLiteral("Hello, world"))};
        // No paragraphs at all; the empty-document test shows the writer still emits one \par.
        QTest::newRow("empty document") << Doc{};
        QTest::newRow("empty paragraphs") << Doc{para({}), para(QStringLiteral("a")), para({}), para({})};
        QTest::newRow("styles") << Doc{
            {{{QStringLiteral("b"), Format().bold()},
              {QStringLiteral("i"), Format().italic()},
              {QStringLiteral("u"), Format().underline()},
              {QStringLiteral("s"), Format().strike()},
              {QStringLiteral("all"), Format().bold().italic().underline().strike()}},
             {}}};
        // 10.5 pt checks that half-point sizes survive the trip exactly.
        QTest::newRow("sizes") << Doc{{{{QStringLiteral("7"), Format(QStringLiteral("Arial"), 7)},
                                        {QStringLiteral("10.5"), Format(QStringLiteral("Arial"), 10.5)},
                                        {QStringLiteral("72"), Format(QStringLiteral("Arial"), 72)}},
                                       {}}};
        // A semicolon ends each font table entry, so a font name containing one must survive. So
        // must a Cyrillic font name.
        QTest::newRow("fonts and charsets")
            << Doc{para(QStringLiteral("Hello"), Format(QStringLiteral("Arial"), 12, Western)),
                   para(QStringLiteral("Привет"), Format(QStringLiteral("Times New Roman"), 12, Cyrillic)),
                   para(QStringLiteral("Žluťoučký kůň"), Format(QStringLiteral("Courier New"), 12, 238)),
                   para(QStringLiteral("Ελληνικά"), Format(QStringLiteral("Arial"), 12, 161)),
                   para(QStringLiteral("Журнал"), Format(QStringLiteral("Шрифт; с точкой"), 12, Cyrillic))};
        // "auto" has no colour set, unlike explicit black on white. "odd" uses one colour for both
        // text and background, which share a single table entry.
        QTest::newRow("colours") << Doc{
            {{{QStringLiteral("red"), Format().color(0xFF0000)},
              {QStringLiteral("auto"), Format()},
              {QStringLiteral("odd"), Format().color(0x123456).back(0x123456)},
              {QStringLiteral("black on white"), Format().color(0).back(0xFFFFFF)},
              {QStringLiteral("marked"), Format().back(0xFFFF00)}},
             {}}};
        QTextBlockFormat indented;
        indented.setLeftMargin(40);
        indented.setRightMargin(20);
        // A negative first-line indent gives a hanging first line.
        indented.setTextIndent(-12);
        indented.setAlignment(Qt::AlignJustify);
        QTest::newRow("alignment and indents") << Doc{aligned(QStringLiteral("left"), Qt::AlignLeft),
                                                      aligned(QStringLiteral("centre"), Qt::AlignHCenter),
                                                      aligned(QStringLiteral("right"), Qt::AlignRight),
                                                      {{{QStringLiteral("indented"), Format()}}, indented},
                                                      aligned(QStringLiteral("justified"), Qt::AlignJustify)};
        // Characters that code page 1251 lacks, including a surrogate pair, plus Cyrillic in a
        // font whose charset has none.
        QTest::newRow("outside the code page")
            << Doc{para(QStringLiteral("中文 😀 \uF8FF € Ё"), Format()),
                   para(QStringLiteral("Привет"), Format(QStringLiteral("Arial"), 12, Western))};
        QTest::newRow("rtf specials, tabs and line breaks")
            << Doc{para(QStringLiteral("a\\b{c}d;e\tf\u2028g\u00A0h"))};
        // Every C0 control except \n and \r, plus DEL and U+0085.
        QString controls;
        for (char16_t c = 1; c < 0x20; ++c) {
            if (c != u'\n' && c != u'\r') // paragraph ends in a QTextDocument, never characters
                controls += QChar(c);
        }
        controls += QChar(0x7F);
        controls += QChar(0x85);
        QTest::newRow("control characters")
            << Doc{para(QStringLiteral("form\ffeed\vtab\x1b[1mesc\x7f")), para(controls, Format().bold())};
        // Paragraph y repeats x's bold format and z drops it, so formatting carried across \pard
        // must be reset correctly.
        QTest::newRow("formats repeat across paragraphs")
            << Doc{para(QStringLiteral("x"), Format().bold()), para(QStringLiteral("y"), Format().bold()),
                   para(QStringLiteral("z"), Format())};
    }
    void roundTrip()
    {
        QFETCH(Doc, doc);
        QTextDocument original;
        build(original, doc);
        // The writer is given the same options that the second write uses below, so the two
        // outputs can be compared byte for byte.
        const QByteArray rtf = writeRtf(original, {1251, DocumentText::EditorCharset});

        QTextDocument back;
        // The reader fills in the editor defaults, matching what build gives the original, so
        // describe compares like with like.
        DocumentText::setEditorDefaults(back);
        const RtfReadResult read = readRtf(rtf, back, {1251});
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(describe(back), describe(original));
        // Writing what was read must reproduce the first output exactly.
        QCOMPARE(writeRtf(back, {1251, DocumentText::EditorCharset}), rtf);
    }
};

// Generates main(), which runs every private slot in order, with each _data slot feeding its test.
QTEST_MAIN(TestRtfWriter)
#include "test_rtf_writer.moc"
