#include "cli/cli_common.h"

#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/terminal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

CommandLine::CommandLine(const QStringList &args, const QString &description, const QString &positionalSyntax)
    : m_args(args)
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addPositionalArgument(positionalSyntax, QString());
}

void CommandLine::addPasswordOptions()
{
    m_parser.addOption({QStringLiteral("password-file"),
                        QStringLiteral("Read the password from the first line of <file>."),
                        QStringLiteral("file")});
    m_parser.addOption({QStringLiteral("password-fd"),
                        QStringLiteral("Read the password from file descriptor <fd> up to a line feed."),
                        QStringLiteral("fd")});
    m_parser.addOption(
        {QStringLiteral("codepage"),
         QStringLiteral("Code page the password is keyed in (default: the AnsiCodePage setting)."),
         QStringLiteral("n")});
}

void CommandLine::addForceOption()
{
    m_parser.addOption(
        {QStringLiteral("force"),
         QStringLiteral("Replace an existing output file (without it: refused, exit code 7).")});
}

void CommandLine::refuseExistingOutput(const QString &path) const
{
    if (!m_parser.isSet(QStringLiteral("force")) && QFileInfo::exists(path))
        throw CliError(ExitIoError, QStringLiteral("%1 exists; give --force to replace it").arg(path));
}

bool CommandLine::parse(int minPositional, int maxPositional)
{
    if (!m_parser.parse(m_args))
        throw CliError(ExitUsage, m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        // The parser names the executable's path; the usage line reads better with the command.
        QString help = m_parser.helpText();
        const qsizetype usageEnd = help.indexOf(QLatin1String(" [options]"));
        if (help.startsWith(QLatin1String("Usage: ")) && usageEnd > 0)
            help.replace(7, usageEnd - 7, QLatin1String("quorvel-cli ") + m_args.value(0));
        writeStdout(help.toUtf8());
        return false;
    }
    const qsizetype count = m_parser.positionalArguments().size();
    if (count < minPositional)
        throw CliError(ExitUsage, QStringLiteral("missing argument; see --help"));
    if (count > maxPositional)
        throw CliError(ExitUsage, QStringLiteral("unexpected argument \"%1\"; see --help")
                                      .arg(m_parser.positionalArguments().value(maxPositional)));
    return true;
}

int CommandLine::codePage() const
{
    const QString name = QStringLiteral("codepage");
    if (!m_parser.optionNames().contains(name) || !m_parser.isSet(name))
        return SettingsStore::readAnsiCodePage();
    bool ok = false;
    const int codePage = m_parser.value(name).toInt(&ok);
    if (!ok || !CodePage::isAnsiCandidate(codePage))
        throw CliError(ExitUsage, QStringLiteral("unsupported code page \"%1\"").arg(m_parser.value(name)));
    return codePage;
}

QByteArray CommandLine::passphrase(bool confirm) const
{
    QString password;
    if (m_parser.isSet(QStringLiteral("password-file"))) {
        const QString path = m_parser.value(QStringLiteral("password-file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw CliError(ExitIoError,
                           QStringLiteral("cannot read password file %1: %2").arg(path, file.errorString()));
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password = QString::fromUtf8(line);
        line.fill('\0');
    } else if (m_parser.isSet(QStringLiteral("password-fd"))) {
        bool ok = false;
        const int fd = m_parser.value(QStringLiteral("password-fd")).toInt(&ok);
        QByteArray line;
        if (!ok || fd < 0)
            throw CliError(ExitUsage, QStringLiteral("--password-fd needs a file descriptor number"));
        if (!Terminal::readLineFromFd(fd, line))
            throw CliError(ExitIoError,
                           QStringLiteral("cannot read the password from descriptor %1").arg(fd));
        password = QString::fromUtf8(line);
        line.fill('\0');
    } else {
        if (!Terminal::readHiddenLine(QStringLiteral("Password: "), password))
            throw CliError(
                ExitUsage,
                QStringLiteral("no password: give --password-file or --password-fd, or run on a terminal"));
        if (confirm) {
            QString again;
            const bool same =
                Terminal::readHiddenLine(QStringLiteral("Repeat password: "), again) && again == password;
            again.fill(QLatin1Char('\0'));
            if (!same) {
                password.fill(QLatin1Char('\0'));
                throw CliError(ExitUsage, QStringLiteral("the passwords do not match"));
            }
        }
    }
    QByteArray bytes = CodePage::passphraseBytes(password, codePage());
    password.fill(QLatin1Char('\0'));
    return bytes;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return data;
}

void writeFileAtomically(const QString &path, QByteArrayView data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), data.size()) != data.size() ||
        !file.commit())
        throw CliError(ExitIoError, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

void writeStdout(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    if (std::fwrite(data.data(), 1, size_t(data.size()), stdout) != size_t(data.size()) ||
        std::fflush(stdout) != 0)
        throw CliError(ExitIoError, QStringLiteral("cannot write to standard output"));
}

void printJson(const QJsonObject &object)
{
    writeStdout(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

int exitCodeFor(DocReadStatus status)
{
    switch (status) {
    case DocReadStatus::Ok:
        return ExitSuccess;
    case DocReadStatus::NotContainer:
        return ExitNotContainer;
    case DocReadStatus::DamagedStructure:
    case DocReadStatus::DamagedAfterPassword:
        return ExitDamaged;
    case DocReadStatus::NewerVersion:
        return ExitOtherVersion;
    case DocReadStatus::WrongPassword:
        return ExitWrongPassword;
    case DocReadStatus::ReadError:
        return ExitIoError;
    }
    return ExitIoError;
}

QString messageFor(DocReadStatus status, const QString &path)
{
    switch (status) {
    case DocReadStatus::Ok:
        return {};
    case DocReadStatus::NotContainer:
        return QStringLiteral("%1 is not an encrypted document").arg(path);
    case DocReadStatus::DamagedStructure:
    case DocReadStatus::DamagedAfterPassword:
        return QStringLiteral("%1: damaged file structure").arg(path);
    case DocReadStatus::NewerVersion:
        return QStringLiteral("%1 was written by a later version of the program").arg(path);
    case DocReadStatus::WrongPassword:
        return QStringLiteral("wrong password for %1").arg(path);
    case DocReadStatus::ReadError:
        return QStringLiteral("cannot read %1").arg(path);
    }
    return {};
}
