/*
 * Checks that the RTF writer and reader agree, using documents built at random. buildRandom makes
 * paragraphs with random alignment and runs, each run with a random font family, size, charset,
 * styles and colours, then sometimes drops small pictures into the text. writeReadWrite writes
 * such a document in a random code page, reads it back into a document given the editor defaults,
 * and compares the formats, the raw text and the bytes of a second write. PropertyCases drives the
 * random generator for each case, and cleanup passes any failed case to
 * PropertyCases::reportFailure.
 */
#include "property_cases.h"
#include "support/rich_test_support.h"

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QImage>
#include <QTextImageFormat>
#include <QUrl>

using namespace RichTest;

namespace {

// Number of random documents PropertyCases is asked to try in each property test.
constexpr int Cases = 60;

// The last family holds Cyrillic letters and a semicolon, so the writer's font table must carry a
// name with non-Latin text and a character that RTF uses to end a font entry.
const QList<QString> Families = {QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                                 QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                                 QStringLiteral("Шрифт; с точкой")};
// Western, default, Cyrillic, Central European, Greek, Turkish, Baltic, Shift-JIS, GB2312.
const QList<int> Charsets = {0, 1, 204, 238, 161, 162, 186, 128, 134};
// Each case writes and reads in one of these code pages, so text outside a page must travel by
// other means than its bytes.
const QList<int> CodePages = {1251, 1252, 1250, 932};
const QList<Qt::Alignment> Alignments = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

QTextCharFormat randomFormat(QRandomGenerator64 &random)
{
    // A value from 2 to 144 halved gives sizes from 1.0 to 72.0 points in half-point steps, for
    // example 25 gives 12.5, so fractional sizes are also covered.
    Format format(Gen::pick(random, Families), Gen::between(random, 2, 144) / 2.0,
                  Gen::pick(random, Charsets));
    if (Gen::chance(random, 30))
        format.bold();
    if (Gen::chance(random, 30))
        format.italic();
    if (Gen::chance(random, 20))
        format.underline();
    if (Gen::chance(random, 20))
        format.strike();
    if (Gen::chance(random, 40))
        format.color(QRgb(random.bounded(0x1000000)));
    if (Gen::chance(random, 30))
        format.back(QRgb(random.bounded(0x1000000)));
    return format;
}

// Paragraphs of runs in several scripts and formats: empty ones, long runs, pictures among them.
void buildRandom(QRandomGenerator64 &random, QTextDocument &document)
{
    Doc doc;
    const int paragraphs = Gen::between(random, 0, 8);
    for (int p = 0; p < paragraphs; ++p) {
        Para para;
        para.block.setAlignment(Gen::pick(random, Alignments));
        // Sometimes a paragraph gets no runs at all, which gives the empty paragraphs named in the
        // comment above.
        const int runs = Gen::chance(random, 15) ? 0 : Gen::between(random, 1, 5);
        for (int r = 0; r < runs; ++r)
            para.runs << Run{Gen::text(random, Gen::chance(random, 5) ? 3000 : 20), randomFormat(random)};
        doc << para;
    }
    build(document, doc);

    // Pictures go in after build so that they land at a random character position and can split a
    // run, not only between runs.
    const int pictures = Gen::chance(random, 30) ? Gen::between(random, 1, 2) : 0;
    // The isEmpty check leaves a document with no characters without pictures.
    for (int i = 0; i < pictures && !document.isEmpty(); ++i) {
        QImage image(Gen::between(random, 1, 6), Gen::between(random, 1, 6), QImage::Format_RGB32);
        image.fill(QColor::fromRgb(QRgb(random.bounded(0x1000000))));
        const QString name = QStringLiteral("picture%1").arg(i);
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(image.width() * Gen::between(random, 1, 20));
        format.setHeight(image.height() * Gen::between(random, 1, 20));
        QTextCursor cursor(&document);
        // characterCount counts the final paragraph separator, so the upper bound characterCount()
        // - 1 is the last place a cursor can take.
        int position = Gen::between(random, 0, document.characterCount() - 1);
        // If the random position falls on the second half of a surrogate pair, stepping back one
        // puts the picture before the whole character.
        if (document.characterAt(position).isLowSurrogate())
            --position; // never between the halves of a character
        cursor.setPosition(position);
        cursor.insertImage(format);
    }
}

} // namespace

class TestRtfProperties : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function, so a failing random case is reported by
    // PropertyCases::reportFailure before the next test starts.
    void cleanup() { PropertyCases::reportFailure(); }

    // Our writer's output read by our reader is the same document, and writing that again gives
    // the same bytes.
    void writeReadWrite()
    {
        // Each case gets the generator from PropertyCases, so the code page, the document and the
        // pictures all come from the same random stream.
        PropertyCases(Cases).run([](QRandomGenerator64 &random) {
            const int codePage = Gen::pick(random, CodePages);
            // The same options are used for both writes, so the last comparison checks bytes that
            // depend only on the document.
            const RtfWriteOptions options{codePage, DocumentText::EditorCharset};
            QTextDocument original;
            buildRandom(random, original);
            const QByteArray rtf = writeRtf(original, options);

            QTextDocument back;
            DocumentText::setEditorDefaults(back);
            // The reader is given the same code page the writer used, so bytes written in that
            // page are read back as the same characters.
            const RtfReadResult read = readRtf(rtf, back, {codePage});
            QVERIFY2(read.ok, qPrintable(read.error));
            QCOMPARE(describe(back), describe(original));
            QCOMPARE(back.toRawText(), original.toRawText()); // pictures in their places
            // A second write of the read-back document must give the first bytes exactly, so
            // nothing is lost or reordered on the way through the reader.
            QCOMPARE(writeRtf(back, options), rtf);
        });
    }
};

QTEST_MAIN(TestRtfProperties)
#include "test_rtf_properties.moc"
