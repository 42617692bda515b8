/*
 * Runs the command-line tool through CliRunner and checks what it prints, the files it writes and
 * its exit codes. Judging by how the tests use it, CliRunner writes input files into its own
 * scratch folder and returns their paths, runs one command such as doc-open, doc-convert,
 * doc-encrypt or doc-decrypt, and gives back the exit code and both output streams. doc-open
 * prints either plain text or JSON describing paragraphs and runs. The tests check that JSON field
 * by field, follow round trips through password-protected containers, and pin the exit code for
 * each kind of failure.
 */
#include "support/cli_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Rich-edit style RTF: Cyrillic in a charset-204 font, colours, a highlight, a centred line.
const QByteArray SampleRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}"
    "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
    "\\uc1\\pard\\f0\\fs28\\b\\cf1 \\'c6\\'f3\\'ea\\b0\\cf0  \\highlight2 ok\\highlight0\\par\r\n"
    "\\pard\\qc\\f1\\fs24\\i centre\\fs25  too\\par\r\n}";

// On invalid input fromJson returns a null document, whose object() is empty, so a bad output
// makes the later comparisons fail instead of crashing.
QJsonObject json(const QByteArray &out)
{
    return QJsonDocument::fromJson(out).object();
}

// Chains JSON lookups; a missing paragraph or run yields an undefined value, which toObject turns
// into an empty object.
QJsonObject run(const QJsonObject &doc, int paragraph, int index)
{
    return doc[QStringLiteral("paragraphs")][paragraph][QStringLiteral("runs")][index].toObject();
}

} // namespace

class TestCliDocModel : public QObject
{
    Q_OBJECT

private slots:
    void openAsJson()
    {
        CliRunner cli;
        const auto r = cli.run({QStringLiteral("doc-open"), cli.writeFile(QStringLiteral("a.rtf"), SampleRtf),
                                QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject doc = json(r.out);
        // A plain RTF file, not a container, reports kind "plain" with version 0 and the map
        // turned off.
        QCOMPARE(doc[QStringLiteral("kind")].toString(), QStringLiteral("plain"));
        QCOMPARE(doc[QStringLiteral("type")].toString(), QStringLiteral("Rtf"));
        QCOMPARE(doc[QStringLiteral("version")].toInt(), 0);
        QCOMPARE(doc[QStringLiteral("showMap")].toBool(), false);
        // With no styles given, the first style reported is the one named "empty".
        QCOMPARE(doc[QStringLiteral("styles")][0][QStringLiteral("name")].toString(),
                 QStringLiteral("empty"));

        const QJsonArray paragraphs = doc[QStringLiteral("paragraphs")].toArray();
        QCOMPARE(paragraphs.size(), 2);
        // The first paragraph has no alignment control and reports left; the second uses qc and
        // reports center.
        QCOMPARE(paragraphs[0][QStringLiteral("align")].toString(), QStringLiteral("left"));
        QCOMPARE(paragraphs[1][QStringLiteral("align")].toString(), QStringLiteral("center"));
        // Traced from SampleRtf: fs28 is in half points, giving size 14; cf1 picks colour-table
        // entry 1, red 255, which is reported as 0x0000FF, so red sits in the lowest byte; f0
        // gives Arial with charset 204.
        QCOMPARE(run(doc, 0, 0), QJsonObject({{QStringLiteral("text"), QStringLiteral("Жук")},
                                              {QStringLiteral("font"), QStringLiteral("Arial")},
                                              {QStringLiteral("size"), 14},
                                              {QStringLiteral("bold"), true},
                                              {QStringLiteral("italic"), false},
                                              {QStringLiteral("underline"), false},
                                              {QStringLiteral("strikeOut"), false},
                                              {QStringLiteral("color"), 0x0000FF},
                                              {QStringLiteral("backColor"), 0},
                                              {QStringLiteral("charset"), 204}}));
        // The single space after b0 and cf0 becomes its own run because bold and colour change
        // around it, and the highlighted "ok" starts a third run.
        QCOMPARE(run(doc, 0, 1)[QStringLiteral("text")].toString(), QStringLiteral(" "));
        QCOMPARE(run(doc, 0, 2)[QStringLiteral("text")].toString(), QStringLiteral("ok"));
        // highlight2 picks entry 2, red 255 and green 255, which in the same byte order gives
        // 0x00FFFF.
        QCOMPARE(run(doc, 0, 2)[QStringLiteral("backColor")].toInt(), 0x00FFFF);
        // 12 and 12.5 points both report 12: one run.
        QCOMPARE(paragraphs[1][QStringLiteral("runs")].toArray().size(), 1);
        // fs24 and fs25 both report size 12, so the text merges across the size change into one
        // run; its charset 0 comes from f1.
        QCOMPARE(run(doc, 1, 0)[QStringLiteral("text")].toString(), QStringLiteral("centre too"));
        QCOMPARE(run(doc, 1, 0)[QStringLiteral("charset")].toInt(), 0);
    }

    // The extension decides the type, and only ".txt" shows RTF as its source.
    // The JSON is written a paragraph at a time; what it says is what the document holds, and
    // text that could drive a terminal is escaped inside its strings.
    void openAsJsonStreamsEveryParagraph()
    {
        CliRunner cli;
        // Each of the 3000 paragraphs is centred and holds plain text followed by a bold "b", so
        // each yields exactly two runs.
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}";
        for (int i = 0; i < 3000; ++i)
            rtf += "\\pard\\qc p" + QByteArray::number(i) + "{\\b b}\\par\r\n";
        // The u controls are RTF Unicode escapes, each followed by one fallback character that is
        // skipped. The negative pair is two signed 16-bit halves: 65536-10179 is 0xD83D and
        // 65536-8704 is 0xDE00, a surrogate pair for the emoji expected below.
        rtf += "\\pard evil\\u8238?txt \\u27?[2J \"q\" \\\\ \\u-10179?\\u-8704?\\par}";
        const auto r = cli.run({QStringLiteral("doc-open"), cli.writeFile(QStringLiteral("a.rtf"), rtf),
                                QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(r.exitCode, 0);
        // Neither the raw override character nor a raw escape byte may reach stdout.
        QVERIFY(!r.out.contains("\xE2\x80\xAE") && !r.out.contains('\x1b'));
        QVERIFY(r.out.contains("evil\\u202etxt \\u001b[2J \\\"q\\\" \\\\ \xF0\x9F\x98\x80"));
        const QJsonArray paragraphs = json(r.out)[QStringLiteral("paragraphs")].toArray();
        // The 3000 generated paragraphs plus the final one give 3001; checking this and an early
        // paragraph shows nothing was dropped while the JSON was written out.
        QCOMPARE(paragraphs.size(), 3001);
        const QJsonObject p7 = paragraphs.at(7).toObject();
        QCOMPARE(p7[QStringLiteral("align")].toString(), QStringLiteral("center"));
        const QJsonArray runs = p7[QStringLiteral("runs")].toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0)[QStringLiteral("text")].toString(), QStringLiteral("p7"));
        QCOMPARE(runs.at(1)[QStringLiteral("bold")].toBool(), true);
        QCOMPARE(runs.at(0)[QStringLiteral("bold")].toBool(), false);
        // Once parsed, the JSON gives back the original characters, so the escaping changes only
        // how they are written, not what the document holds.
        QCOMPARE(paragraphs.at(3000)[QStringLiteral("runs")][0][QStringLiteral("text")].toString(),
                 QStringLiteral("evil\u202Etxt \x1b[2J \"q\" \\ 😀"));
    }

    void openAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("type");
        // Plain-text output ends every paragraph with a newline, and the runs of a paragraph are
        // joined without separators.
        QTest::newRow("rtf") << QStringLiteral("a.rtf") << SampleRtf << QByteArray("Жук ok\ncentre too\n")
                             << QStringLiteral("Rtf");
        // Matching the extension ignores case. The first 12 bytes are printed as they are, as
        // source, followed by a closing newline.
        QTest::newRow("rtf in a .txt file") << QStringLiteral("a.TXT") << SampleRtf.left(12)
                                            << QByteArray("{\\rtf1\\ansi\\\n") << QStringLiteral("TxT");
        // The content is still read as RTF, but JSON reports an empty type because the extension
        // is not one the tool knows.
        QTest::newRow("rtf in any other file")
            << QStringLiteral("a.log") << SampleRtf << QByteArray("Жук ok\ncentre too\n") << QString();
        // Bytes without an RTF header in an .rtf file are read as text: each CRLF becomes a line
        // break, and the last line gains its own newline.
        QTest::newRow("text in an .rtf file") << QStringLiteral("a.rtf") << QByteArray("\xc6\r\n\r\nz")
                                              << QByteArray("Ж\n\nz\n") << QStringLiteral("Rtf");
        // A trailing newline leaves an empty last paragraph, which is also ended with a newline,
        // hence the doubled newline.
        QTest::newRow("utf-8 text") << QStringLiteral("a.txt") << QStringLiteral("中\n").toUtf8()
                                    << QByteArray("中\n\n") << QStringLiteral("TxT");
    }
    void openAsText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, text);
        QFETCH(QString, type);
        CliRunner cli;
        const QString file = cli.writeFile(name, content);
        auto r = cli.run({QStringLiteral("doc-open"), file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, text);
        r = cli.run({QStringLiteral("doc-open"), file, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json(r.out)[QStringLiteral("type")].toString(), type);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        // The expected codes are 4 for a file named as a container without its content, 5 for
        // damaged input, and 2 for an unknown format value.
        QTest::newRow("plain file named as a container")
            << QStringLiteral("a.rtfcrp") << QByteArray("text") << QStringList() << 4;
        QTest::newRow("damaged rtf") << QStringLiteral("a.rtf") << QByteArray("{\\rtf1 {\\b cut")
                                     << QStringList() << 5;
        QTest::newRow("bad format") << QStringLiteral("a.txt") << QByteArray("x")
                                    << QStringList{QStringLiteral("--format"), QStringLiteral("html")} << 2;
        QTest::newRow("damaged container")
            << QStringLiteral("a.rtfcrp") << QByteArray("CRPDOCv3x") << QStringList() << 5;
    }
    // Every failure row also requires that stdout stays empty and that stderr explains the error.
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        CliRunner cli;
        const auto r = cli.run(QStringList{QStringLiteral("doc-open"), cli.writeFile(name, content)} + extra);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }

    // Plain text into a container and back keeps its bytes; rich text keeps its formatting.
    void convertThroughContainers()
    {
        CliRunner cli;
        // The password is non-ASCII, so reading the password file must keep its UTF-8 text.
        const QStringList password{QStringLiteral("--password-file"),
                                   cli.passwordFile(QStringLiteral("тайна"))};
        // The CRLF line ends and Cyrillic UTF-8 must come back unchanged after both conversions.
        const QByteArray text = QStringLiteral("Привет\r\nмир\r\n").toUtf8();
        auto convert = [&](const QString &in, const QString &out, const QString &type) {
            return cli.run(QStringList{QStringLiteral("doc-convert"), in, QStringLiteral("-o"), cli.path(out),
                                       QStringLiteral("--type"), type} +
                           password);
        };
        auto open = [&](const QString &file) {
            return json(cli.run(QStringList{QStringLiteral("doc-open"), cli.path(file),
                                            QStringLiteral("--format"), QStringLiteral("json")} +
                                password)
                            .out);
        };

        QCOMPARE(convert(cli.writeFile(QStringLiteral("in.txt"), text), QStringLiteral("t.txtcrp"),
                         QStringLiteral("CrpTxT"))
                     .exitCode,
                 0);
        const QJsonObject container = open(QStringLiteral("t.txtcrp"));
        QCOMPARE(container[QStringLiteral("kind")].toString(), QStringLiteral("document-container"));
        QCOMPARE(container[QStringLiteral("type")].toString(), QStringLiteral("CrpTxT"));
        // A text container reports the document-container kind, the type given at conversion, and
        // version 35.
        QCOMPARE(container[QStringLiteral("version")].toInt(), 35);
        auto r = cli.run(QStringList{QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("t.txtcrp"))} +
                         password);
        QCOMPARE(r.out, text); // UTF-8 without a mark stays so
        QCOMPARE(
            convert(cli.path(QStringLiteral("t.txtcrp")), QStringLiteral("back.txt"), QStringLiteral("TxT"))
                .exitCode,
            0);
        // Converting back to TxT rebuilds the original bytes, CRLFs included, not just the same
        // text.
        QCOMPARE(cli.readFile(QStringLiteral("back.txt")), text);

        const QString rtf = cli.writeFile(QStringLiteral("in.rtf"), SampleRtf);
        // The paragraphs of the unconverted RTF are the reference for both the container and the
        // RTF written back.
        const QJsonValue paragraphs = open(QStringLiteral("in.rtf"))[QStringLiteral("paragraphs")];
        QCOMPARE(convert(rtf, QStringLiteral("r.rtfcrp"), QStringLiteral("Crp")).exitCode, 0);
        QCOMPARE(open(QStringLiteral("r.rtfcrp"))[QStringLiteral("paragraphs")], paragraphs);
        QCOMPARE(
            convert(cli.path(QStringLiteral("r.rtfcrp")), QStringLiteral("out.rtf"), QStringLiteral("Rtf"))
                .exitCode,
            0);
        QCOMPARE(open(QStringLiteral("out.rtf"))[QStringLiteral("paragraphs")], paragraphs);
        // The RTF written back keeps code page 1251 from the source header.
        QVERIFY(cli.readFile(QStringLiteral("out.rtf")).startsWith("{\\rtf1\\ansi\\ansicpg1251"));

        // The wrong password file is read and rejected with exit code 3.
        r = cli.run({QStringLiteral("doc-open"), cli.path(QStringLiteral("r.rtfcrp")),
                     QStringLiteral("--password-file"), cli.writeFile(QStringLiteral("wrong"), "wrong\n")});
        QCOMPARE(r.exitCode, 3);
    }

    void codePageOptionGovernsTheText()
    {
        CliRunner cli;
        // The code page option applies both when writing RTF and when reading it back.
        const QStringList cp1252{QStringLiteral("--codepage"), QStringLiteral("1252")};
        auto r = cli.run(QStringList{QStringLiteral("doc-convert"),
                                     cli.writeFile(QStringLiteral("a.txt"), "caf\xe9"), QStringLiteral("-o"),
                                     cli.path(QStringLiteral("a.rtf")), QStringLiteral("--type"),
                                     QStringLiteral("Rtf")} +
                         cp1252);
        QCOMPARE(r.exitCode, 0);
        // The header records the code page given on the command line.
        QVERIFY(cli.readFile(QStringLiteral("a.rtf")).startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        r = cli.run(QStringList{QStringLiteral("doc-open"), cli.path(QStringLiteral("a.rtf"))} + cp1252);
        // Read back with the same code page, the single byte written for é prints as UTF-8 "café".
        QCOMPARE(r.out, QStringLiteral("café\n").toUtf8());

        // Text the code page cannot hold is written as the control writes it, with a warning.
        r = cli.run({QStringLiteral("doc-convert"),
                     cli.writeFile(QStringLiteral("c.rtf"), "{\\rtf1 \\u20013?}"), QStringLiteral("-o"),
                     cli.path(QStringLiteral("c.txt")), QStringLiteral("--type"), QStringLiteral("TxT")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains("warning"));
        // The whole output is the single fallback character that follows the u control in the
        // source.
        QCOMPARE(cli.readFile(QStringLiteral("c.txt")), QByteArray("?"));
    }

    void convertKeepsStylesAndRefusesToOverwrite()
    {
        CliRunner cli;
        const QStringList password{QStringLiteral("--password-file"), cli.passwordFile(QStringLiteral("pw"))};
        // The styles file holds three entries; only the first is checked, and its name and size
        // must survive encryption and conversion.
        const QString styles = cli.writeFile(QStringLiteral("styles.json"),
                                             R"([{"name": "Заголовок", "size": 14, "bold": true}, {}, {}])");
        auto r = cli.run(QStringList{QStringLiteral("doc-encrypt"),
                                     cli.writeFile(QStringLiteral("p.rtf"), SampleRtf), QStringLiteral("-o"),
                                     cli.path(QStringLiteral("s.rtfcrp")), QStringLiteral("--show-map"),
                                     QStringLiteral("--styles"), styles} +
                         password);
        QCOMPARE(r.exitCode, 0);

        // The output path already holds a file, so the first conversion must leave it untouched.
        const QString out = cli.writeFile(QStringLiteral("out.rtfcrp"), "keep me");
        const QStringList convert =
            QStringList{QStringLiteral("doc-convert"), cli.path(QStringLiteral("s.rtfcrp")),
                        QStringLiteral("-o"),          out,
                        QStringLiteral("--type"),      QStringLiteral("Crp")} +
            password;
        r = cli.run(convert);
        QCOMPARE(r.exitCode, 7); // an existing output is refused without --force
        QCOMPARE(cli.readFile(QStringLiteral("out.rtfcrp")), QByteArray("keep me"));
        // With force the same command succeeds and replaces the file.
        r = cli.run(convert + QStringList{QStringLiteral("--force")});
        QCOMPARE(r.exitCode, 0);

        const QJsonObject doc = json(cli.run(QStringList{QStringLiteral("doc-open"), out,
                                                         QStringLiteral("--format"), QStringLiteral("json")} +
                                             password)
                                         .out);
        QCOMPARE(doc[QStringLiteral("type")].toString(), QStringLiteral("Crp"));
        // The map flag and styles set by doc-encrypt are still there after a Crp to Crp
        // conversion.
        QCOMPARE(doc[QStringLiteral("showMap")].toBool(), true);
        QCOMPARE(doc[QStringLiteral("styles")][0][QStringLiteral("name")].toString(),
                 QStringLiteral("Заголовок"));
        QCOMPARE(doc[QStringLiteral("styles")][0][QStringLiteral("size")].toInt(), 14);

        r = cli.run({QStringLiteral("doc-convert"), out, QStringLiteral("-o"), cli.path(QStringLiteral("x")),
                     QStringLiteral("--type"), QStringLiteral("Html")});
        // An unknown type is refused with the same code 2 as an unknown format, even though no
        // password is given.
        QCOMPARE(r.exitCode, 2);
    }
};

// Builds a main function with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliDocModel)
#include "test_cli_doc_model.moc"
