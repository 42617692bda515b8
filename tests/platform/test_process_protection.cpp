// The program and the command-line tool keep their memory out of core files and away from
// other processes: the helper's effect in this process, and both executables calling it first.

#include "platform/process_protection.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The "Max core file size" line of /proc/PID/limits: soft and hard limit.
QString coreLimit(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return QString::fromLatin1(line.mid(26)).simplified();
    return {};
}

} // namespace

class TestProcessProtection : public QObject
{
    Q_OBJECT

private slots:
    // In a child: the limit, once lowered, cannot be raised again for the tests that follow.
    void helper()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Allowed before, so the test sees the helper's doing.
            const rlimit some{1 << 20, RLIM_INFINITY};
            int failed = setrlimit(RLIMIT_CORE, &some) != 0 || prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 ||
                                 prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1
                             ? 1
                             : 0;
            if (!ProcessProtection::makeNonDumpable())
                failed |= 2;
            if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
                failed |= 4;
            rlimit core{};
            if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
                failed |= 8;
            _exit(failed);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // 1: the set-up, 2: the helper failed, 4: still dumpable, 8: core files still allowed.
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void executables_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        // Waiting for a password that never comes: a process holding a secret-to-be.
        QTest::newRow("quorvel-cli") << QStringLiteral(QUORVEL_CLI_PATH)
                                     << QStringList{QStringLiteral("doc-decrypt"), QStringLiteral("x.rtfcrp"),
                                                    QStringLiteral("--password-fd"), QStringLiteral("0")};
        QTest::newRow("quorvel") << QStringLiteral(QUORVEL_APP_PATH) << QStringList();
    }
    // Started with core files allowed, each turns them off itself.
    void executables()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile document(home.filePath(QStringLiteral("x.rtfcrp")));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write(QByteArray("CRPDOCv35") + QByteArray(64, 'x'));
        document.close();
        rlimit allowed{};
        QCOMPARE(getrlimit(RLIMIT_CORE, &allowed), 0);
        if (allowed.rlim_max == 0)
            QSKIP("core files are off for this whole session: no change to see");
        allowed.rlim_cur = allowed.rlim_max;
        QCOMPARE(setrlimit(RLIMIT_CORE, &allowed), 0);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(program, args);
        QVERIFY(process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(coreLimit(process.processId()), QStringLiteral("0 0 bytes"), 20000);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestProcessProtection)
#include "test_process_protection.moc"
