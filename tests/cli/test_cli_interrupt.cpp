// A signal in the middle of an age command leaves no partial output: the first SIGINT, SIGTERM
// or SIGHUP stops it (exit 130), even while it waits on a pipe; a second one ends it at once,
// and removes the partial file before it goes.

#include "platform/file_replacement.h"
#include "support/cli_runner.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Passphrase = QStringLiteral("interrupted");

QStringList filesIn(const CliRunner &cli)
{
    return QDir(cli.path(QString())).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// The hidden temporary the output is written into, once it holds something.
bool partialWritten(const CliRunner &cli)
{
    const QFileInfoList files = QDir(cli.path(QString())).entryInfoList(QDir::Files | QDir::Hidden);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo &file) {
        return FileReplacement::isTemporaryName(file.fileName()) && file.size() > 0;
    });
}

// The writing end of a FIFO, opened once the command has opened the reading end.
int openFifoWriter(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    for (int i = 0; i < 3000; ++i) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        QTest::qWait(10);
    }
    return -1;
}

} // namespace

class TestCliInterrupt : public QObject
{
    Q_OBJECT

private slots:
    // A command that closes its input early must fail the test, not end it.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void signalLeavesNoPartialFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("sent");
        for (const QString &command : {QStringLiteral("file-decrypt"), QStringLiteral("file-encrypt")}) {
            const QByteArray c = command.toLatin1();
            QTest::addRow("%s SIGINT", c.constData()) << command << QList<int>{SIGINT};
            QTest::addRow("%s SIGTERM", c.constData()) << command << QList<int>{SIGTERM};
            QTest::addRow("%s SIGHUP", c.constData()) << command << QList<int>{SIGHUP};
            QTest::addRow("%s SIGTERM then SIGINT", c.constData()) << command << QList<int>{SIGTERM, SIGINT};
        }
    }
    // The input is a FIFO the test feeds part of, so the command is surely mid-way, its partial
    // output holding plaintext (or ciphertext) and waiting for more.
    void signalLeavesNoPartialFile()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, sent);
        CliRunner cli;
        const QString pw = cli.passwordFile(Passphrase);
        QByteArray payload(1 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
        const bool decrypting = command == QLatin1String("file-decrypt");
        QByteArray input = payload;
        if (decrypting) {
            cli.writeFile(QStringLiteral("payload"), payload);
            QCOMPARE(cli.run({QStringLiteral("file-encrypt"), QStringLiteral("payload"),
                              QStringLiteral("--format"), QStringLiteral("age"), QStringLiteral("-o"),
                              QStringLiteral("sealed"), QStringLiteral("--password-file"), pw})
                         .exitCode,
                     0);
            input = cli.readFile(QStringLiteral("sealed"));
            QFile::remove(cli.path(QStringLiteral("payload")));
            QFile::remove(cli.path(QStringLiteral("sealed")));
        }
        const QString source = decrypting ? QStringLiteral("x.age") : QStringLiteral("x");
        const QString output = decrypting ? QStringLiteral("x") : QStringLiteral("x.age");
        // As the command names it: beside its input, or the input's name with ".age".
        const QByteArray shownOutput = decrypting ? "./x" : "x.age";
        QCOMPARE(::mkfifo(QFile::encodeName(cli.path(source)).constData(), 0600), 0);
        const QStringList before = filesIn(cli);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cli.path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(cli.path(QString()));
        QStringList args{command, source, QStringLiteral("--password-file"), pw};
        if (!decrypting)
            args << QStringLiteral("--format") << QStringLiteral("age");
        process.start(QStringLiteral(QUORVEL_CLI_PATH), args);
        QVERIFY(process.waitForStarted());
        const int fifo = openFifoWriter(cli.path(source));
        QVERIFY(fifo >= 0);
        const qsizetype part = input.size() / 3;
        QCOMPARE(::write(fifo, input.constData(), size_t(part)), ssize_t(part));
        QTRY_VERIFY_WITH_TIMEOUT(partialWritten(cli) || process.state() != QProcess::Running, 30000);
        QCOMPARE(process.state(), QProcess::Running);

        const pid_t pid = pid_t(process.processId());
        if (sent.size() > 1)
            ::kill(pid, SIGSTOP); // both arrive before it can act on the first
        for (int signal : sent)
            ::kill(pid, signal);
        if (sent.size() > 1)
            ::kill(pid, SIGCONT);
        QVERIFY(process.waitForFinished(30000));
        ::close(fifo);
        if (sent.size() == 1) {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 130);
            QCOMPARE(process.readAllStandardError(),
                     "quorvel-cli: interrupted; " + shownOutput + " was not written\n");
        } else {
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(filesIn(cli), before);
    }
};

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "test_cli_interrupt.moc"
