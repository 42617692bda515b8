/*
 * Drives the command-line program through CliRunner and checks its document commands by exit code,
 * standard output and standard error. It covers how info sorts a file by its leading tag,
 * doc-encrypt and doc-decrypt round trips with styles, the older-structure, type, descriptor and
 * code-page options, and what every failure leaves behind. Each test makes its own runner. Files
 * are named through its path, writeFile and passwordFile, and a later run in the same test reads
 * them back by those paths. Passwords always travel as a file or a descriptor, never as an
 * argument.
 */
#include "support/cli_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A reply that is not a JSON object yields an empty object, so later lookups fail their
// comparisons instead of crashing.
QJsonObject json(const QByteArray &out)
{
    return QJsonDocument::fromJson(out).object();
}

// Appends the password option last, after the command's own arguments and options.
QStringList withPassword(QStringList args, const QString &passwordFile)
{
    return args << QStringLiteral("--password-file") << passwordFile;
}

} // namespace

class TestCliDoc : public QObject
{
    Q_OBJECT

private slots:
    // The kind comes from the leading tag alone. A tag with a non-numeric version still counts as
    // a document container, with a null version. Content without a known tag, including empty
    // content, is plain with an empty tag.
    void info_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QVariant>("version");
        // The version is read from the digits that end the tag: "CRPDOCv35" gives 35, and the
        // bytes after the tag do not matter.
        QTest::newRow("document") << QByteArray("CRPDOCv35rest") << "document-container"
                                  << "CRPDOCv35" << QVariant(35);
        QTest::newRow("damaged document") << QByteArray("CRPDOCv3x") << "document-container"
                                          << "CRPDOCv3x" << QVariant();
        QTest::newRow("file") << QByteArray("CRPFLSv31....") << "file-container"
                              << "CRPFLSv31" << QVariant(31);
        QTest::newRow("plain") << QByteArray("hello") << "plain"
                               << "" << QVariant();
        QTest::newRow("empty") << QByteArray() << "plain"
                               << "" << QVariant();
    }
    // An invalid QVariant in the data row means the JSON must carry a null version, not merely a
    // missing or zero one.
    void info()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, tag);
        QFETCH(QVariant, version);
        CliRunner cli;
        const auto r = cli.run({QStringLiteral("info"), cli.writeFile(QStringLiteral("f"), content)});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = json(r.out);
        QCOMPARE(o.value(QStringLiteral("kind")).toString(), kind);
        QCOMPARE(o.value(QStringLiteral("tag")).toString(), tag);
        if (version.isValid())
            QCOMPARE(o.value(QStringLiteral("version")).toInt(), version.toInt());
        else
            QVERIFY(o.value(QStringLiteral("version")).isNull());
    }

    // A non-ASCII password, a payload of 1000 repeats and styles with Cyrillic names, with
    // all-ones and absent fields, exercise the encoding and defaults of every style field.
    void encryptThenDecryptWithStyles()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(QStringLiteral("пароль"));
        const QByteArray payload = QByteArray("{\\rtf1\\ansi text}").repeated(1000);
        const QString stylesJson = cli.writeFile(QStringLiteral("styles.json"), R"([
            {"name": "Заголовок", "size": 14, "color": 255, "backColor": 65535, "charset": 204, "bold": true},
            {"name": "Sub", "size": 12, "italic": true, "underline": true},
            {"name": "Item", "strikeOut": true, "color": 4294967295}])");
        auto r = cli.run(
            withPassword({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("in.rtf"), payload),
                          QStringLiteral("-o"), cli.path(QStringLiteral("doc.rtfcrp")),
                          QStringLiteral("--show-map"), QStringLiteral("--styles"), stylesJson},
                         pw));
        QCOMPARE(r.exitCode, 0);
        // doc-encrypt writes the current structure, so the output starts with the version 35 tag.
        QVERIFY(cli.readFile(QStringLiteral("doc.rtfcrp")).startsWith("CRPDOCv35"));

        // Without -o the decrypted payload goes to standard output byte for byte.
        r = cli.run(
            withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("doc.rtfcrp"))}, pw));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, payload);

        // With --json and -o, the payload goes to the file and standard output carries only the
        // metadata object.
        r = cli.run(withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("doc.rtfcrp")),
                                  QStringLiteral("--json"), QStringLiteral("-o"),
                                  cli.path(QStringLiteral("out.rtf"))},
                                 pw));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(cli.readFile(QStringLiteral("out.rtf")), payload);
        const QJsonObject o = json(r.out);
        QCOMPARE(o.value(QStringLiteral("version")).toInt(), 35);
        QCOMPARE(o.value(QStringLiteral("type")).toString(), QStringLiteral("Crp"));
        QCOMPARE(o.value(QStringLiteral("showMap")).toBool(), true);
        QCOMPARE(o.value(QStringLiteral("payloadBytes")).toInt(), payload.size());
        const QJsonArray styles = o.value(QStringLiteral("styles")).toArray();
        QCOMPARE(styles.size(), 3);
        const QJsonObject group = styles.at(0).toObject();
        QCOMPARE(group.value(QStringLiteral("name")).toString(), QStringLiteral("Заголовок"));
        QCOMPARE(group.value(QStringLiteral("size")).toInt(), 14);
        QCOMPARE(group.value(QStringLiteral("color")).toInt(), 255);
        QCOMPARE(group.value(QStringLiteral("backColor")).toInt(), 65535);
        QCOMPARE(group.value(QStringLiteral("charset")).toInt(), 204);
        QCOMPARE(group.value(QStringLiteral("bold")).toBool(), true);
        // italic was absent from the first style, so it reads back as false.
        QCOMPARE(group.value(QStringLiteral("italic")).toBool(), false);
        const QJsonObject sub = styles.at(1).toObject();
        QVERIFY(sub.value(QStringLiteral("italic")).toBool() &&
                sub.value(QStringLiteral("underline")).toBool());
        // 4294967295 is the all-ones 32-bit pattern, which reads back as the signed value -1.
        QCOMPARE(styles.at(2).toObject().value(QStringLiteral("color")).toInt(), -1);
        QCOMPARE(styles.at(2).toObject().value(QStringLiteral("strikeOut")).toBool(), true);
    }

    // --older-structure 31 writes a version 31 container, and the JSON "type" is null for it.
    // --type stores its value exactly as given, mixed case included.
    void olderStructureAndTypeFlag()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(QStringLiteral("x"));
        auto r = cli.run(
            withPassword({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("t.txt"), "abc"),
                          QStringLiteral("-o"), cli.path(QStringLiteral("old.txtcrp")),
                          QStringLiteral("--older-structure"), QStringLiteral("31")},
                         pw));
        QCOMPARE(r.exitCode, 0);
        const QByteArray old = cli.readFile(QStringLiteral("old.txtcrp"));
        QVERIFY(old.startsWith("CRPDOCv31"));
        // The version 31 container is expected to be exactly 25 bytes longer than the 3-byte "abc"
        // input, so 28 in all.
        QCOMPARE(old.size(), 25 + 3);
        r = cli.run(withPassword(
            {QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("old.txtcrp")), QStringLiteral("--json")},
            pw));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("version")).toInt(), 31);
        QVERIFY(json(r.out).value(QStringLiteral("type")).isNull());

        r = cli.run(withPassword({QStringLiteral("doc-encrypt"), cli.path(QStringLiteral("t.txt")),
                                  QStringLiteral("-o"), cli.path(QStringLiteral("t.bin")),
                                  QStringLiteral("--type"), QStringLiteral("TxT")},
                                 pw));
        QCOMPARE(r.exitCode, 0);
        r = cli.run(withPassword(
            {QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("t.bin")), QStringLiteral("--json")},
            pw));
        QCOMPARE(json(r.out).value(QStringLiteral("type")).toString(), QStringLiteral("TxT"));
    }

    // The second argument to run is fed to the program. With --password-fd 0 the password is read
    // from there, and the decryption only succeeds if the trailing "\r\n" is not taken as part of
    // the password.
    void passwordFromDescriptor()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(QStringLiteral("секрет"));
        auto r =
            cli.run(withPassword({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("a"), "data"),
                                  QStringLiteral("-o"), cli.path(QStringLiteral("a.rtfcrp"))},
                                 pw));
        QCOMPARE(r.exitCode, 0);
        r = cli.run({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("a.rtfcrp")),
                     QStringLiteral("--password-fd"), QStringLiteral("0")},
                    QStringLiteral("секрет\r\n").toUtf8());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("data"));
        // The same password keyed in another code page is another key.
        r = cli.run(withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("a.rtfcrp")),
                                  QStringLiteral("--codepage"), QStringLiteral("1252")},
                                 pw));
        // Exit code 3 is the same code the wrong-password failure gets.
        QCOMPARE(r.exitCode, 3);
    }

    // Exit codes per failure: 3 for a wrong password, 4 for content that is no container, 5 for a
    // damaged version or a file too short for its header, 6 for a version newer than 35. An empty
    // content cell selects a real container instead.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("wrong password") << QByteArray() << "wrong" << 3;
        QTest::newRow("not a container") << QByteArray("plain text") << "x" << 4;
        QTest::newRow("damaged version") << QByteArray("CRPDOCv3x").append(30, 'z') << "x" << 5;
        QTest::newRow("too short") << QByteArray("CRPDOCv35abc") << "x" << 5;
        QTest::newRow("newer") << QByteArray("CRPDOCv36").append(30, 'z') << "x" << 6;
    }
    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        CliRunner cli;
        QString container = cli.path(QStringLiteral("c.rtfcrp"));
        // For the wrong-password row, a genuine container is encrypted under "right" so that only
        // the password differs.
        if (content.isEmpty()) {
            const auto r =
                cli.run(withPassword({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("p"), "t"),
                                      QStringLiteral("-o"), container},
                                     cli.passwordFile(QStringLiteral("right"))));
            QCOMPARE(r.exitCode, 0);
        } else {
            cli.writeFile(QStringLiteral("c.rtfcrp"), content);
        }
        const auto r = cli.run(withPassword(
            {QStringLiteral("doc-decrypt"), container, QStringLiteral("-o"), cli.path(QStringLiteral("out"))},
            cli.passwordFile(password)));
        // Every failure prints exactly one line to standard error and nothing to standard output,
        // and leaves no output file. This holds even with -o given.
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("out"))));
    }

    void versionMatchesTheProject()
    {
        CliRunner cli;
        const auto r = cli.run({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // QUORVEL_VERSION is spliced in by literal concatenation, so the reply must equal the
        // build's version string plus a newline.
        QCOMPARE(r.out, QByteArray("quorvel-cli " QUORVEL_VERSION "\n"));
        QVERIFY(cli.run({QStringLiteral("--help")}).out.contains("--version"));
    }

    // Exit code 2 covers usage errors: no arguments, an unknown command, info without its file
    // operand, and an unknown option. A file that cannot be read gives 7.
    void usageAndIoErrors()
    {
        CliRunner cli;
        QCOMPARE(cli.run({}).exitCode, 2);
        QCOMPARE(cli.run({QStringLiteral("no-such-command")}).exitCode, 2);
        QCOMPARE(cli.run({QStringLiteral("info")}).exitCode, 2);
        QCOMPARE(cli.run({QStringLiteral("info"), QStringLiteral("--bogus"), QStringLiteral("x")}).exitCode,
                 2);
        QCOMPARE(cli.run({QStringLiteral("info"), cli.path(QStringLiteral("missing"))}).exitCode, 7);
        // Without a terminal and without a password option there is no password to ask for.
        cli.writeFile(QStringLiteral("p"), "t");
        // A usage failure leaves no output file behind.
        QCOMPARE(cli.run({QStringLiteral("doc-encrypt"), cli.path(QStringLiteral("p")), QStringLiteral("-o"),
                          cli.path(QStringLiteral("o"))})
                     .exitCode,
                 2);
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("o"))));
        const auto help = cli.run({QStringLiteral("doc-encrypt"), QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--older-structure"));
        // The trailing space tells a bare --password option apart from --password-file and
        // --password-fd, which are allowed.
        QVERIFY(!help.out.contains("--password ")); // never from the command line
    }
};

QTEST_GUILESS_MAIN(TestCliDoc)
#include "test_cli_doc.moc"
