// quorvel-cli file-encrypt, file-decrypt and file-info, run as a separate process.

#include "support/cli_runner.h"

#include "crypto/dcp_sha1.h"
#include "crypto/stream_rc4.h"
#include "filecrypt/file_container.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// A non-ASCII password, so each run also covers how the tool converts password text.
const QString Password = QStringLiteral("пароль");

// Points every command at the runner's password.txt; filesIn leaves that file out of its listings.
QStringList withPassword(QStringList args, const CliRunner &cli)
{
    return args << QStringLiteral("--password-file") << cli.path(QStringLiteral("password.txt"));
}

// Deterministic data; for i = 8 the value is (8 * 7919) >> 3 = 7919, truncated to one byte.
QByteArray sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7919) >> 3);
    return data;
}

// A container whose header says what the test wants, keyed like the CLI keys it (code page 1251).
QByteArray containerWithName(const QString &name, const QByteArray &body)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    T_TDCP_rc4 cipher;
    // The header is written with this cipher, and the same object then encrypts the body, so the
    // body continues from the state the header left.
    writeFileContainerHeader(out, cipher, makeFileHeader(name, QString(), 45413.5),
                             {"KelVimrO", QByteArray("\xEF\xE0\xF0\xEE\xEB\xFC")});
    QBuffer in;
    in.setData(body);
    in.open(QIODevice::ReadOnly);
    cipher.StreamEncrypt(in, out, quint32(body.size()));
    return out.data();
}

QByteArray withWordCount(QByteArray container, qint32 count)
{
    // Replaces the four bytes that follow the 9-byte signature with the little-endian count,
    // encrypted by a cipher freshly set up from the same key string the header uses.
    char field[4];
    qToLittleEndian(count, field);
    T_TDCP_rc4 cipher;
    cipher.InitStr("KelVimrO", Sha1Class);
    cipher.Encrypt(field, field, 4);
    return container.replace(9, 4, QByteArray(field, 4));
}

// Bytes the process has handed to write() so far (Linux); elsewhere a pause stands in for it.
qint64 bytesWritten(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly)) {
        QTest::qWait(500);
        // Without the proc file, the wait stands in for the measurement and the largest qint64
        // satisfies the caller's threshold at once.
        return std::numeric_limits<qint64>::max();
    }
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    // No wchar line gives 0, so the caller keeps polling.
    return 0;
}

QStringList filesIn(const CliRunner &cli, const QString &folder = QString())
{
    QStringList files = QDir(cli.path(folder)).entryList(QDir::Files | QDir::Hidden);
    // Dropped so tests compare only the files the commands produced.
    files.removeAll(QStringLiteral("password.txt"));
    return files;
}

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("outputOption");
        QTest::addColumn<QString>("container");
        QTest::newRow("extension replaced") << "report.doc" << QStringList{} << "report.crpfls";
        QTest::newRow("no extension") << "README" << QStringList{} << "README.crpfls";
        QTest::newRow("-o") << "a.txt" << QStringList{QStringLiteral("-o"), QStringLiteral("x.bin")}
                            << "x.bin";
        // A zero-byte source checks an empty body.
        QTest::newRow("empty source") << "empty" << QStringList{} << "empty.crpfls";
    }
    // Encrypt, then restore under the stored name: beside the container only with --force
    // (the source is still there), elsewhere with --to-dir.
    void roundTrip()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, outputOption);
        QFETCH(QString, container);
        CliRunner cli;
        cli.passwordFile(Password);
        const QByteArray data = source == QLatin1String("empty") ? QByteArray() : sample(50000);
        cli.writeFile(source, data);
        QDir(cli.path(QString())).mkdir(QStringLiteral("out"));

        auto r =
            cli.run(withPassword(QStringList{QStringLiteral("file-encrypt"), source} + outputOption, cli));
        QCOMPARE(r.exitCode, 0);
        // The size is 21 bytes plus twice (11 + name length) plus the body; for report.doc that is
        // 21 + 2 * 21 + 50000 = 50063.
        QCOMPARE(cli.readFile(container).size(), 21 + 2 * (11 + source.size()) + data.size());

        // Restoring beside the container would overwrite the source, which is still there, so
        // without --force the tool exits 7 and names --force.
        r = cli.run(withPassword({QStringLiteral("file-decrypt"), container}, cli));
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("--force"), r.err.constData());

        r = cli.run(withPassword(
            {QStringLiteral("file-decrypt"), container, QStringLiteral("--to-dir"), QStringLiteral("out")},
            cli));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(cli.readFile(QStringLiteral("out/") + source), data);

        // The source is changed first, so the --force run has to overwrite it with the decrypted
        // data.
        cli.writeFile(source, "replaced");
        r = cli.run(
            withPassword({QStringLiteral("file-decrypt"), container, QStringLiteral("--force")}, cli));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(cli.readFile(source), data);
    }

    void fileInfoGivesNameNoteDateAndSize()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        cli.writeFile(QStringLiteral("notes.txt"), "first\nsecond\nthird\n");
        cli.writeFile(QStringLiteral("data.bin"), sample(1234));
        // One second of slack on each side allows for the stored date being rounded.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        auto r = cli.run(withPassword({QStringLiteral("file-encrypt"), QStringLiteral("data.bin"),
                                       QStringLiteral("--note-file"), QStringLiteral("notes.txt")},
                                      cli));
        QCOMPARE(r.exitCode, 0);
        r = cli.run(withPassword({QStringLiteral("file-info"), QStringLiteral("data.crpfls")}, cli));
        QCOMPARE(r.exitCode, 0);
        const QJsonObject info = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(info.value(QStringLiteral("name")).toString(), QStringLiteral("data.bin"));
        // The note comes back with CRLF line ends and without the trailing line break.
        QCOMPARE(info.value(QStringLiteral("note")).toString(), QStringLiteral("first\r\nsecond\r\nthird"));
        QCOMPARE(info.value(QStringLiteral("bodyBytes")).toInt(), 1234);
        const QDateTime date =
            QDateTime::fromString(info.value(QStringLiteral("date")).toString(), Qt::ISODate);
        QVERIFY(date.isValid());
        QVERIFY(date >= before && date <= QDateTime::currentDateTime().addSecs(1));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        const QByteArray good = containerWithName(QStringLiteral("a.txt"), "body");
        QByteArray otherVersion = good;
        // Changes a character inside the 9-byte signature, so the file reads as another version of
        // the format.
        otherVersion[7] = '4';
        QTest::newRow("wrong password") << good << "wrong" << 3 << QByteArray("wrong password");
        // The same encrypted bytes behind a document signature instead of a file signature.
        QTest::newRow("document container") << QByteArray("CRPDOCv35").append(good.mid(9)) << Password << 4
                                            << QByteArray("not encrypted by this program");
        QTest::newRow("other version") << otherVersion << Password << 6 << QByteArray("another version");
        // A count below 10 counts as damage and exits 5.
        QTest::newRow("word count below 10")
            << withWordCount(good, 9) << Password << 5 << QByteArray("damaged");
        QTest::newRow("stored name ..") << containerWithName(QStringLiteral(".."), "body") << Password << 5
                                        << QByteArray("no usable file name");
        // The stored name reaches the message escaped: no terminal title, no cut at a NUL.
        QTest::newRow("escape sequence in name")
            << containerWithName(QStringLiteral("\u001B]0;pwned\u0007\u001B[2J.txt"), "body") << Password << 5
            << QByteArray("\\x1b]0;pwned\\x07\\x1b[2J.txt\" is no usable file name");
        // The NUL is escaped and the message goes on past it, ending with the -o hint.
        QTest::newRow("NUL in name") << containerWithName(QStringLiteral("a\u0000b"), "body") << Password << 5
                                     << QByteArray("a\\x00b\" is no usable file name; give -o OUT");
        QTest::newRow("bidirectional override")
            << containerWithName(QStringLiteral("evil\u202Etxt.exe"), "body") << Password << 5
            << QByteArray("evil\\u202etxt.exe\" is no usable file name");
    }
    // Each refusal exits with its code and writes nothing.
    void refusals()
    {
        QFETCH(QByteArray, container);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        CliRunner cli;
        cli.passwordFile(password);
        cli.writeFile(QStringLiteral("c.crpfls"), container);
        const auto r =
            cli.run(withPassword({QStringLiteral("file-decrypt"), QStringLiteral("c.crpfls")}, cli));
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // Neither the raw escape byte nor a NUL may reach stderr, only their escaped forms.
        QVERIFY(!r.err.contains('\x1b') && !r.err.contains('\0'));
        // Only the input remains: a refusal leaves no partial output.
        QCOMPARE(filesIn(cli), QStringList{QStringLiteral("c.crpfls")});
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("both notes") << QStringList{QStringLiteral("file-encrypt"), QStringLiteral("s"),
                                                   QStringLiteral("--note"),       QStringLiteral("x"),
                                                   QStringLiteral("--note-file"),  QStringLiteral("s")};
        QTest::newRow("-o and --to-dir") << QStringList{QStringLiteral("file-decrypt"), QStringLiteral("s"),
                                                        QStringLiteral("-o"),           QStringLiteral("x"),
                                                        QStringLiteral("--to-dir"),     QStringLiteral(".")};
        QTest::newRow("no argument") << QStringList{QStringLiteral("file-info")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        CliRunner cli;
        cli.passwordFile(Password);
        cli.writeFile(QStringLiteral("s"), "data");
        // Usage errors exit 2 before any file is made.
        QCOMPARE(cli.run(withPassword(args, cli)).exitCode, 2);
        QCOMPARE(filesIn(cli), QStringList{QStringLiteral("s")});
    }

    void existingContainerKeptWithoutForce()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        cli.writeFile(QStringLiteral("a.txt"), "new");
        cli.writeFile(QStringLiteral("a.crpfls"), "old");
        auto r = cli.run(withPassword({QStringLiteral("file-encrypt"), QStringLiteral("a.txt")}, cli));
        // An existing output without --force exits 7 and the old container keeps its bytes.
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(cli.readFile(QStringLiteral("a.crpfls")), QByteArray("old"));
        r = cli.run(withPassword(
            {QStringLiteral("file-encrypt"), QStringLiteral("a.txt"), QStringLiteral("--force")}, cli));
        QCOMPARE(r.exitCode, 0);
        // With --force the container is rewritten and starts with the file-container signature.
        QVERIFY(cli.readFile(QStringLiteral("a.crpfls")).startsWith("CRPFLSv31"));
    }

    // The name inside a container cannot lead the output out of the chosen folder.
    void storedNameCannotLeaveTheFolder()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        QDir(cli.path(QString())).mkdir(QStringLiteral("out"));
        cli.writeFile(QStringLiteral("c.crpfls"),
                      containerWithName(QStringLiteral("../../escape.txt"), "body"));
        const auto r = cli.run(withPassword({QStringLiteral("file-decrypt"), QStringLiteral("c.crpfls"),
                                             QStringLiteral("--to-dir"), QStringLiteral("out")},
                                            cli));
        QCOMPARE(r.exitCode, 0);
        // Only the last component of the stored name is used, so ../../escape.txt becomes
        // out/escape.txt, and nothing new appears in the top folder.
        QCOMPARE(cli.readFile(QStringLiteral("out/escape.txt")), QByteArray("body"));
        QCOMPARE(filesIn(cli), QStringList{QStringLiteral("c.crpfls")});
    }

    void sourceOf4GiBRefusedBeforeWriting()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        QFile big(cli.path(QStringLiteral("big.iso")));
        // Resizing to 1 << 32 gives a file of exactly 4 GiB without writing its bytes; a file
        // system that refuses this skips the test.
        if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(1) << 32))
            QSKIP("this file system cannot hold a sparse file of 4 GiB");
        big.close();
        const auto r =
            cli.run(withPassword({QStringLiteral("file-encrypt"), QStringLiteral("big.iso")}, cli));
        // The tool refuses the 4 GiB source with exit 7 and a message naming the limit, and it
        // creates no output.
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("4 GiB"), r.err.constData());
        QCOMPARE(filesIn(cli), QStringList{QStringLiteral("big.iso")});
    }

    void interruptRemovesPartialOutput_data()
    {
        QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("the terminal gone") << int(SIGHUP);
#endif
    }
    // Ctrl+C (or a request to end) during the transfer removes the partial output and exits
    // with 130.
    void interruptRemovesPartialOutput()
    {
#ifndef Q_OS_UNIX
        QSKIP("sends signals");
#else
        QFETCH(int, signal);
        CliRunner cli;
        cli.passwordFile(Password);
        QFile big(cli.path(QStringLiteral("big.bin")));
        // A 1 GiB source keeps the transfer running long enough to be signalled midway.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(1) << 30));
        big.close();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Configuration is pointed into the runner's folder, so the run does not read the user's
        // own settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cli.path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(cli.path(QString()));
        process.start(QStringLiteral(QUORVEL_CLI_PATH),
                      withPassword({QStringLiteral("file-encrypt"), QStringLiteral("big.bin")}, cli));
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY(pid > 0);
        // The output is an unnamed temporary file until it is complete, so watch the bytes the
        // process has written to tell that the transfer is under way.
        QTRY_VERIFY_WITH_TIMEOUT(bytesWritten(pid) > (1 << 20) || process.state() != QProcess::Running,
                                 30000);
        // Fails if the process ended before more than 1 MiB was written, because there would be
        // nothing left to interrupt.
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(pid), signal);
        QVERIFY(process.waitForFinished(60000));
        // The tool handles the signal and exits normally with 130 instead of being killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        // Only the source remains: the unnamed temporary output is gone.
        QCOMPARE(filesIn(cli), QStringList{QStringLiteral("big.bin")});
#endif
    }
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "test_file_commands.moc"
