// age-keygen, and the age side of the encrypting and decrypting commands. The commands that
// hold a document whole (doc-open, doc-convert, ...) and info read age through age_support.

#include "age/age_file.h"
#include "cli/age_options.h"
#include "cli/age_support.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "crypto/secure_wipe.h"
#include "platform/file_replacement.h"
#include "platform/interrupt_signal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The commands whose age variant writes an age file: runAgeVariant sends them to encrypt only when
// --format age is asked for, and addAgeOptions gives them the format, recipient, recipients-file
// and armor options.
const QStringList EncryptingCommands = {QStringLiteral("doc-encrypt"), QStringLiteral("file-encrypt")};
// The streaming decryptions: the payload goes to a file (or a stream) chunk by chunk.
const QStringList DecryptingCommands = {QStringLiteral("doc-decrypt"), QStringLiteral("file-decrypt")};
// Every command that reads a file an age file may stand for.
const QStringList ReadingCommands =
    DecryptingCommands + QStringList{QStringLiteral("info"),        QStringLiteral("doc-open"),
                                     QStringLiteral("doc-convert"), QStringLiteral("file-info"),
                                     QStringLiteral("doc-map"),     QStringLiteral("doc-print")};
// Appended to the input name to make the default encryption output, and chopped from it,
// case-insensitively, to make the default decryption output: report.pdf becomes report.pdf.age,
// and report.pdf.AGE becomes report.pdf.
const QString AgeSuffix = QStringLiteral(".age");
// The long name of -o, used by both age variants and by age-keygen, so isSet and value look it up
// under one key.
const QString OutputOption = QStringLiteral("output");

// Overwrites the bytes through secureWipe before clearing, so the cleared array does not leave the
// secret behind in its old buffer; callers wipe on their failing paths as well as after success.
void wipe(QByteArray &secret)
{
    secureWipe(secret.data(), size_t(secret.size()));
    secret.clear();
}

// The options of the age variant of a command; its usual options that mean nothing for age
// are refused by the parser.
void addCommonOptions(CommandLine &cl, bool encrypting)
{
    // Only -o is shared by both directions; decryption also takes --to-dir, and decryptedOutput
    // refuses the two together.
    cl.parser().addOption({{QStringLiteral("o"), OutputOption}, QString(), QStringLiteral("file")});
    if (!encrypting)
        cl.parser().addOption({QStringLiteral("to-dir"), QString(), QStringLiteral("folder")});
    cl.addForceOption();
    cl.addPasswordOptions(encrypting);
}

// The command's own help lists options that mean nothing for age: say why one is refused.
bool parseForAge(CommandLine &cl)
{
    // The parser's error is caught only to add the age context to its message; its exit code is
    // kept. A false return from parse ends the command with success and nothing else is done.
    try {
        return cl.parse(1, 1);
    } catch (const CliError &e) {
        throw CliError(e.exitCode(), e.message() + QStringLiteral(" (with an age file)"));
    }
}

// Collects the --recipient values first, then every key of each --recipients-file. An unparsable
// recipient, or a file that yields no key, ends with a usage error that names it. An empty result
// makes encrypt ask for a passphrase instead.
QList<AgeRecipient> recipientsOption(const CommandLine &cl)
{
    QList<AgeRecipient> recipients;
    for (const QString &text : cl.values(QStringLiteral("recipient"))) {
        const auto recipient = AgeRecipient::parse(text.toLatin1());
        if (!recipient)
            throw CliError(ExitUsage, QStringLiteral("not an age recipient: %1").arg(text));
        recipients.append(*recipient);
    }
    for (const QString &path : cl.values(QStringLiteral("recipients-file"))) {
        QString error;
        const QList<AgeRecipient> fromFile = parseAgeRecipients(readWholeFile(path), &error);
        // An empty list is taken as the failure, whatever text error holds, so a file that yields
        // no key at all is refused.
        if (fromFile.isEmpty())
            throw CliError(ExitUsage, QStringLiteral("%1: %2").arg(path, error));
        recipients.append(fromFile);
    }
    return recipients;
}

// "-" is standard input; any other name is opened as it is (a FIFO or /dev/fd/N too).
// Unbuffered: what is read goes through InterruptibleInput alone.
QFile &openInput(QFile &file)
{
    // The name is kept so that the error message below still names the input, including "-".
    const QString name = file.fileName(); // an open descriptor has none
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    // For "-", descriptor 0 is wrapped with DontCloseHandle, so closing the QFile leaves standard
    // input open for the rest of the process.
    const bool ok = file.fileName() == QLatin1String("-") ? file.open(0, mode, QFileDevice::DontCloseHandle)
                                                          : file.open(mode);
    if (!ok)
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(name, file.errorString()));
    return file;
}

// Called only after out.discard(), so the message holds: the partial output has been thrown away.
[[noreturn]] void failInterrupted(const QString &output)
{
    throw CliError(ExitInterrupted, QStringLiteral("interrupted; %1 was not written").arg(output));
}

// The age variant of doc-encrypt and file-encrypt streams the input into encryptAge rather than
// holding it whole. The output target is resolved and the input opened before any passphrase is
// asked, so a bad path fails without a prompt; the interrupt guard starts only after the prompt.
int encrypt(const QStringList &args)
{
    CommandLine cl(args, QString(), QStringLiteral("FILE"));
    addCommonOptions(cl, true);
    if (!parseForAge(cl))
        return ExitSuccess;
    const QString input = cl.positional(0);
    AgeEncryptRequest request;
    request.armored = cl.isSet(QStringLiteral("armor"));
    request.recipients = recipientsOption(cl);
    // The extra true argument is passed only for the derived name, as in decryptedOutput; an
    // explicit -o is taken as given.
    const OutputTarget output = cl.isSet(OutputOption) ? cl.checkedOutput(cl.value(OutputOption))
                                                       : cl.checkedOutput(input + AgeSuffix, true);
    QFile file(input);
    openInput(file);
    InterruptSignal::InterruptibleInput in(file);
    // Recipients and a passphrase exclude each other here: a passphrase is asked for only when no
    // recipient was given.
    if (request.recipients.isEmpty())
        request.passphrase = cl.agePassphrase(PasswordUse::Encrypt);
    InterruptSignal::Guard interrupt;
    OutputFile out(output);
    if (!out.open()) {
        if (request.passphrase)
            wipe(*request.passphrase);
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, out.errorString()));
    }
    // The passphrase is wiped right after encryption, before the status is looked at.
    const AgeEncryptResult result = encryptAge(in, out.device(), request);
    if (request.passphrase)
        wipe(*request.passphrase);
    if (result.status != AgeStatus::Ok) {
        // The output is discarded before any error is thrown. An interrupt is reported as such
        // rather than as the failure it caused. A read error names the input; any other status
        // names the output.
        out.discard();
        if (InterruptSignal::requested())
            failInterrupted(output.path);
        failAge(result.status, result.detail, result.status == AgeStatus::ReadError ? input : output.path);
    }
    // The output becomes final only through commit, and a commit that fails after a good
    // encryption is still an error.
    if (!out.commit())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, out.errorString()));
    return ExitSuccess;
}

// -o, or else the input's name without ".age", beside it or in --to-dir.
OutputTarget decryptedOutput(const CommandLine &cl, const QString &input)
{
    // -o and --to-dir together are refused, rather than letting one of them silently win.
    if (cl.isSet(OutputOption)) {
        if (cl.isSet(QStringLiteral("to-dir")))
            throw CliError(ExitUsage, QStringLiteral("give either -o or --to-dir, not both"));
        return cl.checkedOutput(cl.value(OutputOption));
    }
    QString name = QFileInfo(input).fileName();
    // A name that is only ".age" would leave an empty file name, so it is refused just like one
    // without the suffix. With --to-dir out, /tmp/Notes.AGE gives out/Notes; without it, the
    // result is /tmp/Notes.
    if (!name.endsWith(AgeSuffix, Qt::CaseInsensitive) || name.size() == AgeSuffix.size())
        throw CliError(ExitUsage, QStringLiteral("%1 does not end in .age: give -o").arg(input));
    name.chop(AgeSuffix.size());
    const QString folder =
        cl.isSet(QStringLiteral("to-dir")) ? cl.value(QStringLiteral("to-dir")) : QFileInfo(input).path();
    return cl.checkedOutput(QDir(folder).filePath(name), true);
}

// in: the input, opened once and read once, so a pipe serves as well as a file.
int decrypt(const QStringList &args, QIODevice &in)
{
    // The input arrives already opened and probed by runAgeVariant. The keys are worked out from
    // the header summary before the output is opened, so a key problem leaves no output file
    // behind.
    CommandLine cl(args, QString(), QStringLiteral("FILE"));
    addCommonOptions(cl, false);
    if (!parseForAge(cl))
        return ExitSuccess;
    const QString input = cl.positional(0);
    const OutputTarget output = decryptedOutput(cl, input);
    AgeReader reader(in);
    AgeDecryptKeys keys = ageDecryptKeys(cl, reader.summary(), input);
    InterruptSignal::Guard interrupt;
    OutputFile out(output);
    if (!out.open()) {
        if (keys.passphrase)
            wipe(*keys.passphrase);
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, out.errorString()));
    }
    // A file appears only when complete; a stream cannot take back what it got, so it gets
    // nothing before the whole payload has authenticated (where the input can be read twice).
    const AgeDecryptResult result = out.isStream() ? reader.decryptAuthenticatedFirst(out.device(), keys)
                                                   : reader.decrypt(out.device(), keys);
    if (keys.passphrase)
        wipe(*keys.passphrase);
    // This mirrors encrypt: only a WriteError names the output, and every other status names the
    // input.
    if (result.status != AgeStatus::Ok) {
        out.discard();
        if (InterruptSignal::requested())
            failInterrupted(output.path);
        failAge(result.status, result.detail, result.status == AgeStatus::WriteError ? output.path : input);
    }
    if (!out.commit())
        throw CliError(ExitIoError,
                       QStringLiteral("cannot write %1: %2").arg(output.path, out.errorString()));
    return ExitSuccess;
}

// Scans the raw arguments before any parsing, skipping the command name at index 0, for both
// spellings "--format=age" and "--format age". args.value returns an empty string past the end, so
// a trailing --format does not match.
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

// The input of a decrypting command, found without knowing all of its options: the first
// argument that is no option nor an option's value.
QString decryptingInput(const QStringList &args)
{
    // An option listed here takes its value as a separate argument, which is skipped. A
    // "--opt=value" word starts with "-" and is skipped as one argument. A lone "-" counts as the
    // input, and after "--" the next argument is the input whatever it looks like. For example,
    // "-o out --identity id.txt secret.age" yields secret.age. An empty result means no input was
    // found.
    static const QStringList valued = {QStringLiteral("-o"),
                                       QStringLiteral("--output"),
                                       QStringLiteral("--password-file"),
                                       QStringLiteral("--password-fd"),
                                       QStringLiteral("--codepage"),
                                       QStringLiteral("--identity"),
                                       QStringLiteral("--to-dir")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            return args.value(i + 1);
        if (valued.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(QLatin1Char('-')) || args[i] == QLatin1String("-"))
            return args[i];
    }
    return {};
}

} // namespace

// Adds the age options to a command's own parser. The encrypting commands get format, recipient,
// recipients-file and armor; the reading commands get only identity, with the stream sentence
// added for the two decrypting ones. Any other command gets nothing.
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
                            "it the passphrase is asked. A decrypted file loses the \".age\" suffix.") +
                 (DecryptingCommands.contains(command)
                      ? QStringLiteral(" An age FILE may be \"-\" (standard input), /dev/stdin, "
                                       "/dev/fd/N or a FIFO: its header is read once from the stream.")
                      : QString()) +
                 QStringLiteral(" An age header is refused past 256 KiB or 1024 stanzas, and an scrypt "
                                "work factor above the AgeMaxWorkFactor setting (22) or needing more "
                                "than half the physical memory (128*8*2^factor bytes)."),
             QStringLiteral("file")});
    }
}

// Returning nullopt tells the caller to run the command itself, and help is always left to the
// command. Encryption is chosen by --format age. Decryption is chosen by the input's header, so
// the input is opened and probed here before the command parses its options.
std::optional<int> runAgeVariant(const QStringList &args)
{
    const QString command = args.value(0);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return std::nullopt;
    if (EncryptingCommands.contains(command) && askedForAge(args))
        return encrypt(args);
    if (!DecryptingCommands.contains(command))
        return std::nullopt;
    const QString name = decryptingInput(args);
    QFile file(name);
    // The QFile is constructed before the empty check but not opened, so nothing is touched when
    // no input was found.
    if (name.isEmpty())
        return std::nullopt;
    try {
        openInput(file);
    } catch (const CliError &) {
        return std::nullopt; // the command itself tells why
    }
    // Probed through the reader that decrypts: bytes peeked from a pipe stay for it.
    InterruptSignal::InterruptibleInput in(file);
    // When the input is not age, a regular file can be reopened by the command itself. The bytes
    // already read from a pipe or terminal are gone, though, so a sequential input ends here with
    // an error.
    if (!probeAge(in).isAge) {
        if (file.isSequential())
            throw CliError(ExitNotContainer,
                           QStringLiteral("%1: only an age file is read from a pipe or terminal; give "
                                          "other files by name")
                               .arg(name));
        return std::nullopt;
    }
    // The same open, probed device is handed on, so the input is opened only once.
    return decrypt(args, in);
}

// The identity text goes either to the -o file, which must not already exist, or to standard
// output. The public key goes to standard error, so standard output carries only the identity.
int runAgeKeygen(const QStringList &args)
{
    CommandLine cl(args,
                   QStringLiteral("Generates an age X25519 identity: writes it to <file> (mode 0600) or "
                                  "standard output and prints its public key (age1...) on standard error."),
                   QString());
    cl.parser().addOption({{QStringLiteral("o"), OutputOption},
                           QStringLiteral("Write the identity to <file>, never replacing one."),
                           QStringLiteral("file")});
    if (!cl.parse(0, 0))
        return ExitSuccess;
    // A null identity means the system gave no random bytes; nothing has been written at this
    // point.
    const auto identity = AgeIdentity::generate();
    if (!identity)
        throw CliError(ExitIoError, QStringLiteral("no random bytes from the system"));
    QByteArray text = formatAgeIdentityFile(*identity);
    const QByteArray recipient = identity->recipient().toString();
    if (cl.isSet(OutputOption)) {
        SystemFile file(cl.value(OutputOption));
        // Created with the secret's mode from the start: no moment where others could read it.
        // Unbuffered: no copy of the secret in the device's buffer.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(text) != text.size() || !file.flush()) {
            // On failure the text is wiped before anything else.
            wipe(text);
            const QString cause = file.errorString();
            // Only a file this call created is removed. When NewOnly refuses an existing file,
            // isOpen is false, so that file is left untouched.
            if (file.isOpen())
                file.remove();
            throw CliError(ExitIoError, QStringLiteral("cannot write %1: %2").arg(file.fileName(), cause));
        }
    } else if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
               std::fflush(stdout) != 0) {
        wipe(text);
        throw CliError(ExitIoError, QStringLiteral("cannot write to standard output"));
    }
    wipe(text);
    // The recipient was copied out before the text was wiped. It is public, and it is printed only
    // after the identity was fully written.
    std::fprintf(stderr, "Public key: %s\n", recipient.constData());
    return ExitSuccess;
}
