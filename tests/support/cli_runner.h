/*
 * Runs the command-line program as a child in a private temporary folder, which is also its
 * working directory, and collects its exit code and both output streams. The config base variable
 * points inside that folder, so each runner's settings stay apart from the user's and from other
 * runners.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Runs quorvel-cli in a temporary folder with a settings store of its own.
class CliRunner
{
public:
    struct Result
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    CliRunner() { QVERIFY(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString writeFile(const QString &name, const QByteArray &data) const
    {
        QFile file(path(name));
        // A failed open or a short write ends the whole test process, not just the current test.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write test file");
        return file.fileName();
    }

    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        // A missing file and an empty one both read back as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A password file holding `password` in UTF-8.
    QString passwordFile(const QString &password) const
    {
        // The name is the same each time, so a later call overwrites the earlier file; the
        // password is followed by a newline.
        return writeFile(QStringLiteral("password.txt"), password.toUtf8() + "\n");
    }

    Result run(const QStringList &args, const QByteArray &stdinData = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
#ifdef Q_OS_UNIX
        if (childSetup)
            process.setChildProcessModifier(childSetup);
#endif
        process.start(QStringLiteral(QUORVEL_CLI_PATH), args);
        // If the program never starts, the default Result comes back: exit code -1 and no output.
        if (!process.waitForStarted())
            return {};
        process.write(stdinData);
        process.closeWriteChannel();
        process.waitForFinished(120000);
        // A crash also reports -1, so -1 never comes from a normal exit with that code.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Unix: run in the child before the program starts (a umask, a resource limit).
    std::function<void()> childSetup;

private:
    QTemporaryDir m_dir;
};
