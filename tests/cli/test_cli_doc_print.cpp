/*
 * Runs the CLI's doc-print command on RTF documents and on an encrypted container, then reads the
 * PDF it writes back with poppler's pdftotext and pdfimages. The checks cover page count and
 * order, where the first word lands for each margin setting, and that repeated pictures share one
 * embedded image. They also cover the rules for an existing output, an unwritable output and bad
 * options. The helpers in the anonymous namespace build each input in memory. CliRunner writes the
 * input to a file, runs the command and returns its exit code and its standard output and error.
 */
#include "document/doc_container.h"
#include "document/document_text.h"
#include "support/cli_runner.h"
#include "support/rich_test_support.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

// Used both when saving the RTF and in the container request.
constexpr int CodePage1251 = 1251;
constexpr double PointsPerMm = 72 / 25.4;

// Enough lines of 12-point text for two A4 pages at 5 mm margins, and not for three.
constexpr int TwoPagesOfLines = 80;

// Builds 80 paragraphs, each a single run with default formatting numbered 1 to 80. It lays them
// out in a QTextDocument and saves the result as rich text in code page 1251, so the Cyrillic word
// has to pass through that encoding into the PDF.
QByteArray twoPageRtf()
{
    RichTest::Doc doc;
    for (int i = 1; i <= TwoPagesOfLines; ++i)
        doc.append({{RichTest::Run{QStringLiteral("Строка%1 of the document").arg(i), RichTest::Format()}},
                    QTextBlockFormat()});
    QTextDocument document;
    RichTest::build(document, doc);
    return DocumentText::save(document, {DocumentText::Mode::Rich, TextEncoding::CodePage, CodePage1251,
                                         DocumentText::EditorCharset});
}

// Wraps the RTF in a Crp document container under passphrase "x", the same password
// encryptedDocumentPrintsBothPages gives through its password file. The container is written into
// an in-memory buffer.
QByteArray containerOf(const QByteArray &rtf)
{
    DocWriteRequest request;
    request.passphrase = "x";
    request.codePage = CodePage1251;
    request.style.Type_Doc = TType_doc::Crp;
    request.payload = rtf;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeDocContainer(buffer, request);
    return bytes;
}

// A document of one-line paragraphs, each line as tall as the page allows once: the whole is
// taller than 2^25 device pixels at 1200 dpi, where Qt's own layout wraps round.
constexpr int TallDocumentPages = 2600;

// A negative \sl is an exact line spacing of 16000 twips, about 282 mm, so each line takes a page
// of its own. Over 2600 pages at 1200 dpi that is 2600 × 13333 ≈ 34.7 million pixels, past 2^25 ≈
// 33.6 million.
QByteArray tallRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int i = 1; i <= TallDocumentPages; ++i)
        rtf += "\\pard\\sl-16000 Page" + QByteArray::number(i) + "\\par ";
    return rtf + "}";
}

// A small picture as PNG bytes in RTF hex, shown 2 inches wide and high.
QByteArray pictureRtf(QRgb color)
{
    // \picwgoal and \pichgoal of 2880 twips are 2880 / 1440 = 2 inches each, so 4 pixels are
    // stretched over 2 inches.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picwgoal2880\\pichgoal2880 " + png.toHex() + "}";
}

// pdftotext's output for the PDF, with the given extra options; empty when it fails.
QByteArray pdfToText(const QString &pdf, const QStringList &options = {})
{
    // Starts pdftotext with the options first, then the PDF, then "-" so the text goes to standard
    // output.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    // A timeout of 60 s or a non-zero exit gives an empty array, which then fails the caller's
    // page or word checks.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class TestCliDocPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test reads its PDF through pdftotext, so the whole suite is skipped without it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void encryptedDocumentPrintsBothPages()
    {
        CliRunner cli;
        // The container written here is opened with the password file holding "x", the same
        // passphrase containerOf used.
        const QString doc = cli.writeFile(QStringLiteral("doc.rtfcrp"), containerOf(twoPageRtf()));
        const QString pdf = cli.path(QStringLiteral("out.pdf"));
        const auto r = cli.run({QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf,
                                QStringLiteral("--password-file"), cli.passwordFile(QStringLiteral("x"))});
        QCOMPARE(r.exitCode, 0);
        // With -o naming a file, success prints nothing on standard output.
        QVERIFY(r.out.isEmpty());
        const QString text = QString::fromUtf8(pdfToText(pdf));
        // pdftotext ends each page with a form feed, so splitting on \f and dropping empty parts
        // counts the pages.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("Строка1 of the document")));
        QVERIFY(pages[1].contains(QStringLiteral("Строка%1 of the document").arg(TwoPagesOfLines)));
        for (int i = 1; i <= TwoPagesOfLines; ++i)
            QVERIFY2(text.contains(QStringLiteral("Строка%1 ").arg(i)), qPrintable(QString::number(i)));
    }

    // Where the first word lands on the first page, in millimetres from the left and top edges.
    void margins_data()
    {
        // The --margins values are in hundredths of a millimetre: the first is the left margin and
        // the second the top, as the rows show.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("leftMm");
        QTest::addColumn<double>("topMm");
        // With no option, and with all zeros, the text still starts 5 mm in.
        QTest::newRow("no margins given: 5 mm") << QStringList() << 5.0 << 5.0;
        QTest::newRow("zero margins: 5 mm")
            << QStringList{QStringLiteral("--margins"), QStringLiteral("0,0,0,0")} << 5.0 << 5.0;
        QTest::newRow("page set-up 15/20/15/20")
            << QStringList{QStringLiteral("--margins"), QStringLiteral("1500,2000,1500,2000")} << 15.0
            << 20.0;
        // Left 3000 gives 30 mm, while a top of 0 still gives the 5 mm floor.
        QTest::newRow("each side its own")
            << QStringList{QStringLiteral("--margins"), QStringLiteral("3000,0,0,4000")} << 30.0 << 5.0;
    }
    void margins()
    {
        QFETCH(QStringList, options);
        QFETCH(double, leftMm);
        QFETCH(double, topMm);
        CliRunner cli;
        const QString doc = cli.writeFile(QStringLiteral("doc.rtf"), twoPageRtf());
        const QString pdf = cli.path(QStringLiteral("out.pdf"));
        const auto r =
            cli.run(QStringList{QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf} + options);
        QCOMPARE(r.exitCode, 0);
        // -f 1 -l 1 keeps pdftotext to page 1, and -bbox writes each word as a word element with
        // its box in points from the top-left corner.
        const QString bbox = QString::fromUtf8(
            pdfToText(pdf, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1")}));
        // match() takes the first word element in the output, capturing xMin, yMin and the word's
        // text in that order.
        const QRegularExpressionMatch word =
            QRegularExpression(
                QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"))
                .match(bbox);
        QVERIFY2(word.hasMatch(), qPrintable(bbox.left(2000)));
        QCOMPARE(word.captured(3), QStringLiteral("Строка1"));
        const double left = word.captured(1).toDouble();
        // Allows half a point either way. For 15 mm the target is 42.52 pt, so 42.02 to 43.02
        // passes. A failure prints the measured value in millimetres.
        QVERIFY2(qAbs(left - leftMm * PointsPerMm) < 0.5, qPrintable(QString::number(left / PointsPerMm)));
        // The word's box starts at the line's top, a little below the margin where the line
        // starts (no more than a line's leading).
        const double top = word.captured(2).toDouble();
        // For a 20 mm top the window is 56.69 − 0.5 = 56.19 up to 56.69 + 6 = 62.69 points.
        QVERIFY2(top >= topMm * PointsPerMm - 0.5 && top < topMm * PointsPerMm + 6,
                 qPrintable(QString::number(top / PointsPerMm)));
    }

    // Every page of a document taller than Qt's layout can place is printed, in order.
    void aVeryTallDocumentPrintsEveryPage()
    {
        CliRunner cli;
        const QString doc = cli.writeFile(QStringLiteral("tall.rtf"), tallRtf());
        const QString pdf = cli.path(QStringLiteral("out.pdf"));
        const auto r = cli.run({QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf});
        QCOMPARE(r.exitCode, 0);
        const QStringList pages =
            QString::fromUtf8(pdfToText(pdf)).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        // A page lost or repeated where layout positions overflow would show here as a wrong
        // count.
        QCOMPARE(pages.size(), TallDocumentPages);
        for (int i = 0; i < TallDocumentPages; ++i)
            QVERIFY2(pages[i].trimmed() == QStringLiteral("Page%1").arg(i + 1), qPrintable(pages[i]));
    }

    // Copies of one picture are embedded once, at the picture's own pixels; other pictures
    // keep their own.
    void copiesOfAPictureAreEmbeddedOnce()
    {
        // Only this test needs pdfimages, so it skips alone rather than in initTestCase.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("pdfimages (poppler-utils) is not installed");
        constexpr int Copies = 300;
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        // One blue picture, 300 identical red ones, then one green picture in a single paragraph:
        // 302 placements of 3 distinct images.
        rtf += pictureRtf(qRgb(0, 0, 255)) + " ";
        for (int i = 0; i < Copies; ++i)
            rtf += pictureRtf(qRgb(255, 0, 0));
        rtf += " " + pictureRtf(qRgb(0, 255, 0)) + "\\par}";
        CliRunner cli;
        const QString doc = cli.writeFile(QStringLiteral("pictures.rtf"), rtf);
        const QString pdf = cli.path(QStringLiteral("out.pdf"));
        const auto r = cli.run({QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf});
        QCOMPARE(r.exitCode, 0);

        QProcess list;
        list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(list.waitForFinished(60000));
        // page num type width height color comp bpc enc interp object ...
        QSet<int> objects;
        int shown = 0;
        // Header and separator lines have no "image" in the type column, or too few columns, so
        // they are skipped along with blank lines.
        for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> columns = line.simplified().split(' ');
            if (columns.size() < 11 || columns[2] != "image")
                continue;
            ++shown;
            // Every placement must reference the 4x4 original, not a copy scaled to its drawn
            // size.
            QCOMPARE(columns[3] + "x" + columns[4], QByteArray("4x4"));
            // Column 10 is the PDF object number, which copies of one picture share.
            objects.insert(columns[10].toInt());
        }
        QCOMPARE(shown, Copies + 2);
        // Three objects: blue, red and green, each embedded once.
        QCOMPARE(objects.size(), 3);
        // Each copy is drawn 2 inches wide: at 1200 dpi a scaled bitmap would be megabytes.
        QVERIFY2(QFileInfo(pdf).size() < 100 * Copies, qPrintable(QString::number(QFileInfo(pdf).size())));
    }

    void outputRules()
    {
        CliRunner cli;
        const QString doc = cli.writeFile(QStringLiteral("doc.rtf"), twoPageRtf());
        // A file named out.pdf already holds "kept". Without --force the command must exit 7, name
        // --force in its error and leave the file as it was.
        const QString pdf = cli.writeFile(QStringLiteral("out.pdf"), "kept");
        auto r = cli.run({QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf});
        QCOMPARE(r.exitCode, 7);
        QVERIFY(r.err.contains("--force"));
        QCOMPARE(cli.readFile(QStringLiteral("out.pdf")), QByteArray("kept"));

        // With --force the same call replaces the content with a PDF.
        r = cli.run({QStringLiteral("doc-print"), doc, QStringLiteral("-o"), pdf, QStringLiteral("--force")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(cli.readFile(QStringLiteral("out.pdf")).startsWith("%PDF-"));
        // Nothing but the PDF is left behind in the folder.
        QCOMPARE(QDir(cli.path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // /dev/full accepts the open but fails writes, so a write failure must also exit 7 and
        // name the path. This part runs only where the device exists.
        if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
            r = cli.run(
                {QStringLiteral("doc-print"), doc, QStringLiteral("-o"), QStringLiteral("/dev/full")});
            QCOMPARE(r.exitCode, 7);
            QVERIFY2(r.err.contains("/dev/full"), r.err.constData());
        }
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("options");
        // No -o at all.
        QTest::newRow("no output") << QStringList();
        QTest::newRow("three margins") << QStringList{QStringLiteral("-o"), QStringLiteral("o.pdf"),
                                                      QStringLiteral("--margins"), QStringLiteral("1,2,3")};
        QTest::newRow("negative margin")
            << QStringList{QStringLiteral("-o"), QStringLiteral("o.pdf"), QStringLiteral("--margins"),
                           QStringLiteral("-1,0,0,0")};
        QTest::newRow("margin not a number")
            << QStringList{QStringLiteral("-o"), QStringLiteral("o.pdf"), QStringLiteral("--margins"),
                           QStringLiteral("1,2,x,4")};
        // 10500 + 10500 hundredths of a millimetre is 210 mm, A4's whole width, leaving no width
        // for text.
        QTest::newRow("no room left on the page")
            << QStringList{QStringLiteral("-o"), QStringLiteral("o.pdf"), QStringLiteral("--margins"),
                           QStringLiteral("10500,0,10500,0")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, options);
        CliRunner cli;
        const QString doc = cli.writeFile(QStringLiteral("doc.rtf"), twoPageRtf());
        const auto r = cli.run(QStringList{QStringLiteral("doc-print"), doc} + options);
        // Every row exits 2 and creates no o.pdf.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("o.pdf"))));
    }
};

QTEST_MAIN(TestCliDocPrint)
#include "test_cli_doc_print.moc"
