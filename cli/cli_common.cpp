/*
 * Parses one command's options, reads passwords and writes outputs for the CLI commands, and
 * reports every failure as a CliError carrying an exit code. A command builds a CommandLine, adds
 * the password and force options it needs, and calls parse before reading positionals or values.
 * It should call checkedOutput before the password is read, then passphrase or agePassphrase. Both
 * go through passwordLine, which picks the file, descriptor or terminal source. Password bytes in
 * buffers, decoded copies and refused lines are overwritten once used, and the free functions read
 * inputs, write outputs, escape terminal output and map container read statuses.
 */
#include "cli/cli_common.h"
#include "cli/age_options.h"

#include "platform/codepage.h"
#include "platform/file_replacement.h"
#include "platform/settings_store.h"
#include "platform/terminal.h"

#include "crypto/secure_wipe.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>

namespace {

// Overwrites the bytes before clearing, so the secret no longer sits in that buffer once the array
// is emptied.
void wipe(QByteArray &secret)
{
    secureWipe(secret.data(), size_t(secret.size()));
    secret.clear();
}

// The first line of a file, at most MaxPasswordBytes long (CR LF or LF removed); an endless
// file without a line feed (/dev/zero) is given up after the limit.
Terminal::LineRead readFirstLine(QFile &file, QByteArray &line)
{
    // Reads chunk by chunk and stops at the first line feed; bytes after it are never kept. A file
    // with no line feed ends at end of file (n == 0), and its whole content is the line.
    line.clear();
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return Terminal::LineRead::Failed;
        const qsizetype end = QByteArrayView(buffer, n).indexOf('\n');
        line.append(buffer, end >= 0 ? end : n);
        // The stack chunk can hold password bytes, including ones past the line feed, so it is
        // wiped on every pass and not only at the end.
        secureWipe(buffer, sizeof buffer);
        if (end >= 0 || n == 0)
            break;
        // Checked only while no line feed has been seen. A line of exactly MaxPasswordBytes
        // followed by CR LF reaches MaxPasswordBytes + 1 bytes, loses its CR below, and is
        // accepted.
        if (line.size() > MaxPasswordBytes + 1) // room for a CR before the line feed
            return Terminal::LineRead::TooLong;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line.size() > MaxPasswordBytes ? Terminal::LineRead::TooLong : Terminal::LineRead::Ok;
}

// Decodes the whole line in one call and reports only whether the decoder flagged an error. The
// decoded text is a copy of the password, so it is wiped before it is released.
bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    const bool ok = !decoder.hasError();
    secureWipe(const_cast<QChar *>(text.constData()), size_t(text.size()) * sizeof(QChar));
    return ok;
}

} // namespace

// Keeps the arguments for parse. The age options are registered from the command name in args[0],
// and a positional syntax is added with an empty description.
CommandLine::CommandLine(const QStringList &args, const QString &description, const QString &positionalSyntax)
    : m_args(args)
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    addAgeOptions(m_parser, args.value(0));
    if (!positionalSyntax.isEmpty())
        m_parser.addPositionalArgument(positionalSyntax, QString());
}

// Must be called before passwordLine, which queries password-file and password-fd without checking
// that they exist. A command that asks for PasswordUse::Encrypt also needs encrypting set, because
// --allow-empty-password is then queried.
void CommandLine::addPasswordOptions(bool encrypting)
{
    m_parser.addOption({QStringLiteral("password-file"),
                        QStringLiteral("Read the password from the first line of <file> (at most 64 KiB; "
                                       "UTF-8, or else taken as bytes of the code page)."),
                        QStringLiteral("file")});
    m_parser.addOption({QStringLiteral("password-fd"),
                        QStringLiteral("Read the password from file descriptor <fd> up to a line feed "
                                       "(at most 64 KiB)."),
                        QStringLiteral("fd")});
    if (encrypting)
        m_parser.addOption({QStringLiteral("allow-empty-password"),
                            QStringLiteral("Accept an empty password (without it: refused, exit code 2).")});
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

// Builds the target first and then inspects it, so "-" and devices pass. Every refusal uses
// ExitIoError (7), including the directory and name cases.
OutputTarget CommandLine::checkedOutput(const QString &path, bool derived) const
{
    const OutputTarget target(path, derived);
    // A command that never called addForceOption has no --force, so its existence is checked
    // before isSet. Without it, an existing file is always refused.
    const bool force =
        m_parser.optionNames().contains(QStringLiteral("force")) && m_parser.isSet(QStringLiteral("force"));
    switch (inspectOutput(target)) {
    case OutputPlace::Missing:
    case OutputPlace::Stream:
        break;
    case OutputPlace::Existing:
        if (!force)
            throw CliError(ExitIoError, QStringLiteral("%1 exists; give --force to replace it").arg(path));
        break;
    case OutputPlace::Directory:
        throw CliError(ExitIoError, QStringLiteral("%1 is a directory, not a file to write").arg(path));
    case OutputPlace::NameTooLong:
        throw CliError(ExitIoError, QStringLiteral("%1: the file name is too long; not written").arg(path));
    case OutputPlace::Unusable:
        throw CliError(ExitIoError,
                       QStringLiteral("%1 is neither a regular file nor a character device or pipe; "
                                      "not written")
                           .arg(path));
    }
    return target;
}

// Must run before positional, isSet, value or values are used. A false return means the caller
// should end without doing the command.
bool CommandLine::parse(int minPositional, int maxPositional)
{
    if (!m_parser.parse(m_args))
        throw CliError(ExitUsage, m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        // The parser names the executable's path; the usage line reads better with the command.
        QString help = m_parser.helpText();
        // Example: "Usage: /opt/bin/quorvel-cli [options] in out" becomes "Usage: quorvel-cli
        // decrypt [options] in out". Characters 7 up to " [options]" are the executable path that
        // gets replaced.
        const qsizetype usageEnd = help.indexOf(QLatin1String(" [options]"));
        if (help.startsWith(QLatin1String("Usage: ")) && usageEnd > 0)
            help.replace(7, usageEnd - 7, QLatin1String("quorvel-cli ") + m_args.value(0));
        writeStdout(help.toUtf8());
        return false;
    }
    const qsizetype count = m_parser.positionalArguments().size();
    if (count < minPositional)
        throw CliError(ExitUsage, QStringLiteral("missing argument; see --help"));
    // Names the first surplus argument, which sits at index maxPositional.
    if (count > maxPositional)
        throw CliError(ExitUsage, QStringLiteral("unexpected argument \"%1\"; see --help")
                                      .arg(m_parser.positionalArguments().value(maxPositional)));
    return true;
}

int CommandLine::codePage() const
{
    const QString name = QStringLiteral("codepage");
    // --codepage exists only on commands that called addPasswordOptions, so its existence is
    // checked before isSet; otherwise the stored setting applies.
    if (!m_parser.optionNames().contains(name) || !m_parser.isSet(name))
        return SettingsStore::readAnsiCodePage();
    bool ok = false;
    const int codePage = m_parser.value(name).toInt(&ok);
    // A value that is not a number, or a code page that CodePage::isAnsiCandidate rejects, is a
    // usage error (2), not a silent fallback.
    if (!ok || !CodePage::isAnsiCandidate(codePage))
        throw CliError(ExitUsage, QStringLiteral("unsupported code page \"%1\"").arg(m_parser.value(name)));
    return codePage;
}

QByteArray CommandLine::passwordLine(PasswordUse use, QString &source) const
{
    QByteArray line;
    Terminal::LineRead read = Terminal::LineRead::Ok;
    // Precedence: --password-file over --password-fd over the terminal prompt; only one source is
    // ever read.
    if (m_parser.isSet(QStringLiteral("password-file"))) {
        const QString path = m_parser.value(QStringLiteral("password-file"));
        source = QStringLiteral("password file %1").arg(path);
        QFile file(path);
        // Opened unbuffered so QFile keeps no read-ahead copy of the password.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw CliError(ExitIoError,
                           QStringLiteral("cannot read password file %1: %2").arg(path, file.errorString()));
        read = readFirstLine(file, line);
        if (read == Terminal::LineRead::Failed)
            throw CliError(ExitIoError,
                           QStringLiteral("cannot read password file %1: %2").arg(path, file.errorString()));
    } else if (m_parser.isSet(QStringLiteral("password-fd"))) {
        bool ok = false;
        const int fd = m_parser.value(QStringLiteral("password-fd")).toInt(&ok);
        // A negative number or a non-number is a usage error before anything is read.
        if (!ok || fd < 0)
            throw CliError(ExitUsage, QStringLiteral("--password-fd needs a file descriptor number"));
        source = QStringLiteral("descriptor %1").arg(fd);
        read = Terminal::readLineFromFd(fd, line, MaxPasswordBytes);
        if (read == Terminal::LineRead::Failed)
            throw CliError(ExitIoError,
                           QStringLiteral("cannot read the password from descriptor %1").arg(fd));
    } else {
        source = QStringLiteral("the terminal");
        read = Terminal::readHiddenLine(QStringLiteral("Password: "), line, MaxPasswordBytes);
        // Failed from the prompt means no terminal to ask, so the message points to the other two
        // sources.
        if (read == Terminal::LineRead::Failed)
            throw CliError(
                ExitUsage,
                QStringLiteral("no password: give --password-file or --password-fd, or run on a terminal"));
        // Only a prompt for encryption asks twice, and only after a first line within the limit; a
        // too-long line is refused below. A failed second read counts as a mismatch.
        if (read == Terminal::LineRead::Ok && use == PasswordUse::Encrypt) {
            QByteArray again;
            const bool same = Terminal::readHiddenLine(QStringLiteral("Repeat password: "), again,
                                                       MaxPasswordBytes) == Terminal::LineRead::Ok &&
                              again == line;
            wipe(again);
            if (!same) {
                wipe(line);
                throw CliError(ExitUsage, QStringLiteral("the passwords do not match"));
            }
        }
    }
    // Applies to all three sources, and the line is wiped before the refusal.
    if (read == Terminal::LineRead::TooLong) {
        wipe(line);
        throw CliError(ExitUsage, QStringLiteral("the password from %1 is longer than %2 bytes; refused")
                                      .arg(source)
                                      .arg(MaxPasswordBytes));
    }
    // Only encryption refuses an empty line, so a file keyed with an empty password still opens on
    // decryption.
    if (use == PasswordUse::Encrypt && line.isEmpty() && !isSet(QStringLiteral("allow-empty-password")))
        throw CliError(ExitUsage, QStringLiteral("the password from %1 is empty; give --allow-empty-password "
                                                 "to encrypt without one")
                                      .arg(source));
    return line;
}

QByteArray CommandLine::passphrase(PasswordUse use) const
{
    QString source;
    QByteArray line = passwordLine(use, source);
    // Read before the branch, so a bad --codepage is refused whichever kind of line arrives.
    const int page = codePage();
    if (!isValidUtf8(line))
        return line; // already the code page's bytes, as a password file saved in it holds them
    QString password = QString::fromUtf8(line);
    wipe(line);
    QByteArray bytes = CodePage::passphraseBytes(password, page);
    // A character the code page lacks becomes "?": such a password would be far weaker than
    // it looks, and every password of as many letters outside the code page would open it.
    const bool representable = use != PasswordUse::Encrypt || CodePage::toUnicode(bytes, page) == password;
    password.fill(QLatin1Char('\0'));
    if (!representable) {
        wipe(bytes);
        throw CliError(ExitUsage, QStringLiteral("the password has characters that code page %1 lacks; "
                                                 "choose another password or --codepage")
                                      .arg(page));
    }
    return bytes;
}

// Unlike passphrase, this consults --codepage only for a line that is not valid UTF-8, and it
// makes no representability check.
QByteArray CommandLine::agePassphrase(PasswordUse use) const
{
    QString source;
    QByteArray line = passwordLine(use, source);
    if (isValidUtf8(line))
        return line;
    // A line in the code page (a password file saved in it) means the same characters, which
    // age keys as UTF-8.
    QString password = CodePage::toUnicode(line, codePage());
    wipe(line);
    QByteArray utf8 = password.toUtf8();
    password.fill(QLatin1Char('\0'));
    return utf8;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // readAll returns what it got without signalling a failure, so the device error is checked
    // afterwards.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return data;
}

void writeOutput(const OutputTarget &target, QByteArrayView data)
{
    // The steps are open, write and commit, and the output counts as written only after commit
    // succeeds; a short write is a failure.
    OutputFile file(target);
    if (!file.open())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(target.path, file.errorString()));
    if (file.device().write(data.data(), data.size()) != data.size())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(target.path, file.device().errorString()));
    if (!file.commit())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(target.path, file.errorString()));
}

void writeDocOutput(const OutputTarget &target, const DocWriteRequest &request)
{
    OutputFile file(target);
    if (!file.open())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(target.path, file.errorString()));
    try {
        writeDocContainer(file.device(), request);
    } catch (const std::exception &e) {
        const QString cause = file.device().error() != QFileDevice::NoError
                                  ? file.device().errorString()
                                  : QString::fromLocal8Bit(e.what());
        throw CliError(ExitIoError, QStringLiteral("cannot write %1: %2").arg(target.path, cause));
    }
    if (!file.commit())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(target.path, file.errorString()));
}

namespace {

// Escapes, byte by byte, what could drive a terminal: C0 controls but tab, line feed and a CR
// before a line feed; DEL; and, as UTF-8, the C1 controls and the bidirectional overrides.
QByteArray escapedForTerminal(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size());
    // Reads past the end return 0, which never matches a continuation byte, so a lead byte at the
    // end of the data is copied as it is.
    const auto at = [&data](qsizetype i) { return i < data.size() ? uchar(data[i]) : 0; };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar c = uchar(data[i]);
        // A lone CR is escaped, since it moves the cursor back over what the line already printed.
        const bool keptControl = c == '\t' || c == '\n' || (c == '\r' && at(i + 1) == '\n');
        if ((c < 0x20 && !keptControl) || c == 0x7F) {
            // Two hex digits always, e.g. ESC (0x1B) becomes "\x1b".
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else if (c == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) {
            out += "\\x" + QByteArray::number(at(i + 1), 16);
            ++i;
        } else if (c == 0xE2 && ((at(i + 1) == 0x80 && at(i + 2) >= 0xAA && at(i + 2) <= 0xAE) ||
                                 (at(i + 1) == 0x81 && at(i + 2) >= 0xA6 && at(i + 2) <= 0xA9))) {
            const int unit = 0x2000 + ((at(i + 1) & 0x3F) << 6) + (at(i + 2) & 0x3F);
            out += "\\u" + QByteArray::number(unit, 16);
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

void writeStdout(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    QByteArray escaped;
    // Escaping happens only when stdout is a terminal, so files and pipes receive the bytes
    // unchanged.
    if (Terminal::isTerminal(stdout)) {
        escaped = escapedForTerminal(data);
        data = escaped;
    }
    // errno is cleared first, so a value left by an earlier call is not reported as this write's
    // cause.
    errno = 0;
    // Flushed on every call, so a write error is raised here, inside the command, rather than at
    // exit.
    if (std::fwrite(data.data(), 1, size_t(data.size()), stdout) != size_t(data.size()) ||
        std::fflush(stdout) != 0) {
        const int error = errno;
        throw CliError(ExitIoError,
                       error
                           ? QStringLiteral("cannot write to standard output: %1").arg(systemErrorText(error))
                           : QStringLiteral("cannot write to standard output"));
    }
}

void printJson(const QJsonObject &object)
{
    // Goes through writeStdout, so JSON printed to a terminal gets the same escaping.
    writeStdout(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

int exitCodeFor(DocReadStatus status)
{
    // Both damaged statuses share exit code 5. A value outside the listed cases falls through to
    // ExitIoError.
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
    // Ok yields an empty message. Damage before or after the password is reported with one
    // wording, as is its exit code.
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
