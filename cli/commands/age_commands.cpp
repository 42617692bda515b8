// age-keygen, and the age side of the encrypting and reading commands.

#include "age/age_file.h"
#include "cli/age_options.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "crypto/secure_wipe.h"
#include "platform/settings_store.h"
#include "platform/terminal.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {

const QStringList EncryptingCommands = {QStringLiteral("doc-encrypt"), QStringLiteral("file-encrypt")};
const QStringList ReadingCommands = {QStringLiteral("info"),         QStringLiteral("doc-decrypt"),
                                     QStringLiteral("doc-open"),     QStringLiteral("doc-convert"),
                                     QStringLiteral("file-decrypt"), QStringLiteral("file-info")};
const QString AgeSuffix = QStringLiteral(".age");

void wipe(QByteArray &secret)
{
    secureWipe(secret.data(), size_t(secret.size()));
    secret.clear();
}

int exitCodeFor(AgeStatus status)
{
    switch (status) {
    case AgeStatus::Ok:
        return ExitSuccess;
    case AgeStatus::NoMatch:
        return ExitWrongPassword;
    case AgeStatus::NotAge:
        return ExitNotContainer;
    case AgeStatus::UnsupportedVersion:
    case AgeStatus::WorkFactorTooHigh:
        return ExitOtherVersion;
    case AgeStatus::ArmorFailure:
    case AgeStatus::HeaderFailure:
    case AgeStatus::HmacFailure:
    case AgeStatus::PayloadFailure:
        return ExitDamaged;
    case AgeStatus::ReadError:
    case AgeStatus::WriteError:
    case AgeStatus::CryptoError:
        break;
    }
    return ExitIoError;
}

// age keys passphrases as UTF-8 bytes, whatever the code page: any age tool must open the file.
QByteArray agePassphrase(const QCommandLineParser &parser, bool encrypting)
{
    QByteArray line;
    Terminal::LineRead read = Terminal::LineRead::Ok;
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw CliError(
                ExitIoError,
                QStringLiteral("cannot read password file %1: %2").arg(file.fileName(), file.errorString()));
        read = Terminal::readLineFromFd(file.handle(), line, MaxPasswordBytes);
    } else if (parser.isSet(QStringLiteral("password-fd"))) {
        bool ok = false;
        const int fd = parser.value(QStringLiteral("password-fd")).toInt(&ok);
        if (!ok || fd < 0)
            throw CliError(ExitUsage, QStringLiteral("--password-fd needs a file descriptor number"));
        read = Terminal::readLineFromFd(fd, line, MaxPasswordBytes);
    } else {
        read = Terminal::readHiddenLine(QStringLiteral("Passphrase: "), line, MaxPasswordBytes);
        if (read == Terminal::LineRead::Ok && encrypting) {
            QByteArray again;
            const bool same = Terminal::readHiddenLine(QStringLiteral("Repeat passphrase: "), again,
                                                       MaxPasswordBytes) == Terminal::LineRead::Ok &&
                              again == line;
            wipe(again);
            if (!same) {
                wipe(line);
                throw CliError(ExitUsage, QStringLiteral("the passphrases do not match"));
            }
        }
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (read != Terminal::LineRead::Ok) {
        wipe(line);
        throw CliError(
            read == Terminal::LineRead::TooLong ? ExitUsage : ExitIoError,
            QStringLiteral("no passphrase: give --password-file or --password-fd, or run on a terminal"));
    }
    if (encrypting && line.isEmpty())
        throw CliError(ExitUsage, QStringLiteral("an empty passphrase is refused"));
    return line;
}

int maxWorkFactor()
{
    // The setting beside the code page; the default is what age itself accepts.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                       QStringLiteral("quorvel"));
    const int value = settings.value(QStringLiteral("AgeMaxWorkFactor"), AgeDefaultMaxWorkFactor).toInt();
    return value >= 1 && value <= 30 ? value : AgeDefaultMaxWorkFactor;
}

QByteArray readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.read(1024 * 1024);
}

class AgeCommandLine
{
public:
    AgeCommandLine(const QStringList &args, const QString &command) : m_args(args)
    {
        m_parser.addHelpOption();
        m_parser.addPositionalArgument(QStringLiteral("FILE"), QString());
        m_parser.addOption(
            {{QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("file")});
        m_parser.addOption({QStringLiteral("to-dir"), QString(), QStringLiteral("folder")});
        m_parser.addOption({QStringLiteral("force"), QString()});
        m_parser.addOption({QStringLiteral("password-file"), QString(), QStringLiteral("file")});
        m_parser.addOption({QStringLiteral("password-fd"), QString(), QStringLiteral("n")});
        m_parser.addOption({QStringLiteral("codepage"), QString(), QStringLiteral("n")});
        m_parser.addOption({QStringLiteral("allow-empty-password"), QString()});
        addAgeOptions(m_parser, command);
    }
    void parse()
    {
        if (!m_parser.parse(m_args))
            throw CliError(ExitUsage, m_parser.errorText() + QStringLiteral(" (with an age file)"));
        if (m_parser.positionalArguments().size() != 1)
            throw CliError(ExitUsage, QStringLiteral("give one input file"));
    }
    QCommandLineParser &parser() { return m_parser; }
    QString input() const { return m_parser.positionalArguments().value(0); }

private:
    QStringList m_args;
    QCommandLineParser m_parser;
};

int encrypt(const QStringList &args)
{
    AgeCommandLine cl(args, args.first());
    cl.parse();
    QCommandLineParser &p = cl.parser();
    const QString input = cl.input();
    AgeEncryptRequest request;
    request.armored = p.isSet(QStringLiteral("armor"));
    QString error;
    for (const QString &text : p.values(QStringLiteral("recipient"))) {
        const auto recipient = AgeRecipient::parse(text.toLatin1());
        if (!recipient)
            throw CliError(ExitUsage, QStringLiteral("not an age recipient: %1").arg(text));
        request.recipients.append(*recipient);
    }
    for (const QString &path : p.values(QStringLiteral("recipients-file"))) {
        const QList<AgeRecipient> recipients = parseAgeRecipients(readKeyFile(path), &error);
        if (recipients.isEmpty())
            throw CliError(ExitUsage, QStringLiteral("%1: %2").arg(path, error));
        request.recipients.append(recipients);
    }
    const bool derived = !p.isSet(QStringLiteral("output"));
    const QString outputPath = derived ? input + AgeSuffix : p.value(QStringLiteral("output"));
    if (!p.isSet(QStringLiteral("force")) && derived && QFileInfo::exists(outputPath))
        throw CliError(ExitIoError, QStringLiteral("%1 exists; give --force to replace it").arg(outputPath));
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(input, in.errorString()));
    if (request.recipients.isEmpty())
        request.passphrase = agePassphrase(p, true);
    OutputFile out(OutputTarget(outputPath, derived));
    if (!out.open())
        throw CliError(ExitIoError, out.errorString());
    const AgeEncryptResult result = encryptAge(in, out.device(), request);
    if (request.passphrase)
        wipe(*request.passphrase);
    if (result.status != AgeStatus::Ok)
        throw CliError(exitCodeFor(result.status), QStringLiteral("%1: %2").arg(input, result.detail));
    if (!out.commit())
        throw CliError(ExitIoError, out.errorString());
    return ExitSuccess;
}

int read(const QStringList &args)
{
    const QString command = args.first();
    AgeCommandLine cl(args, command);
    cl.parse();
    QCommandLineParser &p = cl.parser();
    const QString input = cl.input();
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(input, in.errorString()));
    if (command == QLatin1String("info")) {
        const AgeHeaderSummary summary = summarizeAge(in);
        if (summary.status != AgeStatus::Ok)
            throw CliError(exitCodeFor(summary.status), QStringLiteral("%1: %2").arg(input, summary.detail));
        QString text = QStringLiteral("%1: age-encryption.org/v1%2, ")
                           .arg(input, summary.armored ? QStringLiteral(" (armoured)") : QString());
        text += summary.scryptWorkFactor
                    ? QStringLiteral("passphrase (scrypt work factor %1)").arg(summary.scryptWorkFactor)
                    : QStringLiteral("%1 X25519 recipient(s)").arg(summary.x25519Stanzas);
        std::printf("%s\n", Terminal::escapeControls(text).toLocal8Bit().constData());
        return ExitSuccess;
    }
    if (command != QLatin1String("doc-decrypt") && command != QLatin1String("file-decrypt"))
        throw CliError(
            ExitOtherVersion,
            QStringLiteral("%1 does not read age files; decrypt it with doc-decrypt first").arg(command));

    AgeDecryptKeys keys;
    keys.maxWorkFactor = maxWorkFactor();
    QString error;
    for (const QString &path : p.values(QStringLiteral("identity"))) {
        QByteArray text = readKeyFile(path);
        const QList<AgeIdentity> identities = parseAgeIdentities(text, &error);
        wipe(text);
        if (identities.isEmpty())
            throw CliError(ExitUsage, QStringLiteral("%1: %2").arg(path, error));
        keys.identities.append(identities);
    }
    const AgeHeaderSummary summary = summarizeAge(in);
    in.seek(0);
    if (keys.identities.isEmpty() || summary.scryptWorkFactor > 0)
        keys.passphrase = agePassphrase(p, false);

    // The output: -o, or the input's name without ".age" (in --to-dir when given).
    QString outputPath = p.value(QStringLiteral("output"));
    const bool derived = outputPath.isEmpty();
    if (derived) {
        QString name = QFileInfo(input).fileName();
        if (!name.endsWith(AgeSuffix, Qt::CaseInsensitive) || name.size() == AgeSuffix.size())
            throw CliError(ExitUsage, QStringLiteral("%1 does not end in .age: give -o").arg(input));
        name.chop(AgeSuffix.size());
        const QString dir =
            p.isSet(QStringLiteral("to-dir")) ? p.value(QStringLiteral("to-dir")) : QFileInfo(input).path();
        outputPath = dir + QLatin1Char('/') + name;
        if (!p.isSet(QStringLiteral("force")) && QFileInfo::exists(outputPath))
            throw CliError(ExitIoError,
                           QStringLiteral("%1 exists; give --force to replace it").arg(outputPath));
    }
    OutputFile out(OutputTarget(outputPath, derived));
    if (!out.open())
        throw CliError(ExitIoError, out.errorString());
    const AgeDecryptResult result = decryptAge(in, out.device(), keys);
    if (keys.passphrase)
        wipe(*keys.passphrase);
    if (result.status != AgeStatus::Ok) {
        out.discard();
        throw CliError(exitCodeFor(result.status), QStringLiteral("%1: %2").arg(input, result.detail));
    }
    if (!out.commit())
        throw CliError(ExitIoError, out.errorString());
    return ExitSuccess;
}

bool askedForAge(const QStringList &args)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--format=age"))
            return true;
        if (args[i] == QLatin1String("--format") && args.value(i + 1) == QLatin1String("age"))
            return true;
    }
    return false;
}

// The input of a reading command, found without knowing all of its options: the first argument
// that is no option nor an option's value.
QString readingInput(const QStringList &args)
{
    static const QStringList valued = {QStringLiteral("-o"),
                                       QStringLiteral("--output"),
                                       QStringLiteral("--password-file"),
                                       QStringLiteral("--password-fd"),
                                       QStringLiteral("--codepage"),
                                       QStringLiteral("--identity"),
                                       QStringLiteral("--to-dir"),
                                       QStringLiteral("--type"),
                                       QStringLiteral("--format"),
                                       QStringLiteral("--styles"),
                                       QStringLiteral("--older-structure")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            return args.value(i + 1);
        if (valued.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(QLatin1Char('-')))
            return args[i];
    }
    return {};
}

} // namespace

void addAgeOptions(QCommandLineParser &parser, const QString &command)
{
    if (EncryptingCommands.contains(command)) {
        parser.addOptions({
            {QStringLiteral("format"),
             QStringLiteral(
                 "quorvel (default) or age: write an age-encryption.org/v1 file (FILE.age unless -o), "
                 "under the passphrase (UTF-8) or the recipients' keys."),
             QStringLiteral("kind")},
            {QStringLiteral("recipient"),
             QStringLiteral("age: encrypt to this public key (age1...); repeatable."),
             QStringLiteral("age1...")},
            {QStringLiteral("recipients-file"),
             QStringLiteral("age: encrypt to the keys in <file>, one a line."), QStringLiteral("file")},
            {QStringLiteral("armor"), QStringLiteral("age: write the ASCII armour instead of binary.")},
        });
    } else if (ReadingCommands.contains(command)) {
        parser.addOption(
            {QStringLiteral("identity"),
             QStringLiteral("age input (recognised by its header, binary or armoured): decrypt with "
                            "the identities in <file> (as age-keygen writes); repeatable. Without "
                            "it the passphrase is asked. The output loses the \".age\" suffix."),
             QStringLiteral("file")});
    }
}

std::optional<int> runAgeVariant(const QStringList &args)
{
    const QString command = args.value(0);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return std::nullopt;
    if (EncryptingCommands.contains(command) && askedForAge(args))
        return encrypt(args);
    if (!ReadingCommands.contains(command))
        return std::nullopt;
    QFile file(readingInput(args));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly) || !probeAge(file).isAge)
        return std::nullopt;
    file.close();
    return read(args);
}

int runAgeKeygen(const QStringList &args)
{
    CommandLine cl(args,
                   QStringLiteral("Generates an age X25519 identity: writes it to <file> (mode 0600) or "
                                  "standard output and prints its public key (age1...) on standard error."),
                   QString());
    cl.parser().addOption({{QStringLiteral("o"), QStringLiteral("output")},
                           QStringLiteral("Write the identity to <file>, never replacing one."),
                           QStringLiteral("file")});
    if (!cl.parse(0, 0))
        return ExitSuccess;
    const auto identity = AgeIdentity::generate();
    if (!identity)
        throw CliError(ExitIoError, QStringLiteral("no random bytes from the system"));
    QByteArray text = formatAgeIdentityFile(*identity);
    const QByteArray recipient = identity->recipient().toString();
    if (cl.isSet(QStringLiteral("output"))) {
        QFile file(cl.value(QStringLiteral("output")));
        // Created with the secret's mode from the start: no moment where others could read it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(text) != text.size() || !file.flush()) {
            wipe(text);
            throw CliError(ExitIoError,
                           QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
        }
    } else {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    }
    wipe(text);
    std::fprintf(stderr, "Public key: %s\n", recipient.constData());
    return ExitSuccess;
}
