// Debian's age and age-keygen read what we write and we read what they write: keys and
// passphrases, armoured and binary, empty and multi-chunk payloads. age asks for a passphrase
// on its terminal only, so those runs go through script(1), which gives it a pseudo-terminal
// fed from our standard input.

#include "age/age_file.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The same bytes are typed at age's prompt and given to our keys, so both sides derive from
// identical input.
const QByteArray Passphrase = "interop passphrase \xc3\xa9"; // UTF-8, as age keys it

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// If the program never starts, a default Run with exit code -1 is returned. A crash also reports
// -1. Standard input is closed after writing, so the program sees end of input. Each run may take
// up to 60 seconds.
Run run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// age with a pseudo-terminal; lines are what is typed at its prompts.
Run runOnTerminal(const QStringList &ageArgs, const QByteArray &lines)
{
    // Each argument is wrapped in single quotes for the shell behind script, and every inner quote
    // becomes '\'' so the quoted text survives. For example, it's becomes 'it'\''s'.
    QStringList quoted;
    for (const QString &arg : ageArgs)
        quoted << QLatin1Char('\'') + QString(arg).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                      QLatin1Char('\'');
    // -q suppresses script's own messages, -e passes on age's exit code, -c runs the command, and
    // /dev/null receives the typescript.
    return run(QStringLiteral("script"),
               {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                QStringLiteral("age ") + quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")},
               lines);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields a marker that never equals a plaintext, not even an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write test file");
}

} // namespace

class TestAgeInterop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // All rows share one temporary directory, so file names repeat from row to row. That is why
    // outputs are removed before each run.
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // A missing tool skips the whole class instead of failing it.
        if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("age-keygen")).isEmpty())
            QSKIP("age is not installed (Debian package age)");
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script(1) is not installed");
        QVERIFY(m_dir.isValid());
    }

    void both_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("armored");
        QTest::addColumn<bool>("passphrase");
        for (bool passphrase : {false, true}) {
            const char *kind = passphrase ? "passphrase" : "keys";
            QTest::addRow("%s empty", kind) << 0 << false << passphrase;
            QTest::addRow("%s empty armoured", kind) << 0 << true << passphrase;
            // 2×65536+1000 bytes makes three chunks with a short last one; the next row is exactly
            // two full chunks.
            QTest::addRow("%s 3 chunks", kind) << 2 * 65536 + 1000 << false << passphrase;
            QTest::addRow("%s 2 full chunks armoured", kind) << 2 * 65536 << true << passphrase;
        }
    }

    // One payload each way: age decrypts ours, we decrypt age's.
    void both()
    {
        QFETCH(int, size);
        QFETCH(bool, armored);
        QFETCH(bool, passphrase);
        // The global generator is unseeded, so the payload differs on every run.
        QByteArray plain(size, Qt::Uninitialized);
        for (char &c : plain)
            c = char(QRandomGenerator::global()->generate());
        writeFile(path("plain"), plain);

        AgeEncryptRequest request;
        request.armored = armored;
        AgeDecryptKeys keys;
        QStringList ageDecrypt{QStringLiteral("-d"), QStringLiteral("-o"), path("theirs.out")};
        QStringList ageEncrypt{QStringLiteral("-o"), path("theirs.age")};
        QByteArray typed;
        if (passphrase) {
            request.passphrase = Passphrase;
            request.workFactor = 12;
            keys.passphrase = Passphrase;
            ageEncrypt << QStringLiteral("-p");
            // Decryption asks for the passphrase once. Encryption with -p asks twice, for the
            // passphrase and its confirmation, hence typed + typed below.
            typed = Passphrase + '\n';
        } else {
            // Their key for our encryption, our key for theirs. age-keygen never overwrites.
            QFile::remove(path("their.key"));
            const Run keygen = run(QStringLiteral("age-keygen"), {QStringLiteral("-o"), path("their.key")});
            QCOMPARE(keygen.exitCode, 0);
            QString error;
            const QList<AgeIdentity> theirs = parseAgeIdentities(readFile(path("their.key")), &error);
            QCOMPARE(theirs.size(), 1);
            // age-keygen reports its public key on standard error, and our parser must derive the
            // same recipient from its file.
            QVERIFY(keygen.err.contains(theirs.front().recipient().toString()));
            request.recipients = {theirs.front().recipient()};
            ageDecrypt << QStringLiteral("-i") << path("their.key");

            const auto ours = AgeIdentity::generate();
            writeFile(path("our.key"), formatAgeIdentityFile(*ours));
            // -y makes age read our identity file and print its recipient, which must equal the
            // one we derive.
            const Run derived = run(QStringLiteral("age-keygen"), {QStringLiteral("-y"), path("our.key")});
            QCOMPARE(derived.out.trimmed(), ours->recipient().toString());
            keys.identities = {*ours};
            ageEncrypt << QStringLiteral("-r") << QString::fromLatin1(ours->recipient().toString());
        }
        if (armored)
            ageEncrypt << QStringLiteral("-a");
        ageEncrypt << path("plain");
        ageDecrypt << path("ours.age");

        QCOMPARE(saveAgeFile(path("ours.age"), plain, request), QString());
        QFile::remove(path("theirs.out"));
        const Run decrypted =
            passphrase ? runOnTerminal(ageDecrypt, typed) : run(QStringLiteral("age"), ageDecrypt);
        QVERIFY2(decrypted.exitCode == 0, decrypted.err.constData());
        // age creates its output at the first plaintext byte: none for an empty payload.
        QVERIFY(QFile::exists(path("theirs.out")) ? readFile(path("theirs.out")) == plain : plain.isEmpty());

        const Run encrypted =
            passphrase ? runOnTerminal(ageEncrypt, typed + typed) : run(QStringLiteral("age"), ageEncrypt);
        QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
        const AgeFileRead read = readAgeFile(path("theirs.age"), keys);
        QCOMPARE(read.result.status, AgeStatus::Ok);
        QCOMPARE(read.result.armored, armored);
        QVERIFY(read.payload == plain);
    }

    // age refuses what we refuse: a passphrase file with a flipped payload byte.
    void damageRefusedByBoth()
    {
        AgeEncryptRequest request;
        request.passphrase = Passphrase;
        request.workFactor = 12;
        QCOMPARE(saveAgeFile(path("bad.age"), QByteArrayView("some text"), request), QString());
        QByteArray bytes = readFile(path("bad.age"));
        // One bit of a byte near the end of the file is flipped.
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x20);
        writeFile(path("bad.age"), bytes);
        QFile::remove(path("bad.out"));
        const Run theirs =
            runOnTerminal({QStringLiteral("-d"), QStringLiteral("-o"), path("bad.out"), path("bad.age")},
                          Passphrase + '\n');
        // Only age's refusal is checked, not its message.
        QVERIFY(theirs.exitCode != 0);
        AgeDecryptKeys keys;
        keys.passphrase = Passphrase;
        QCOMPARE(readAgeFile(path("bad.age"), keys).result.status, AgeStatus::PayloadFailure);
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestAgeInterop)
#include "test_age_interop.moc"
