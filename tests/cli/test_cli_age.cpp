// quorvel-cli on age files: the encrypting commands with --format age, the reading commands
// telling age by its header, age-keygen, and what a damaged file gets.

#include "support/cli_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>

#include <thread>

namespace {

// The passphrase holds a space and non-ASCII letters. Tests that feed it on standard input send
// `Passphrase.toUtf8()` plus a newline, so its UTF-8 bytes must match what the password file
// holds.
const QString Passphrase = QStringLiteral("age пароль");

// A payload of several chunks (64 KiB each), not a repeating pattern.
QByteArray multiChunkPayload()
{
    // Appends the decimal text of i*7919 and a space until the array reaches at least 150000
    // bytes. That is more than two 64 KiB chunks (2 × 65536 = 131072), so the encrypted file has
    // three chunks, the last one partial, with roughly 19 KB in it.
    QByteArray data;
    for (int i = 0; data.size() < 150000; ++i)
        data += QByteArray::number(i * 7919) + ' ';
    return data;
}

// An identity made by age-keygen -o, and the recipient it printed.
struct AgeKey
{
    // Path of the file written by age-keygen -o; the tests pass it to --identity.
    QString identityFile;
    // The age1… string taken from age-keygen's standard error. It is empty if nothing matched.
    QString recipient;
};

// Runs age-keygen -o into the test folder. A nonzero exit aborts the whole test binary through
// qFatal rather than failing one row. The regular expression takes the first age1 string it finds
// on standard error, where the recipient is printed when -o is given.
AgeKey makeKey(const CliRunner &cli, const QString &name)
{
    const auto r = cli.run({QStringLiteral("age-keygen"), QStringLiteral("-o"), cli.path(name)});
    if (r.exitCode != 0)
        qFatal("age-keygen failed: %s", r.err.constData());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("age1[0-9a-z]+")).match(QString::fromLatin1(r.err));
    return {cli.path(name), match.captured()};
}

// Every file in the test folder, so a test sees whatever a command left behind.
QStringList filesIn(const CliRunner &cli)
{
    // Hidden files are listed too and the names come back sorted. Two calls can then be compared
    // with QCOMPARE to prove a failing command left no output or leftover file, hidden ones
    // included.
    return QDir(cli.path(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Takes the array by value and returns the changed copy with only the lowest bit of one byte
// inverted. `at` must be a valid index.
QByteArray flipped(QByteArray data, qsizetype at)
{
    data[at] = char(data[at] ^ 0x01);
    return data;
}

// Where the header ends: just after the MAC line.
qsizetype headerEnd(const QByteArray &file)
{
    // Finds the first newline followed by "---", which starts the MAC line. It then returns the
    // offset just past that line's own newline. In a binary age file this is where the payload
    // begins: its nonce, then the chunks.
    return file.indexOf('\n', file.indexOf("\n---") + 1) + 1;
}

} // namespace

// Each slot runs the quorvel-cli binary through CliRunner, in a folder of its own per runner. Most
// slots check exit codes, standard output and error, and the files left behind. The `_data` slots
// feed rows to the slot of the same name.
class TestCliAge : public QObject
{
    Q_OBJECT

private slots:
    // Rows cover both encrypting commands, every way of giving keys, binary and armoured output,
    // and payload sizes from empty through exactly one chunk to several chunks.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("encrypt");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("armor");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray rtf("{\\rtf1\\ansi Привет}");
        QTest::newRow("doc, passphrase file") << "doc-encrypt"
                                              << "passphrase" << false << rtf;
        QTest::newRow("doc, passphrase fd, armoured") << "doc-encrypt"
                                                      << "passphrase-fd" << true << rtf;
        QTest::newRow("file, recipient, several chunks") << "file-encrypt"
                                                         << "recipient" << false << multiChunkPayload();
        QTest::newRow("file, two recipients, armoured, several chunks")
            << "file-encrypt"
            << "two recipients" << true << multiChunkPayload();
        // The empty payload checks that a file with no data still round-trips. The recipients file
        // written for this row has a comment, a blank line and a CRLF ending that the parser must
        // skip.
        QTest::newRow("file, recipients file, empty") << "file-encrypt"
                                                      << "recipients-file" << false << QByteArray();
        // Exactly 65536 bytes fills one chunk with nothing left over, the boundary between one
        // chunk and two.
        QTest::newRow("file, passphrase, exactly one chunk")
            << "file-encrypt"
            << "passphrase" << false << QByteArray(64 * 1024, 'x');
    }
    // FILE becomes FILE.age and comes back under its name without ".age".
    void roundTrip()
    {
        QFETCH(QString, encrypt);
        QFETCH(QString, keys);
        QFETCH(bool, armor);
        QFETCH(QByteArray, payload);
        CliRunner cli;
        // The password file is made for every row, even those that use keys or fd 0, since
        // creating it has no effect on them.
        const QString pw = cli.passwordFile(Passphrase);
        const QString input = cli.writeFile(QStringLiteral("note.rtf"), payload);
        QStringList encryptArgs = {encrypt, input, QStringLiteral("--format"), QStringLiteral("age")};
        // The decrypt command is paired to the encrypt command. The input is note.rtf.age, the
        // name the encrypt step derives, since no -o is given.
        QStringList decryptArgs = {encrypt == QLatin1String("doc-encrypt") ? QStringLiteral("doc-decrypt")
                                                                           : QStringLiteral("file-decrypt"),
                                   cli.path(QStringLiteral("note.rtf.age"))};
        QByteArray stdinData;
        // The same stdinData is fed to both runs. For passphrase-fd, each run reads the passphrase
        // and newline from fd 0; for the other rows it stays empty.
        if (keys == QLatin1String("passphrase")) {
            encryptArgs << QStringLiteral("--password-file") << pw;
            decryptArgs << QStringLiteral("--password-file") << pw;
        } else if (keys == QLatin1String("passphrase-fd")) {
            encryptArgs << QStringLiteral("--password-fd") << QStringLiteral("0");
            decryptArgs << QStringLiteral("--password-fd") << QStringLiteral("0");
            // This row also checks that a passphrase read from a descriptor ends at its newline,
            // so the trailing newline is not part of the key.
            stdinData = Passphrase.toUtf8() + '\n';
        } else {
            const AgeKey first = makeKey(cli, QStringLiteral("first.key"));
            const AgeKey second = makeKey(cli, QStringLiteral("second.key"));
            // Both keys are made in every key row, even when only one recipient is used, so the
            // identity choice below can take either.
            if (keys == QLatin1String("recipients-file")) {
                encryptArgs << QStringLiteral("--recipients-file")
                            << cli.writeFile(QStringLiteral("recipients.txt"),
                                             "# team\n\n" + first.recipient.toLatin1() + "\r\n");
            } else {
                encryptArgs << QStringLiteral("--recipient") << first.recipient;
                if (keys == QLatin1String("two recipients"))
                    encryptArgs << QStringLiteral("--recipient") << second.recipient;
            }
            // With two recipients, the second's identity alone opens the file.
            decryptArgs << QStringLiteral("--identity")
                        << (keys == QLatin1String("two recipients") ? second : first).identityFile;
        }
        // --armor changes only the encrypted file's outer form; decryption is expected to tell it
        // by its header without a flag.
        if (armor)
            encryptArgs << QStringLiteral("--armor");

        auto r = cli.run(encryptArgs, stdinData);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray encrypted = cli.readFile(QStringLiteral("note.rtf.age"));
        QVERIFY(
            encrypted.startsWith(armor ? "-----BEGIN AGE ENCRYPTED FILE-----\n" : "age-encryption.org/v1\n"));
        // The first 32 bytes of the plaintext must not appear in the output. For the empty
        // payload, `left(32)` is empty and is contained in any array, hence the `isEmpty` escape.
        QVERIFY(!encrypted.contains(payload.left(32)) || payload.isEmpty());

        // The input is deleted so that decrypting without -o can recreate note.rtf. If it were
        // left, the derived output name would already exist and the command would be refused, as
        // outputsAndInputs shows.
        QVERIFY(QFile::remove(input));
        r = cli.run(decryptArgs, stdinData);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(cli.readFile(QStringLiteral("note.rtf")), payload);
    }

    void decryptToStandardOutput_data()
    {
        QTest::addColumn<bool>("armor");
        QTest::newRow("binary") << false;
        QTest::newRow("armoured") << true;
    }
    // The file is written under a name without .age, to check that detection goes by content. Then
    // the same file is decrypted to standard output with -o -.
    void decryptToStandardOutput()
    {
        QFETCH(bool, armor);
        CliRunner cli;
        const AgeKey key = makeKey(cli, QStringLiteral("k"));
        const QByteArray payload = multiChunkPayload();
        QStringList encrypt = {QStringLiteral("file-encrypt"),
                               cli.writeFile(QStringLiteral("p"), payload),
                               QStringLiteral("--format=age"),
                               QStringLiteral("--recipient"),
                               key.recipient,
                               QStringLiteral("-o"),
                               cli.path(QStringLiteral("named.bin"))};
        if (armor)
            encrypt << QStringLiteral("--armor");
        auto r = cli.run(encrypt);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Recognised by its header: the name need not end in .age when -o is given.
        r = cli.run({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("named.bin")),
                     QStringLiteral("--identity"), key.identityFile, QStringLiteral("-o"),
                     QStringLiteral("-")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, payload);
        // An option of the described format alone is refused, saying why.
        r = cli.run({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("named.bin")),
                     QStringLiteral("--json"), QStringLiteral("--identity"), key.identityFile});
        // Exit code 2 is what usageErrors also expects. Here --json is refused for an age file,
        // and the message must say so.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("with an age file"), r.err.constData());
    }

    // age-keygen creates the identity readable by its owner alone, prints the recipient and
    // never replaces a file.
    void keygen()
    {
        CliRunner cli;
        const QString path = cli.path(QStringLiteral("id.txt"));
        auto r = cli.run({QStringLiteral("age-keygen"), QStringLiteral("-o"), path});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Value-initialised so that a failing stat leaves zeros rather than garbage in the later
        // compare.
        struct stat info
        {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the permission bits are compared: owner read and write, nothing for group or
        // others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QByteArray identity = cli.readFile(QStringLiteral("id.txt"));
        QVERIFY(identity.contains("\nAGE-SECRET-KEY-1"));
        // The recipient printed on standard error must be age1 followed by exactly 58 lowercase
        // letters or digits. Unlike in makeKey, the length is pinned here.
        const QByteArray recipient = QRegularExpression(QStringLiteral("age1[0-9a-z]{58}"))
                                         .match(QString::fromLatin1(r.err))
                                         .captured()
                                         .toLatin1();
        QVERIFY2(!recipient.isEmpty(), r.err.constData());
        QVERIFY(identity.contains("# public key: " + recipient + '\n'));
        QVERIFY(r.out.isEmpty());

        // A second run onto the same path must exit 7 and leave the first identity byte for byte
        // unchanged.
        r = cli.run({QStringLiteral("age-keygen"), QStringLiteral("-o"), path});
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(cli.readFile(QStringLiteral("id.txt")), identity);

        // Without -o the identity goes to standard output; each run makes a new one.
        r = cli.run({QStringLiteral("age-keygen")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("\nAGE-SECRET-KEY-1"));
        // Compares the secret part of the first identity, from "AGE-SECRET" to the end of the
        // file, with the new standard output, showing a fresh key per run.
        QVERIFY(!r.out.contains(identity.mid(identity.indexOf("AGE-SECRET"))));
    }

    // Each row names one fault and the exit code it must give. In this data, 3 is for the wrong
    // key, 4 is for a file that is neither age nor a container, 5 is for any damage to header,
    // chunks or armour, and 6 is for another age version.
    void failures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("armor");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("wrong passphrase") << "wrong passphrase" << false << 3;
        QTest::newRow("no matching identity") << "other identity" << false << 3;
        QTest::newRow("not age nor a container") << "plain" << false << 4;
        QTest::newRow("header MAC") << "mac" << false << 5;
        QTest::newRow("bit in the last chunk") << "last chunk" << false << 5;
        QTest::newRow("bit in the first chunk") << "first chunk" << false << 5;
        QTest::newRow("cut inside a chunk") << "cut inside" << false << 5;
        QTest::newRow("cut after a full chunk") << "cut at chunk" << false << 5;
        QTest::newRow("cut after the header") << "cut after header" << false << 5;
        QTest::newRow("data after the last chunk") << "trailing" << false << 5;
        QTest::newRow("armour line dropped") << "drop line" << true << 5;
        QTest::newRow("armour without end line") << "cut end line" << true << 5;
        QTest::newRow("other age version") << "version" << false << 6;
    }
    // Whatever is wrong, the exit code tells it, and neither a file nor standard output gets
    // a byte: not even the chunks before the damage.
    void failures()
    {
        QFETCH(QString, damage);
        QFETCH(bool, armor);
        QFETCH(int, exitCode);
        CliRunner cli;
        const AgeKey key = makeKey(cli, QStringLiteral("key.txt"));
        const AgeKey otherKey = makeKey(cli, QStringLiteral("other.txt"));
        const QByteArray payload = multiChunkPayload();
        QStringList encryptArgs = {QStringLiteral("file-encrypt"),
                                   cli.writeFile(QStringLiteral("doc"), payload), QStringLiteral("--format"),
                                   QStringLiteral("age")};
        // Only the wrong-passphrase row encrypts with a passphrase; every other row uses the first
        // key's recipient.
        const bool passphrase = damage == QLatin1String("wrong passphrase");
        if (passphrase)
            encryptArgs << QStringLiteral("--password-file") << cli.passwordFile(Passphrase);
        else
            encryptArgs << QStringLiteral("--recipient") << key.recipient;
        if (armor)
            encryptArgs << QStringLiteral("--armor");
        QCOMPARE(cli.run(encryptArgs).exitCode, 0);
        QVERIFY(QFile::remove(cli.path(QStringLiteral("doc"))));

        QByteArray file = cli.readFile(QStringLiteral("doc.age"));
        // The payload starts 16 bytes after the header: the nonce comes before the first chunk.
        // Each encrypted chunk is 65536 data bytes plus a 16-byte tag. Two full chunks therefore
        // end at payloadStart + 2 × 65552 = payloadStart + 131104, which is where "cut at chunk"
        // truncates, dropping the final partial chunk.
        const qsizetype payloadStart = headerEnd(file) + 16;
        // The "mac" row flips a byte two places before the MAC line's newline, inside its encoded
        // value. "last chunk" flips 20 bytes before the end, just ahead of the final 16-byte tag.
        // "first chunk" flips 100 bytes into the first chunk. "cut inside" chops 1000 bytes, which
        // leaves the final chunk (about 19 KB) partial.
        if (damage == QLatin1String("plain"))
            file = "just some text";
        else if (damage == QLatin1String("mac"))
            file = flipped(file, headerEnd(file) - 3);
        else if (damage == QLatin1String("last chunk"))
            file = flipped(file, file.size() - 20);
        else if (damage == QLatin1String("first chunk"))
            file = flipped(file, payloadStart + 100);
        else if (damage == QLatin1String("cut inside"))
            file.chop(1000);
        else if (damage == QLatin1String("cut at chunk"))
            file.truncate(payloadStart + 2 * (64 * 1024 + 16));
        else if (damage == QLatin1String("cut after header"))
            file.truncate(payloadStart);
        else if (damage == QLatin1String("trailing"))
            file += '\0';
        else if (damage == QLatin1String("drop line"))
            file.remove(file.indexOf('\n', 200) + 1, 65);
        else if (damage == QLatin1String("cut end line"))
            file.truncate(file.indexOf("-----END"));
        else if (damage == QLatin1String("version"))
            file.replace("age-encryption.org/v1", "age-encryption.org/v2");
        // "trailing" appends one zero byte after a complete file. "drop line" removes 65 bytes (a
        // 64-character armour line and its newline) after the first newline past offset 200. "cut
        // end line" removes everything from the armour's END line on. "version" changes only the
        // tag on the first line.
        cli.writeFile(QStringLiteral("doc.age"), file);

        // The key given on the command line must match the row. For the wrong-passphrase row it is
        // a different password. For the plain-text row there is no header to choose from, so a
        // password file is given.
        QStringList decryptArgs = {QStringLiteral("file-decrypt"), cli.path(QStringLiteral("doc.age"))};
        if (passphrase)
            decryptArgs << QStringLiteral("--password-file") << cli.passwordFile(QStringLiteral("not it"));
        else if (damage != QLatin1String("plain"))
            decryptArgs << QStringLiteral("--identity")
                        << (damage == QLatin1String("other identity") ? otherKey : key).identityFile;
        else
            decryptArgs << QStringLiteral("--password-file") << cli.passwordFile(Passphrase);
        // The folder listing is taken before decrypting, after the password files this run needs
        // have been written, so only the command's own leftovers could change it.
        const QStringList before = filesIn(cli);
        auto r = cli.run(decryptArgs);
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        QVERIFY(!r.err.isEmpty());
        // Nothing may appear in the folder, not even a partial or temporary output from the chunks
        // decrypted before the damage.
        QCOMPARE(filesIn(cli), before);

        // The same arguments again, appending -o - so that output goes to standard output.
        // Standard output must stay empty too, so nothing can be streamed out before the last
        // chunk is checked.
        r = cli.run(decryptArgs << QStringLiteral("-o") << QStringLiteral("-"));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(filesIn(cli), before);
    }

    // The outputs follow the rules of the other formats: an existing file needs --force, a
    // folder that is not there is an input/output error, and so is a missing input.
    void outputsAndInputs()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        const QString input = cli.writeFile(QStringLiteral("a.txt"), "text");
        const QString kept = cli.writeFile(QStringLiteral("kept.age"), "keep me");
        const QStringList encrypt = {QStringLiteral("doc-encrypt"),     input,
                                     QStringLiteral("--format"),        QStringLiteral("age"),
                                     QStringLiteral("--password-file"), pw};
        // kept.age already exists, so writing onto it without --force exits 7 and leaves "keep me"
        // in place. With --force the encrypted "text" replaces it.
        auto r = cli.run(QStringList(encrypt) << QStringLiteral("-o") << kept);
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(cli.readFile(QStringLiteral("kept.age")), QByteArray("keep me"));
        r = cli.run(QStringList(encrypt) << QStringLiteral("-o") << kept << QStringLiteral("--force"));
        QVERIFY2(r.exitCode == 0, r.err.constData());

        // The folder "missing" does not exist, so writing into it exits 7.
        r = cli.run({QStringLiteral("doc-decrypt"), kept, QStringLiteral("--password-file"), pw,
                     QStringLiteral("-o"), cli.path(QStringLiteral("missing/a.txt"))});
        QCOMPARE(r.exitCode, 7);
        // The derived name exists: kept unless --force.
        r = cli.run({QStringLiteral("doc-decrypt"), kept, QStringLiteral("--password-file"), pw});
        // Without -o the output name is the input name with ".age" stripped, here "kept", which
        // does not yet exist.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(cli.readFile(QStringLiteral("kept")), QByteArray("text"));
        // Now "kept" exists with other content, so the next decrypt must refuse with 7 and leave
        // "mine" untouched.
        cli.writeFile(QStringLiteral("kept"), "mine");
        r = cli.run({QStringLiteral("doc-decrypt"), kept, QStringLiteral("--password-file"), pw});
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(cli.readFile(QStringLiteral("kept")), QByteArray("mine"));

        // A missing input also exits 7, and no output file may be created for it.
        r = cli.run({QStringLiteral("file-encrypt"), cli.path(QStringLiteral("none")),
                     QStringLiteral("--format"), QStringLiteral("age"), QStringLiteral("--password-file"),
                     pw});
        QCOMPARE(r.exitCode, 7);
        QVERIFY(!QFileInfo::exists(cli.path(QStringLiteral("none.age"))));
    }

    void streamInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("armored");
        QTest::addColumn<bool>("byIdentity");
        QTest::newRow("- binary") << QStringLiteral("-") << false << false;
        QTest::newRow("- armoured") << QStringLiteral("-") << true << false;
        QTest::newRow("- identity") << QStringLiteral("-") << false << true;
        QTest::newRow("/dev/stdin") << QStringLiteral("/dev/stdin") << false << false;
        QTest::newRow("/dev/fd/0 armoured") << QStringLiteral("/dev/fd/0") << true << false;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false << false;
        QTest::newRow("FIFO identity") << QStringLiteral("fifo") << true << true;
    }
    // As age -d does: a pipe or a FIFO is read once, its header telling which keys to ask for.
    void streamInput()
    {
        // The input is "-", /dev/stdin, /dev/fd/0 or a FIFO created in the test folder. Rows mix
        // binary and armoured files with passphrase and identity keys.
        QFETCH(QString, input);
        QFETCH(bool, armored);
        QFETCH(bool, byIdentity);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        const QByteArray payload = multiChunkPayload();
        QStringList encrypt = {QStringLiteral("file-encrypt"), cli.writeFile(QStringLiteral("p"), payload),
                               QStringLiteral("--format"),     QStringLiteral("age"),
                               QStringLiteral("-o"),           cli.path(QStringLiteral("sealed"))};
        // keys defaults to the passphrase arguments, which also go into the encrypt command. For
        // identity rows they are replaced by --identity so that decrypting uses the key file.
        QStringList keys = {QStringLiteral("--password-file"), pw};
        if (byIdentity) {
            const AgeKey key = makeKey(cli, QStringLiteral("key.txt"));
            encrypt << QStringLiteral("--recipient") << key.recipient;
            keys = {QStringLiteral("--identity"), key.identityFile};
        } else {
            encrypt << keys;
        }
        if (armored)
            encrypt << QStringLiteral("--armor");
        QCOMPARE(cli.run(encrypt).exitCode, 0);
        const QByteArray sealed = cli.readFile(QStringLiteral("sealed"));

        const QStringList decrypt = QStringList{QStringLiteral("file-decrypt"), input, QStringLiteral("-o"),
                                                cli.path(QStringLiteral("out"))}
                                    << keys;
        CliRunner::Result r;
        // For a FIFO the sealed bytes are not sent as standard input; they are written into the
        // pipe by a second thread.
        if (input == QLatin1String("fifo")) {
            const QByteArray fifo = QFile::encodeName(cli.path(input));
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            // Opening a FIFO for writing blocks until a reader opens it. The writer therefore must
            // run on its own thread while the command, started on this thread, opens the other
            // end. If open fails, the thread writes nothing.
            std::thread writer([&] {
                QFile end(QString::fromLocal8Bit(fifo));
                if (end.open(QIODevice::WriteOnly))
                    end.write(sealed);
            });
            // join comes after the command has finished. The writer's write may block until the
            // command has read enough, so both ends must run at once.
            r = cli.run(decrypt);
            writer.join();
        } else {
            r = cli.run(decrypt, sealed);
        }
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Standard error must be empty: the header is read once from the stream, and no prompt or
        // warning may appear.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(cli.readFile(QStringLiteral("out")), payload);

        // Only the /dev/ paths are checked with info, which gets the sealed bytes on standard
        // input again and reports in JSON whether they were armoured.
        if (input.startsWith(QLatin1String("/dev/"))) {
            // info reads the header from the stream too.
            r = cli.run({QStringLiteral("info"), input}, sealed);
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QCOMPARE(QJsonDocument::fromJson(r.out).object()[QStringLiteral("armored")].toBool(), armored);
        }
    }

    // What is not age cannot be read from a pipe (the format commands seek); said plainly, and
    // "-" is told in the help.
    void streamInputNotAge()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        // The bytes piped in do not start with an age header. The command must refuse with exit 4
        // and exactly this message instead of trying to read them.
        const auto r =
            cli.run({QStringLiteral("doc-decrypt"), QStringLiteral("-"), QStringLiteral("--password-file"),
                     pw, QStringLiteral("-o"), QStringLiteral("-")},
                    QByteArray("CRPDOCv35") + QByteArray(100, 'x'));
        QCOMPARE(r.exitCode, 4);
        QCOMPARE(r.err, QByteArray("quorvel-cli: -: only an age file is read from a pipe or terminal; give "
                                   "other files by name\n"));
        const QByteArray help = cli.run({QStringLiteral("file-decrypt"), QStringLiteral("--help")}).out;
        QVERIFY(help.contains("\"-\" (standard input)"));
        // The help for file-decrypt must mention "-" as standard input and the "256 KiB" figure.
        QVERIFY(help.contains("256 KiB"));
    }

    // The document commands take a document from standard input too, age or container or plain,
    // read whole before they look at it.
    void documentsFromAStream_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kind");
        QTest::newRow("- age") << QStringLiteral("-") << QStringLiteral("age");
        QTest::newRow("- armoured age") << QStringLiteral("-") << QStringLiteral("armoured");
        QTest::newRow("/dev/stdin container") << QStringLiteral("/dev/stdin") << QStringLiteral("container");
        QTest::newRow("- plain RTF") << QStringLiteral("-") << QStringLiteral("plain");
    }
    void documentsFromAStream()
    {
        QFETCH(QString, input);
        QFETCH(QString, kind);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        const QString rtf = cli.writeFile(QStringLiteral("a.rtf"), "{\\rtf1\\ansi Streamed words\\par}");
        QStringList encrypt = {
            QStringLiteral("doc-encrypt"),     rtf, QStringLiteral("-o"), cli.path(QStringLiteral("sealed")),
            QStringLiteral("--password-file"), pw};
        // The container row leaves out --format age and gets the program's own format. The
        // armoured row adds --armor to age.
        if (kind != QLatin1String("container"))
            encrypt << QStringLiteral("--format") << QStringLiteral("age");
        if (kind == QLatin1String("armoured"))
            encrypt << QStringLiteral("--armor");
        // The plain row encrypts nothing and pipes the RTF file as it is.
        if (kind != QLatin1String("plain"))
            QCOMPARE(cli.run(encrypt).exitCode, 0);
        const QByteArray bytes =
            cli.readFile(kind == QLatin1String("plain") ? QStringLiteral("a.rtf") : QStringLiteral("sealed"));

        // The same bytes are fed to doc-open and doc-convert, each of which reads them whole from
        // the given input. Both must print the document's text. The --type value is given in mixed
        // case as "TxT".
        auto r = cli.run({QStringLiteral("doc-open"), input, QStringLiteral("--password-file"), pw}, bytes);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray("Streamed words\n"));
        r = cli.run({QStringLiteral("doc-convert"), input, QStringLiteral("-o"),
                     cli.path(QStringLiteral("out.txt")), QStringLiteral("--type"), QStringLiteral("TxT"),
                     QStringLiteral("--password-file"), pw},
                    bytes);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(cli.readFile(QStringLiteral("out.txt")).startsWith("Streamed words"));
    }

    void documents_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("armor");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        const QByteArray rtf("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
                             "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par {\\b second}\\par}");
        QTest::newRow("RTF, passphrase") << false << false << rtf << QStringLiteral("Привет\nsecond");
        QTest::newRow("RTF, key, armoured") << true << true << rtf << QStringLiteral("Привет\nsecond");
        QTest::newRow("plain text, passphrase, armoured")
            << false << true << QByteArray("line one\r\nline two") << QStringLiteral("line one\nline two");
    }
    // doc-open and doc-convert take an age file, whatever its name, as the editor opens one:
    // the payload is the document's RTF or text.
    void documents()
    {
        QFETCH(bool, withKey);
        QFETCH(bool, armor);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        const AgeKey key = makeKey(cli, QStringLiteral("key.txt"));
        const QString doc = cli.path(QStringLiteral("letter.bin"));
        QStringList encrypt = {QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("p"), payload),
                               QStringLiteral("--format"),    QStringLiteral("age"),
                               QStringLiteral("-o"),          doc};
        // keyArgs is what decrypting needs. For a passphrase row it is also given to the encrypt
        // command; a key row encrypts with --recipient instead.
        const QStringList keyArgs = withKey ? QStringList{QStringLiteral("--identity"), key.identityFile}
                                            : QStringList{QStringLiteral("--password-file"), pw};
        // The file is written as letter.bin, so doc-open must recognise it as age from its header
        // and not its name.
        encrypt << (withKey ? QStringList{QStringLiteral("--recipient"), key.recipient} : keyArgs);
        if (armor)
            encrypt << QStringLiteral("--armor");
        QCOMPARE(cli.run(encrypt).exitCode, 0);

        auto r = cli.run(QStringList{QStringLiteral("doc-open"), doc} << keyArgs);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // doc-open prints the document's text with a trailing newline. The expected text comes
        // from each data row.
        QCOMPARE(QString::fromUtf8(r.out), text + u'\n');
        r = cli.run(
            QStringList{QStringLiteral("doc-open"), doc, QStringLiteral("--format"), QStringLiteral("json")}
            << keyArgs);
        const QJsonObject json = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(json.value(QStringLiteral("kind")).toString(), QStringLiteral("age"));
        // For an age file, JSON output must report "kind" as age and "type" as Crp.
        QCOMPARE(json.value(QStringLiteral("type")).toString(), QStringLiteral("Crp"));

        r = cli.run(QStringList{QStringLiteral("doc-convert"), doc, QStringLiteral("--type"),
                                QStringLiteral("TxT"), QStringLiteral("-o"),
                                cli.path(QStringLiteral("out.txt"))}
                    << keyArgs);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The text file is in the code page when it came from RTF: read it as the editor would.
        r = cli.run({QStringLiteral("doc-open"), cli.path(QStringLiteral("out.txt"))});
        QCOMPARE(QString::fromUtf8(r.out), text + u'\n');

        // Into the program's container: a passphrase is kept (standard input holds it once, so
        // it is not asked again); a key's document takes the password given for writing.
        const QStringList toContainer = {
            QStringLiteral("doc-convert"), doc,
            QStringLiteral("--type"),      QStringLiteral("Crp"),
            QStringLiteral("-o"),          cli.path(QStringLiteral("out.rtfcrp"))};
        // For a key row, the identity opens the age file and --password-file gives the password
        // for the new container. For a passphrase row, fd 0 holds the passphrase once and it
        // serves both steps.
        if (withKey)
            r = cli.run(QStringList(toContainer) << keyArgs << QStringLiteral("--password-file") << pw);
        else
            r = cli.run(QStringList(toContainer) << QStringLiteral("--password-fd") << QStringLiteral("0"),
                        Passphrase.toUtf8() + '\n');
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The container written by the conversion is then opened with the original passphrase
        // file, to prove it was sealed with that passphrase.
        r = cli.run({QStringLiteral("doc-open"), cli.path(QStringLiteral("out.rtfcrp")),
                     QStringLiteral("--password-file"), pw});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(QString::fromUtf8(r.out), text + u'\n');
    }

    void damagedDocument_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("doc-open, cut short") << "doc-open" << 5;
        QTest::newRow("doc-convert, cut short") << "doc-convert" << 5;
        QTest::newRow("doc-convert, wrong passphrase") << "doc-convert" << 3;
    }
    void damagedDocument()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        QCOMPARE(cli.run({QStringLiteral("doc-encrypt"),
                          cli.writeFile(QStringLiteral("d"), multiChunkPayload()), QStringLiteral("--format"),
                          QStringLiteral("age"), QStringLiteral("--password-file"), pw})
                     .exitCode,
                 0);
        // The row expecting 3 leaves the file whole and calls passwordFile with another
        // passphrase. The other rows cut the last 100 bytes off, leaving the final chunk
        // incomplete.
        if (exitCode == 3)
            cli.passwordFile(QStringLiteral("other"));
        else
            cli.writeFile(QStringLiteral("d.age"), cli.readFile(QStringLiteral("d.age")).chopped(100));
        // The listing is taken after the damage is done, so any file the failing command writes,
        // including out.txt for doc-convert, would show up as a difference.
        const QStringList before = filesIn(cli);
        QStringList args = {command, cli.path(QStringLiteral("d.age")), QStringLiteral("--password-file"),
                            pw};
        if (command == QLatin1String("doc-convert"))
            args << QStringLiteral("--type") << QStringLiteral("TxT") << QStringLiteral("-o")
                 << cli.path(QStringLiteral("out.txt"));
        const auto r = cli.run(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(filesIn(cli), before);
    }

    void info_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<bool>("armor");
        QTest::newRow("info, passphrase") << "info" << false << false;
        QTest::newRow("info --json, two keys, armoured") << "info --json" << true << true;
        QTest::newRow("file-info, passphrase, armoured") << "file-info" << false << true;
        QTest::newRow("file-info, two keys") << "file-info" << true << false;
    }
    // What the header tells, with no password asked (standard input is empty).
    void info()
    {
        QFETCH(QString, command);
        QFETCH(bool, withKeys);
        QFETCH(bool, armor);
        CliRunner cli;
        QStringList encrypt = {QStringLiteral("file-encrypt"), cli.writeFile(QStringLiteral("f"), "data"),
                               QStringLiteral("--format"), QStringLiteral("age")};
        if (withKeys)
            encrypt << QStringLiteral("--recipient") << makeKey(cli, QStringLiteral("a")).recipient
                    << QStringLiteral("--recipient") << makeKey(cli, QStringLiteral("b")).recipient;
        else
            encrypt << QStringLiteral("--password-file") << cli.passwordFile(Passphrase);
        if (armor)
            encrypt << QStringLiteral("--armor");
        QCOMPARE(cli.run(encrypt).exitCode, 0);

        // The command text is split on spaces, so "info --json" becomes two arguments before the
        // file path.
        const auto r = cli.run(command.split(u' ') << cli.path(QStringLiteral("f.age")));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("age"));
        QCOMPARE(o.value(QStringLiteral("tag")).toString(), QStringLiteral("age-encryption.org/v1"));
        QCOMPARE(o.value(QStringLiteral("armored")).toBool(), armor);
        // Two --recipient keys give two X25519 stanzas in the header. A passphrase gives one
        // scrypt stanza.
        const QStringList expected = withKeys
                                         ? QStringList{QStringLiteral("X25519"), QStringLiteral("X25519")}
                                         : QStringList{QStringLiteral("scrypt")};
        QCOMPARE(o.value(QStringLiteral("recipients")).toVariant().toStringList(), expected);
        // workFactor is null for key-only headers. With a passphrase, the test expects 18 as the
        // factor written at encryption.
        if (withKeys)
            QVERIFY(o.value(QStringLiteral("workFactor")).isNull());
        else
            QCOMPARE(o.value(QStringLiteral("workFactor")).toInt(), 18);
    }

    // A header that cannot be read is told as damaged, not as some other kind of file.
    void infoOnDamagedHeader()
    {
        CliRunner cli;
        // The header has a scrypt line with a made-up value and no MAC line. Both info commands
        // must exit 5, the damage code, not 4.
        const QString path =
            cli.writeFile(QStringLiteral("x.age"), "age-encryption.org/v1\n-> scrypt c2FsdA 99\n");
        for (const char *command : {"info", "file-info"}) {
            const auto r = cli.run({QLatin1String(command), path});
            QCOMPARE(r.exitCode, 5);
            QVERIFY(r.out.isEmpty());
        }
    }

    void workFactorLimit_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("exitCode");
        // 17 is below the file's factor of 18, so decryption exits 6 with no output. A value that
        // is not a number, or one above 30, falls back to the default of 22, which admits 18.
        QTest::newRow("below the file's 18") << QByteArray("AgeMaxWorkFactor=17") << 6;
        QTest::newRow("the file's 18") << QByteArray("AgeMaxWorkFactor=18") << 0;
        QTest::newRow("not a number: the default 22") << QByteArray("AgeMaxWorkFactor=x") << 0;
        QTest::newRow("above 30: the default 22") << QByteArray("AgeMaxWorkFactor=31") << 0;
    }
    // The setting bounds what a file may ask of scrypt; above it, nothing is derived or written.
    void workFactorLimit()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, exitCode);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        QCOMPARE(cli.run({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("d"), "text"),
                          QStringLiteral("--format"), QStringLiteral("age"),
                          QStringLiteral("--password-file"), pw})
                     .exitCode,
                 0);
        // The setting is written into config/Quorvel/quorvel.ini under the test folder. The
        // expected results depend on the command reading its configuration from there.
        QVERIFY(QDir().mkpath(cli.path(QStringLiteral("config/Quorvel"))));
        cli.writeFile(QStringLiteral("config/Quorvel/quorvel.ini"), "[General]\n" + setting + '\n');
        const auto r =
            cli.run({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("d.age")),
                     QStringLiteral("--password-file"), pw, QStringLiteral("-o"), QStringLiteral("-")});
        QCOMPARE(r.exitCode, exitCode);
        // On success the plaintext appears on standard output; on refusal not one byte does.
        QCOMPARE(r.out, exitCode == 0 ? QByteArray("text") : QByteArray());
    }

    // A work factor within the setting but needing more than half the memory (2^30: 1 TiB) is
    // refused before the password is asked (none could be read here).
    void scryptMemoryBound()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        QCOMPARE(cli.run({QStringLiteral("doc-encrypt"), cli.writeFile(QStringLiteral("d"), "text"),
                          QStringLiteral("--format"), QStringLiteral("age"),
                          QStringLiteral("--password-file"), pw})
                     .exitCode,
                 0);
        QByteArray file = cli.readFile(QStringLiteral("d.age"));
        // Finds the scrypt stanza and, after it, the work factor 18 ending that line. The 4-byte "
        // 18\n" is then replaced by " 30\n" of equal length, so no other offset moves.
        const qsizetype line = file.indexOf("-> scrypt ");
        const qsizetype factor = file.indexOf(" 18\n", line);
        QVERIFY(line > 0 && factor > line);
        file.replace(factor, 4, " 30\n");
        cli.writeFile(QStringLiteral("d.age"), file);
        QVERIFY(QDir().mkpath(cli.path(QStringLiteral("config/Quorvel"))));
        // The limit is raised to 30 so that the factor passes this check and only the memory check
        // can refuse it.
        cli.writeFile(QStringLiteral("config/Quorvel/quorvel.ini"), "[General]\nAgeMaxWorkFactor=30\n");
        const auto r = cli.run({QStringLiteral("doc-decrypt"), cli.path(QStringLiteral("d.age")),
                                QStringLiteral("-o"), QStringLiteral("-")});
        QCOMPARE(r.exitCode, 6);
        // No --password-file is given, so the command would fail differently if it reached the
        // password step. Exit 6 with this message shows it refuses first. As scrypt memory is 128
        // × r × N bytes, with r = 8 and N = 2^30 this gives 2^40 bytes = 1048576 MiB.
        QVERIFY2(r.err.contains("the scrypt work factor 30 needs 1048576 MiB of memory, more than half"),
                 r.err.constData());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // The rows cover a malformed recipient, a secret identity given where a recipient is
        // expected, and an empty passphrase. For the last one, fd 0 holds only the newline sent
        // below.
        QTest::newRow("not a recipient")
            << QStringList{QStringLiteral("--recipient"), QStringLiteral("age1nope")};
        QTest::newRow("identity as recipient") << QStringList{
            QStringLiteral("--recipient"),
            QStringLiteral("AGE-SECRET-KEY-1QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ")};
        QTest::newRow("empty passphrase")
            << QStringList{QStringLiteral("--password-fd"), QStringLiteral("0")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        CliRunner cli;
        // Every row gets "\n" on standard input, but only the --password-fd row reads it. Each
        // must exit 2 and leave no a.age behind.
        const auto r =
            cli.run(QStringList{QStringLiteral("file-encrypt"), cli.writeFile(QStringLiteral("a"), "x"),
                                QStringLiteral("--format"), QStringLiteral("age")}
                        << args,
                    "\n");
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!QFileInfo::exists(cli.path(QStringLiteral("a.age"))));
    }
};

// Runs the slots without creating a GUI application. The moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCliAge)
#include "test_cli_age.moc"
