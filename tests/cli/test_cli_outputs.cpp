// Where quorvel-cli writes, what it refuses to replace, and how it takes passwords.

#include "support/cli_runner.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// makeInputs encrypts both containers under this password, written into the password file.
const QString Password = QStringLiteral("пароль");

// args is taken by value, so the caller's list stays untouched while --password-file and the path
// are appended.
QStringList withPassword(QStringList args, const QString &passwordFile)
{
    return args << QStringLiteral("--password-file") << passwordFile;
}

// What stands at a path, links not followed.
mode_t kindAt(const QString &path)
{
    struct stat info
    {};
    // Keeps only the file-type bits of st_mode, or 0 when lstat fails, so a missing path matches
    // no S_IF kind. A symlink reads as S_IFLNK, not as its target.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Every command that writes one output, run on the same small inputs: the name of its output
// option, or none where the output name is derived.
struct Command
{
    // The full argument list, password file included.
    QStringList args;
    QByteArray expected; // what the output holds, when it is plaintext
};

// Decrypting commands, and doc-convert to type TxT, read the containers makeInputs made and carry
// the plaintext they should give. The encrypting ones carry an empty expected, so callers only
// check that the output starts with "CRP".
Command command(const CliRunner &cli, const QString &name, const QString &out)
{
    // Every command gets the password file path in the runner's folder, under the name
    // password.txt.
    const QString pw = cli.path(QStringLiteral("password.txt"));
    if (name == QLatin1String("doc-decrypt"))
        return {withPassword({name, cli.path(QStringLiteral("doc.rtfcrp")), QStringLiteral("-o"), out}, pw),
                "plain text"};
    if (name == QLatin1String("doc-convert"))
        return {withPassword({name, cli.path(QStringLiteral("doc.rtfcrp")), QStringLiteral("--type"),
                              QStringLiteral("TxT"), QStringLiteral("-o"), out},
                             pw),
                "plain text"};
    if (name == QLatin1String("file-decrypt"))
        return {withPassword({name, cli.path(QStringLiteral("file.crpfls")), QStringLiteral("-o"), out}, pw),
                "file body"};
    if (name == QLatin1String("doc-encrypt"))
        return {withPassword({name, cli.path(QStringLiteral("plain.txt")), QStringLiteral("-o"), out}, pw),
                {}};
    // Any other name, file-encrypt in the rows, encrypts body.bin.
    return {withPassword({name, cli.path(QStringLiteral("body.bin")), QStringLiteral("-o"), out}, pw), {}};
}

// A document container and a file container under Password, and their sources.
void makeInputs(const CliRunner &cli)
{
    const QString pw = cli.passwordFile(Password);
    cli.writeFile(QStringLiteral("plain.txt"), "plain text");
    cli.writeFile(QStringLiteral("body.bin"), "file body");
    // A failed QCOMPARE here returns only from makeInputs; the calling test is already marked
    // failed but runs on.
    QCOMPARE(cli.run(withPassword({QStringLiteral("doc-encrypt"), cli.path(QStringLiteral("plain.txt")),
                                   QStringLiteral("-o"), cli.path(QStringLiteral("doc.rtfcrp"))},
                                  pw))
                 .exitCode,
             0);
    QCOMPARE(cli.run(withPassword({QStringLiteral("file-encrypt"), cli.path(QStringLiteral("body.bin")),
                                   QStringLiteral("-o"), cli.path(QStringLiteral("file.crpfls"))},
                                  pw))
                 .exitCode,
             0);
}

// One row per command, with the command's name as both the row's tag and its value.
void addCommandRows()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"doc-decrypt", "doc-convert", "file-decrypt", "doc-encrypt", "file-encrypt"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

} // namespace

class TestCliOutputs : public QObject
{
    Q_OBJECT

private slots:
    void pipeIsWrittenInto_data() { addCommandRows(); }
    // A pipe standing at the output stays a pipe and gets the output; no --force is needed.
    void pipeIsWrittenInto()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        const QString fifo = cli.path(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Open for reading first, so the command's open does not wait for a reader.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const Command c = command(cli, name, fifo);
        const auto r = cli.run(c.args);
        // A single read of up to 64 KiB after the command ends. The outputs are a few bytes and
        // wait in the pipe, since the reader was open throughout.
        QByteArray got(65536, '\0');
        // The reader is non-blocking, so an empty pipe gives −1 and fails the n > 0 check.
        const ssize_t n = ::read(reader, got.data(), size_t(got.size()));
        ::close(reader);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(n > 0);
        got.truncate(n);
        if (!c.expected.isEmpty())
            QCOMPARE(got, c.expected);
        else
            QVERIFY(got.startsWith("CRP"));
        // The FIFO must still be a FIFO, not a regular file put in its place.
        QCOMPARE(kindAt(fifo), mode_t(S_IFIFO));
    }

    void characterDeviceIsWrittenInto_data() { addCommandRows(); }
    void characterDeviceIsWrittenInto()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        // The null device's numbers, made in the temporary folder.
        const QString device = cli.path(QStringLiteral("null"));
        // mknod needs privileges, and without them the test skips.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a character device needs privileges this run lacks (CI runs as root)");
        // AllEntries with Hidden catches any file, link or folder left beside the device, so the
        // list must not change.
        const QStringList before = QDir(cli.path(QString())).entryList(QDir::AllEntries | QDir::Hidden);
        const auto r = cli.run(command(cli, name, device).args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(kindAt(device), mode_t(S_IFCHR));
        QCOMPARE(QDir(cli.path(QString())).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void directoryIsAnError_data() { addCommandRows(); }
    void directoryIsAnError()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        // A folder as the output stays an error even with --force. It exits 7, names the
        // directory, and the folder stays empty.
        QVERIFY(QDir(cli.path(QString())).mkdir(QStringLiteral("folder")));
        QStringList args = command(cli, name, cli.path(QStringLiteral("folder"))).args;
        const auto r = cli.run(args << QStringLiteral("--force"));
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("folder is a directory"), r.err.constData());
        // --force cannot help here, so the message must not suggest it.
        QVERIFY(!r.err.contains("--force"));
        QVERIFY(QDir(cli.path(QStringLiteral("folder"))).isEmpty());
    }

    void dashIsStandardOutput_data() { addCommandRows(); }
    void dashIsStandardOutput()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        const QStringList before = QDir(cli.path(QString())).entryList(QDir::Files);
        // "-" sends the output to standard output, and no file may appear in the folder.
        const Command c = command(cli, name, QStringLiteral("-"));
        const auto r = cli.run(c.args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        if (!c.expected.isEmpty())
            QCOMPARE(r.out, c.expected);
        else
            QVERIFY(r.out.startsWith("CRP"));
        QCOMPARE(QDir(cli.path(QString())).entryList(QDir::Files), before);
    }

    void existingOutputNeedsForce_data() { addCommandRows(); }
    // One rule for every command: an existing file is kept (exit code 7) unless --force.
    void existingOutputNeedsForce()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        const QString out = cli.writeFile(QStringLiteral("out"), "keep me");
        QStringList args = command(cli, name, out).args;
        auto r = cli.run(args);
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("--force"), r.err.constData());
        QCOMPARE(cli.readFile(QStringLiteral("out")), QByteArray("keep me"));
        // Adding --force, the same arguments succeed. Only a change of content is checked, since
        // encrypting outputs are ciphertext.
        r = cli.run(args << QStringLiteral("--force"));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(cli.readFile(QStringLiteral("out")) != QByteArray("keep me"));
    }

    // Decrypting a container onto itself would swap it for its plaintext.
    void containerIsNotReplacedByItsPlaintext()
    {
        CliRunner cli;
        makeInputs(cli);
        const QByteArray container = cli.readFile(QStringLiteral("doc.rtfcrp"));
        const auto r =
            cli.run(withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("doc.rtfcrp")),
                                  QStringLiteral("-o"), cli.path(QStringLiteral("doc.rtfcrp"))},
                                 cli.path(QStringLiteral("password.txt"))));
        // -o names the input itself and no --force is given; the container must come back byte for
        // byte.
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(cli.readFile(QStringLiteral("doc.rtfcrp")), container);
    }

    void derivedNameNeverFollowsALink_data()
    {
        // A dangling link, or one pointing at an existing file named elsewhere.
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("encrypt"); // file-encrypt's default container name, else a stored name
        QTest::newRow("stored name, dangling link") << true << false;
        QTest::newRow("stored name, link to a file") << false << false;
        QTest::newRow("default container, dangling link") << true << true;
        QTest::newRow("default container, link to a file") << false << true;
    }
    void derivedNameNeverFollowsALink()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, encrypt);
        CliRunner cli;
        makeInputs(cli);
        const QString pw = cli.path(QStringLiteral("password.txt"));
        QVERIFY(QDir(cli.path(QString())).mkdir(QStringLiteral("shared")));
        // file-encrypt without -o derives body.crpfls beside its source, and file-decrypt with
        // --to-dir writes the stored name body.bin into shared. Either way a symlink to elsewhere
        // is planted at that name first.
        const QString linkPath =
            encrypt ? cli.path(QStringLiteral("body.crpfls")) : cli.path(QStringLiteral("shared/body.bin"));
        const QString target = cli.path(QStringLiteral("elsewhere"));
        if (!dangling)
            cli.writeFile(QStringLiteral("elsewhere"), "victim");
        QVERIFY(QFile::link(target, linkPath));
        const QStringList args =
            encrypt ? withPassword({QStringLiteral("file-encrypt"), cli.path(QStringLiteral("body.bin"))}, pw)
                    : withPassword({QStringLiteral("file-decrypt"), cli.path(QStringLiteral("file.crpfls")),
                                    QStringLiteral("--to-dir"), cli.path(QStringLiteral("shared"))},
                                   pw);

        auto r = cli.run(args);
        // A dangling link counts as existing too: exit 7, the message asks for --force, and link
        // and target stay as they were.
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("exists; give --force"), r.err.constData());
        QCOMPARE(kindAt(linkPath), mode_t(S_IFLNK));
        // QFile::exists follows the link's target, which exists only in the non-dangling rows.
        QCOMPARE(QFile::exists(target), !dangling);

        // args is const, so a copy takes the extra --force.
        r = cli.run(QStringList(args) << QStringLiteral("--force"));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The link itself is replaced; whatever it pointed at is untouched.
        QCOMPARE(kindAt(linkPath), mode_t(S_IFREG));
        QCOMPARE(QFile::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(cli.readFile(QStringLiteral("elsewhere")), QByteArray("victim"));
        // Opened through the path that held the link, the new regular file must hold the output.
        QFile written(linkPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // A file container begins with "CRPFLSv31".
        if (encrypt)
            QVERIFY(written.readAll().startsWith("CRPFLSv31"));
        else
            QCOMPARE(written.readAll(), QByteArray("file body"));
        // No hidden name containing ".part" may remain in the folder that held the link.
        QCOMPARE(QDir(QFileInfo(linkPath).path())
                     .entryList(QDir::Hidden | QDir::Files)
                     .filter(QStringLiteral(".part")),
                 QStringList());
    }

    void aShortWriteNamesTheSystemsCause_data() { addCommandRows(); }
    // Every output cut short by the system (here a file size limit, as a full disk cuts it) says
    // the system's own cause and leaves the file that was there.
    void aShortWriteNamesTheSystemsCause()
    {
        QFETCH(QString, name);
        CliRunner cli;
        makeInputs(cli);
        const QString out = cli.writeFile(QStringLiteral("out"), "keep me");
        // The size limit of 8 is applied to the command's process alone through childSetup; "keep
        // me" is already written by the test.
        cli.childSetup = [] { FileSizeLimit::apply(8); };
        const auto r = cli.run(command(cli, name, out).args << QStringLiteral("--force"));
        QCOMPARE(r.exitCode, 7);
        // The message must be "cannot write <path>: " followed by strerror(EFBIG), the error a
        // write past the process's file size limit gets.
        const QByteArray expected =
            "cannot write " + QFile::encodeName(out) + ": " + QByteArray(std::strerror(EFBIG));
        QVERIFY2(r.err.contains(expected), r.err.constData());
        // The output already there keeps its old content.
        QCOMPARE(cli.readFile(QStringLiteral("out")), QByteArray("keep me"));
        // No hidden name containing ".~" may be left behind.
        QCOMPARE(QDir(cli.path(QString())).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".~")),
                 QStringList());
    }

    // Standard output and a key file name the system's cause too.
    void otherOutputsNameTheCause()
    {
        CliRunner cli;
        makeInputs(cli);
        // The child's standard output becomes /dev/full, so doc-open's write of the plaintext
        // fails with ENOSPC.
        cli.childSetup = [] {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
        };
        auto r = cli.run(withPassword({QStringLiteral("doc-open"), cli.path(QStringLiteral("doc.rtfcrp"))},
                                      cli.path(QStringLiteral("password.txt"))));
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("cannot write to standard output: " + QByteArray(std::strerror(ENOSPC))),
                 r.err.constData());

        const QString key = cli.path(QStringLiteral("key.txt"));
        cli.childSetup = [] { FileSizeLimit::apply(8); };
        // age-keygen under the same limit must exit 7, name the key path with EFBIG, and leave no
        // key file.
        r = cli.run({QStringLiteral("age-keygen"), QStringLiteral("-o"), key});
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("cannot write " + QFile::encodeName(key) + ": " +
                                QByteArray(std::strerror(EFBIG))),
                 r.err.constData());
        QVERIFY(!QFile::exists(key));
    }

    void aReplacedOutputKeepsItsMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        // Two commands × three modes makes six rows; %o prints the mode in octal, as in
        // "file-decrypt, 640".
        for (const char *name : {"doc-convert", "file-decrypt"}) {
            for (const int mode : {0444, 0640, 0600})
                QTest::addRow("%s, %o", name, mode) << QString::fromLatin1(name) << mode;
        }
    }
    // --force replaces the output's content, not its mode; a new output gets what the umask
    // leaves of 0666.
    void aReplacedOutputKeepsItsMode()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        CliRunner cli;
        makeInputs(cli);
        const QString out = cli.writeFile(QStringLiteral("out"), "old");
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), mode_t(mode)), 0);
        // umask 022 would give a new file 0644, yet the replaced output must keep 0444, 0640 or
        // 0600; even the read-only 0444 is replaced.
        cli.childSetup = [] { ::umask(022); };
        auto r = cli.run(command(cli, name, out).args << QStringLiteral("--force"));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(cli.readFile(QStringLiteral("out")) != QByteArray("old"));
        struct stat info
        {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &info), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
        QCOMPARE(info.st_mode & 07777, mode_t(mode));

        const QString fresh = cli.path(QStringLiteral("fresh"));
        // With umask 077 a new output gets 0666 & ~077 = 0600.
        cli.childSetup = [] { ::umask(077); };
        r = cli.run(command(cli, name, fresh).args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

    // A name the user gave is followed through the whole link chain; the links stay links.
    void aGivenNameFollowsTheWholeChain()
    {
        CliRunner cli;
        makeInputs(cli);
        QVERIFY(QDir(cli.path(QString())).mkdir(QStringLiteral("real")));
        cli.writeFile(QStringLiteral("real/out.txt"), "old");
        // e2 points at a relative "real/out.txt", resolved from e2's own folder, and e1 points at
        // e2's absolute path.
        QVERIFY(QFile::link(QStringLiteral("real/out.txt"), cli.path(QStringLiteral("e2"))));
        QVERIFY(QFile::link(cli.path(QStringLiteral("e2")), cli.path(QStringLiteral("e1"))));
        const auto r =
            cli.run(command(cli, QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("e1"))).args
                    << QStringLiteral("--force"));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Both links stay links, and the plaintext lands at the end of the chain.
        QCOMPARE(kindAt(cli.path(QStringLiteral("e1"))), mode_t(S_IFLNK));
        QCOMPARE(kindAt(cli.path(QStringLiteral("e2"))), mode_t(S_IFLNK));
        QCOMPARE(cli.readFile(QStringLiteral("real/out.txt")), QByteArray("plain text"));
    }

    // Any name the folder takes is written; a derived name past it is refused as too long.
    void longNames()
    {
        CliRunner cli;
        makeInputs(cli);
        // 255 characters, the NAME_MAX of common Linux filesystems, is still written.
        const QString longest = cli.path(QString(255, QLatin1Char('n')));
        auto r = cli.run(command(cli, QStringLiteral("doc-decrypt"), longest).args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(cli.readFile(QString(255, QLatin1Char('n'))), QByteArray("plain text"));

        // The container's name gets ".crpfls": 250 + 7 bytes.
        const QString source = cli.writeFile(QString(250, QLatin1Char('s')), "body");
        r = cli.run(
            withPassword({QStringLiteral("file-encrypt"), source}, cli.path(QStringLiteral("password.txt"))));
        // 257 bytes is past that limit, so the command exits 7 with the too-long message.
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("the file name is too long"), r.err.constData());
    }

    // A password file saved in the code page keys as the same password typed does.
    void codePagePasswordFile()
    {
        CliRunner cli;
        makeInputs(cli); // doc.rtfcrp under "пароль" from a UTF-8 file
        // A six-byte password line in code page bytes ending in CR LF. Decrypting with it must
        // give the plaintext, so the line ending is not part of the key.
        const QString cp1251 = cli.writeFile(QStringLiteral("cp1251.txt"), "\xEF\xE0\xF0\xEE\xEB\xFC\r\n");
        auto r = cli.run(
            withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("doc.rtfcrp"))}, cp1251));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray("plain text"));
        // Another six letters in the code page are another key.
        const QString other = cli.writeFile(QStringLiteral("other.txt"), "\xE0\xE0\xE0\xE0\xE0\xE0\n");
        r = cli.run(
            withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("doc.rtfcrp"))}, other));
        // A wrong password exits 3.
        QCOMPARE(r.exitCode, 3);
    }

    void weakPasswordsRefusedWhenEncrypting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("passwordLine");
        QTest::addColumn<QByteArray>("message");
        // Three commands × three bad password files. doc-convert also gets --type Crp below, so
        // that it encrypts.
        for (const char *command : {"doc-encrypt", "file-encrypt", "doc-convert"}) {
            const QByteArray c(command);
            // Only the first line is the password: an empty first line is an empty password even
            // with text after it.
            QTest::newRow(c + ", empty line") << QString::fromLatin1(command) << QByteArray("\nsecond line\n")
                                              << QByteArray("empty; give --allow-empty-password");
            QTest::newRow(c + ", empty file")
                << QString::fromLatin1(command) << QByteArray() << QByteArray("--allow-empty-password");
            // Chinese characters have no code page 1251 form, so the password cannot be keyed in
            // it.
            QTest::newRow(c + ", letters outside the code page")
                << QString::fromLatin1(command) << QStringLiteral("密码口令\n").toUtf8()
                << QByteArray("code page 1251 lacks");
        }
    }
    void weakPasswordsRefusedWhenEncrypting()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, passwordLine);
        QFETCH(QByteArray, message);
        CliRunner cli;
        const QString in = cli.writeFile(QStringLiteral("in.txt"), "text");
        const QString pw = cli.writeFile(QStringLiteral("pw"), passwordLine);
        QStringList args =
            withPassword({command, in, QStringLiteral("-o"), cli.path(QStringLiteral("out"))}, pw);
        if (command == QLatin1String("doc-convert"))
            args << QStringLiteral("--type") << QStringLiteral("Crp");
        const auto r = cli.run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("out"))));
        // The code page row ends here. Only the two empty-password rows go on to
        // --allow-empty-password.
        if (!passwordLine.startsWith('\n') && !passwordLine.isEmpty())
            return;
        // Asked for by name, the empty password is taken, and decrypting keeps the key rule.
        QCOMPARE(cli.run(QStringList(args) << QStringLiteral("--allow-empty-password")).exitCode, 0);
        // Only the document containers are decrypted back, with the same empty-password file, and
        // that must succeed.
        if (command != QLatin1String("file-encrypt"))
            QCOMPARE(
                cli.run(withPassword({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("out"))}, pw))
                    .exitCode,
                0);
    }

    void passwordInputIsBounded_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        // 65536 bytes plus CR LF is accepted, so the line ending does not count toward the limit.
        QTest::newRow("64 KiB") << QByteArray(64 * 1024, 'a').append("\r\n") << true;
        // 65537 bytes with no line ending is refused.
        QTest::newRow("one byte more") << QByteArray(64 * 1024 + 1, 'a') << false;
        // 10 MiB without a line feed is refused with the same limit message.
        QTest::newRow("10 MiB without a line feed") << QByteArray(10 << 20, 'a') << false;
    }
    void passwordInputIsBounded()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        CliRunner cli;
        const QString pw = cli.writeFile(QStringLiteral("pw"), line);
        const QString in = cli.writeFile(QStringLiteral("in.txt"), "text");
        const QStringList encrypt{QStringLiteral("doc-encrypt"), in, QStringLiteral("-o"),
                                  cli.path(QStringLiteral("out"))};
        auto r = cli.run(withPassword(encrypt, pw));
        QCOMPARE(r.exitCode, accepted ? 0 : 2);
        if (!accepted)
            QVERIFY2(r.err.contains("longer than 65536 bytes"), r.err.constData());
        // The same through a descriptor.
        r = cli.run(QStringList(encrypt) << QStringLiteral("--force") << QStringLiteral("--password-fd")
                                         << QStringLiteral("0"),
                    line);
        QCOMPARE(r.exitCode, accepted ? 0 : 2);
    }

    // An endless source without a line feed is given up at the limit, not read forever.
    void endlessPasswordSource()
    {
        CliRunner cli;
        const QString zero = cli.path(QStringLiteral("zero"));
        // A character device stands in place of the password file. Without privileges the test
        // skips.
        if (::mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("making a character device needs privileges this run lacks (CI runs as root)");
        const QString in = cli.writeFile(QStringLiteral("in.txt"), "text");
        const auto r = cli.run(withPassword(
            {QStringLiteral("doc-encrypt"), in, QStringLiteral("-o"), cli.path(QStringLiteral("out"))},
            zero));
        // Reading must stop at the limit: exit 2 and no output file.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("out"))));
    }

    void sourceThatIsNoRegularFile()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        const QString fifo = cli.path(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Nothing writes into the FIFO, so a command that opened it for reading would wait; the
        // refusal has to come before that.
        auto r = cli.run(withPassword({QStringLiteral("file-encrypt"), fifo, QStringLiteral("-o"),
                                       cli.path(QStringLiteral("p.crpfls"))},
                                      cli.path(QStringLiteral("password.txt"))));
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("not a regular file"), r.err.constData());
        // A kernel file states size 0 yet has content: no container with an empty body.
        if (!QFileInfo(QStringLiteral("/proc/cpuinfo")).isFile())
            QSKIP("no /proc/cpuinfo here");
        // /proc/cpuinfo is refused the same way, and no container is made.
        r = cli.run(withPassword({QStringLiteral("file-encrypt"), QStringLiteral("/proc/cpuinfo"),
                                  QStringLiteral("-o"), cli.path(QStringLiteral("c.crpfls"))},
                                 cli.path(QStringLiteral("password.txt"))));
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains("not a regular file"), r.err.constData());
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("c.crpfls"))));
    }

    // A name that is not UTF-8 would be looked for under another name; say so.
    void sourceNameNotUtf8()
    {
        CliRunner cli;
        cli.passwordFile(Password);
        // The name starts with the bytes 0xFF 0xFE, which never occur in UTF-8. It is made with
        // open, so Qt's name decoding plays no part.
        const QByteArray name = QFile::encodeName(cli.path(QString())) + "/\xFF\xFE.bin";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        QProcess process;
        process.setWorkingDirectory(cli.path(QString()));
        // Through the shell, $0 is the CLI path given after the script, and printf's octal escapes
        // put the same two raw bytes into the argument.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" file-encrypt \"$(printf '\\377\\376.bin')\" "
                                      "--password-file password.txt"),
                       QStringLiteral(QUORVEL_CLI_PATH)});
        QVERIFY(process.waitForFinished(60000));
        // The command refuses the name with exit 2 and says it is not valid UTF-8.
        QCOMPARE(process.exitCode(), 2);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("not valid UTF-8"), err.constData());
    }

    void optionsTheOlderStructureCannotStore_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("--type") << QStringList{QStringLiteral("--type"), QStringLiteral("Rtf")};
        QTest::newRow("--show-map") << QStringList{QStringLiteral("--show-map")};
        QTest::newRow("--styles") << QStringList{QStringLiteral("--styles"), QStringLiteral("styles.json")};
    }
    void optionsTheOlderStructureCannotStore()
    {
        QFETCH(QStringList, extra);
        CliRunner cli;
        cli.passwordFile(Password);
        // styles.json is written so the --styles row refuses for the option, not for a missing
        // file.
        cli.writeFile(QStringLiteral("styles.json"), R"([{"name": "a"}])");
        const QString in = cli.writeFile(QStringLiteral("in.txt"), "text");
        const auto r =
            cli.run(withPassword(QStringList{QStringLiteral("doc-encrypt"), in, QStringLiteral("-o"),
                                             cli.path(QStringLiteral("out")),
                                             QStringLiteral("--older-structure"), QStringLiteral("31")}
                                     << extra,
                                 cli.path(QStringLiteral("password.txt"))));
        QCOMPARE(r.exitCode, 2);
        // --older-structure 31 with each of these options exits 2, names the option and writes no
        // output.
        QVERIFY2(r.err.contains(extra.first().toUtf8()), r.err.constData());
        QVERIFY(!QFile::exists(cli.path(QStringLiteral("out"))));
    }

    void styleFlagsMustBeBooleans_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A string "yes" and a number 1 are both refused; only JSON true or false pass.
        QTest::newRow("\"yes\"") << QByteArray(R"([{"name": "a", "bold": "yes"}])");
        QTest::newRow("1") << QByteArray(R"([{"name": "a", "italic": 1}])");
    }
    void styleFlagsMustBeBooleans()
    {
        QFETCH(QByteArray, json);
        CliRunner cli;
        cli.passwordFile(Password);
        const QString in = cli.writeFile(QStringLiteral("in.txt"), "text");
        const auto r = cli.run(withPassword({QStringLiteral("doc-encrypt"), in, QStringLiteral("-o"),
                                             cli.path(QStringLiteral("out")), QStringLiteral("--styles"),
                                             cli.writeFile(QStringLiteral("s.json"), json)},
                                            cli.path(QStringLiteral("password.txt"))));
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("must be true or false"), r.err.constData());
    }

    void helpNamesEveryNewOption_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        // Every encrypting command's help must show these three. Decrypting ones show all but
        // --allow-empty-password.
        const QStringList encrypting{QStringLiteral("--allow-empty-password"), QStringLiteral("--force"),
                                     QStringLiteral("\"-\" is standard output")};
        QTest::newRow("doc-encrypt") << "doc-encrypt" << encrypting;
        QTest::newRow("file-encrypt") << "file-encrypt" << encrypting;
        QTest::newRow("doc-convert") << "doc-convert" << encrypting;
        QTest::newRow("doc-decrypt") << "doc-decrypt"
                                     << QStringList{QStringLiteral("--force"),
                                                    QStringLiteral("\"-\" is standard output")};
        QTest::newRow("file-decrypt")
            << "file-decrypt"
            << QStringList{QStringLiteral("--force"), QStringLiteral("\"-\" is standard output")};
    }
    void helpNamesEveryNewOption()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        CliRunner cli;
        const auto r = cli.run({command, QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // simplified() collapses line breaks and runs of spaces, so a phrase wrapped across help
        // lines still matches.
        const QString help = QString::fromUtf8(r.out).simplified();
        for (const QString &option : options)
            QVERIFY2(help.contains(option), qPrintable(option));
    }
};

QTEST_GUILESS_MAIN(TestCliOutputs)
#include "test_cli_outputs.moc"
