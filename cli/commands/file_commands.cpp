// file-encrypt, file-decrypt and file-info: the encrypted file container.

#include "cli/age_support.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "crypto/secure_wipe.h"
#include "filecrypt/file_container.h"
#include "filecrypt/file_transfer.h"
#include "platform/interrupt_signal.h"
#include "platform/terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// Long name of -o, used when the option is declared and when it is looked up.
const QString OutputOption = QStringLiteral("output");

// The bytes are overwritten before clear(), because clear() alone would not overwrite them.
void wipe(QByteArray &secret)
{
    secureWipe(secret.data(), size_t(secret.size()));
    secret.clear();
}

// Lines of a note are joined by CR LF, as the editor's note field joins them.
QString noteOption(const CommandLine &cl)
{
    // Neither option given leaves the note empty.
    const bool text = cl.isSet(QStringLiteral("note"));
    const bool file = cl.isSet(QStringLiteral("note-file"));
    if (text && file)
        throw CliError(ExitUsage, QStringLiteral("give either --note or --note-file, not both"));
    QString note;
    if (text) {
        note = cl.value(QStringLiteral("note"));
    } else if (file) {
        // The file is read as UTF-8 in one piece.
        note = QString::fromUtf8(readWholeFile(cl.value(QStringLiteral("note-file"))));
        // One trailing line break is dropped, so a note file ending in a newline adds no empty
        // last line; "a\r\nb\r\n" becomes "a\r\nb".
        if (note.endsWith(QLatin1Char('\n')))
            note.chop(note.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    }
    // CR LF pairs become LF first, so the next step cannot turn an existing pair into CR CR LF:
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    note.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    note.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return note;
}

// A bar on stderr when it is a terminal; Ctrl+C asks the transfer to stop.
class CliProgress final : public TransferProgress
{
public:
    // Control characters in the file name are escaped before the label is used, so a name cannot
    // send terminal control sequences; it is converted to 8-bit once, not on every step.
    explicit CliProgress(const QString &label)
        : m_label(Terminal::escapeControls(label).toLocal8Bit()), m_show(Terminal::isTerminal(stderr))
    {}
    ~CliProgress() override { end(); }

    // Called by the transfer with bytes read so far and the total; nothing is drawn when stderr is
    // not a terminal.
    void step(std::uint32_t read, std::uint32_t size) override
    {
        if (!m_show)
            return;
        constexpr int Width = 30;
        const int percent = transferPercent(read, size);
        // With a 30-column bar, 50 % gives 15 '#' marks; "%.*s" prints that many from the run of
        // '#', and "%*s" pads the other 15 columns with spaces.
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", m_label.constData(), filled,
                     "##############################", Width - filled, "", percent);
        std::fflush(stderr);
        m_drawn = true;
    }
    // The transfer polls this to learn that Ctrl+C was pressed.
    bool stopRequested() override { return InterruptSignal::requested(); }

    void end()
    {
        if (m_drawn)
            std::fputc('\n', stderr);
        m_drawn = false;
    }

private:
    QByteArray m_label;
    bool m_show;
    bool m_drawn = false;
};

// The bar is labelled with the output's file name only, not its folder.
void transfer(TransferTask &task, const QString &output)
{
    CliProgress progress(QFileInfo(output).fileName());
    try {
        // Cancellation and transfer errors become CliErrors with their own exit codes; end()
        // closes the bar's line first and resets m_drawn, so the destructor adds no second
        // newline.
        runTransfer(task, &progress);
    } catch (const TransferCancelled &) {
        progress.end();
        throw CliError(ExitInterrupted, QStringLiteral("interrupted; %1 was not written").arg(output));
    } catch (const TransferError &e) {
        progress.end();
        throw CliError(ExitIoError, e.message());
    }
}

// Each recognised status has its own exit code; IoError and Ok fall through to a general read
// error carrying QFile's message.
[[noreturn]] void failRead(FileReadStatus status, const QFile &file)
{
    const QString path = file.fileName();
    switch (status) {
    case FileReadStatus::NotContainer:
        throw CliError(ExitNotContainer, QStringLiteral("%1 was not encrypted by this program").arg(path));
    case FileReadStatus::OtherVersion:
        throw CliError(ExitOtherVersion,
                       QStringLiteral("%1 was encrypted by another version of the program").arg(path));
    case FileReadStatus::ReadFailure:
        throw CliError(ExitDamaged, QStringLiteral("%1: damaged header (unusable word count)").arg(path));
    case FileReadStatus::WrongPassword:
        throw CliError(ExitWrongPassword, QStringLiteral("wrong password for %1").arg(path));
    case FileReadStatus::IoError:
    case FileReadStatus::Ok:
        break;
    }
    throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
}

std::unique_ptr<QFile> openContainer(const QString &path)
{
    // The file is returned by pointer because decryption takes ownership of it together with the
    // cipher.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(path, file->errorString()));
    // Tell a file that is no container before asking for a password.
    const FileReadStatus status = probeFileContainer(*file);
    if (status != FileReadStatus::Ok)
        failRead(status, *file);
    return file;
}

// Asks for the password and reads the header; on return the cipher stands at the body.
FileHeaderRead readHeader(const CommandLine &cl, QFile &file, T_TDCP_rc4 &cipher)
{
    // The code page is read before the password, and each secret is wiped as soon as the next step
    // no longer needs it: the password after the keys are derived, keys.password after the header
    // is read.
    const int codePage = cl.codePage();
    QByteArray password = cl.passphrase(PasswordUse::Decrypt);
    FileContainerKeys keys = fileContainerKeys(password, codePage);
    wipe(password);
    FileHeaderRead header = readFileContainerHeader(file, cipher, keys);
    wipe(keys.password);
    // Any status other than Ok ends the command here through failRead.
    if (header.status != FileReadStatus::Ok)
        failRead(header.status, file);
    return header;
}

} // namespace

int runFileEncrypt(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral("Encrypts SRC, a regular file, into a file container together with its name, "
                       "a note and the date. The container is SRC with its extension replaced by "
                       ".crpfls unless -o names it. Ctrl+C stops the work and leaves no output "
                       "(exit code 130)."),
        QStringLiteral("SRC"));
    cl.parser().addOptions({
        {{QStringLiteral("o"), OutputOption},
         QStringLiteral("The container to write; \"-\" is standard output, and a character device "
                        "or pipe is written into."),
         QStringLiteral("container")},
        {QStringLiteral("note"), QStringLiteral("A note stored with the file."), QStringLiteral("text")},
        {QStringLiteral("note-file"), QStringLiteral("Store the UTF-8 text of <file> as the note."),
         QStringLiteral("file")},
    });
    cl.addForceOption();
    cl.addPasswordOptions(true);
    if (!cl.parse(1, 1))
        return ExitSuccess;

    // The source is checked in order: it must exist, be a regular file and stay within
    // FileContainer::MaxBodyBytes. Each check fails with an I/O error before any password is
    // asked.
    const QString source = cl.positional(0);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: no such file").arg(source));
    if (!sourceInfo.isFile())
        throw CliError(
            ExitIoError,
            QStringLiteral("%1 is not a regular file; only regular files can be encrypted").arg(source));
    if (sourceInfo.size() > FileContainer::MaxBodyBytes)
        throw CliError(
            ExitIoError,
            QStringLiteral("%1 is 4 GiB or larger; a container holds less than 4 GiB").arg(source));
    // Without -o, the output is the path from defaultContainerPath, checked with checkedOutput's
    // second argument set.
    const OutputTarget container = cl.isSet(OutputOption)
                                       ? cl.checkedOutput(cl.value(OutputOption))
                                       : cl.checkedOutput(defaultContainerPath(source), true);
    // The note is read before the password prompt, so a missing note file fails without asking for
    // the password.
    const QString note = noteOption(cl);

    const int codePage = cl.codePage();
    QByteArray password = cl.passphrase(PasswordUse::Encrypt);
    FileContainerKeys keys = fileContainerKeys(password, codePage);
    wipe(password);
    // Only the source's file name goes into the header, not its folder; the date is the current
    // local time.
    const TDataCrpFile header =
        makeFileHeader(sourceInfo.fileName(), note, dataFileFromDateTime(QDateTime::currentDateTime()));

    InterruptSignal::Guard interrupt;
    TransferTask task;
    // keys.password is wiped on both paths: before the error is rethrown as a CliError, and
    // otherwise right after the task is set up, before the long transfer.
    try {
        task = beginEncryption(source, container, header, keys);
    } catch (const TransferError &e) {
        wipe(keys.password);
        throw CliError(ExitIoError, e.message());
    }
    wipe(keys.password);
    transfer(task, container.path);
    return ExitSuccess;
}

int runFileDecrypt(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral("Restores the file stored in CONTAINER, by default under its stored name in "
                       "the container's folder. A stored name is never followed through a symbolic "
                       "link: a link there counts as an existing file, and --force replaces the link "
                       "itself. Ctrl+C stops the work and leaves no output (exit code 130)."),
        QStringLiteral("CONTAINER"));
    cl.parser().addOptions({
        {{QStringLiteral("o"), OutputOption},
         QStringLiteral("Write the file to <out>; \"-\" is standard output, and a character device or "
                        "pipe is written into."),
         QStringLiteral("out")},
        {QStringLiteral("to-dir"), QStringLiteral("Write the file under its stored name into <dir>."),
         QStringLiteral("dir")},
    });
    cl.addForceOption();
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;
    // -o and --to-dir are mutually exclusive.
    if (cl.isSet(OutputOption) && cl.isSet(QStringLiteral("to-dir")))
        throw CliError(ExitUsage, QStringLiteral("give either -o or --to-dir, not both"));
    std::optional<OutputTarget> output;
    // An explicit output is checked before the container is opened, so a bad target fails before
    // the password prompt.
    if (cl.isSet(OutputOption))
        output = cl.checkedOutput(cl.value(OutputOption));

    const QString path = cl.positional(0);
    std::unique_ptr<QFile> file = openContainer(path);
    // The cipher is allocated on the heap because beginDecryption takes ownership of it along with
    // the file.
    auto cipher = std::make_unique<T_TDCP_rc4>();
    const FileHeaderRead header = readHeader(cl, *file, *cipher);

    if (!output) {
        // The name comes from inside the container: only its last part is used, so the output
        // stays in the chosen folder, and it is never followed through a link planted there.
        const QString name = safeStoredFileName(header.data.Namefile);
        // An empty result means the stored name gives no usable file name; the container counts as
        // damaged, and the user is told to name the output.
        if (name.isEmpty())
            throw CliError(ExitDamaged,
                           QStringLiteral("%1: the stored name \"%2\" is no usable file name; give -o OUT")
                               .arg(path, header.data.Namefile));
        // The output folder is --to-dir when given, otherwise the container's own folder.
        const QString folder =
            cl.isSet(QStringLiteral("to-dir")) ? cl.value(QStringLiteral("to-dir")) : QFileInfo(path).path();
        output = cl.checkedOutput(QDir(folder).filePath(name), true);
    }

    InterruptSignal::Guard interrupt;
    TransferTask task;
    try {
        // The header read left the cipher positioned at the body, so it is passed on as it is,
        // along with the body length from the header.
        task = beginDecryption(std::move(file), std::move(cipher), header.bodyBytes, *output);
    } catch (const TransferError &e) {
        throw CliError(ExitIoError, e.message());
    }
    transfer(task, output->path);
    // The restored path is shown only when it was not named with -o and stderr is a terminal; it
    // is escaped like the progress label.
    if (!cl.isSet(OutputOption) && Terminal::isTerminal(stderr))
        std::fprintf(
            stderr, "Restored %s\n",
            Terminal::escapeControls(QDir::toNativeSeparators(output->path)).toLocal8Bit().constData());
    return ExitSuccess;
}

int runFileInfo(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral("Prints JSON {name, note, date, bodyBytes} for CONTAINER (needs the password); "
                       "date is local time in ISO 8601, null when the stored value is no date. For an "
                       "age file: what info prints, from its header alone."),
        QStringLiteral("CONTAINER"));
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;
    {
        // An age header holds no name, note or date; what it tells needs no password.
        QFile file(cl.positional(0));
        // If the file cannot be opened or is not an age file, control falls through to
        // openContainer, which reports an open failure with its own message.
        if (file.open(QIODevice::ReadOnly) && probeAge(file).isAge) {
            printJson(ageInfo(file, file.fileName()));
            return ExitSuccess;
        }
    }

    std::unique_ptr<QFile> file = openContainer(cl.positional(0));
    T_TDCP_rc4 cipher;
    const FileHeaderRead header = readHeader(cl, *file, cipher);
    // Only the header is needed here, so the cipher is burned right after it is read.
    cipher.Burn();

    // A stored date that converts to an invalid QDateTime becomes JSON null, not an empty string.
    const QDateTime date = dateTimeFromDataFile(header.data.DataFile);
    QJsonObject info;
    info[QStringLiteral("name")] = header.data.Namefile;
    info[QStringLiteral("note")] = header.data.Info;
    info[QStringLiteral("date")] = date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue::Null;
    // JSON numbers are doubles, which hold every whole number below 2^53 exactly, so any body size
    // is stored exactly.
    info[QStringLiteral("bodyBytes")] = double(header.bodyBytes);
    printJson(info);
    return ExitSuccess;
}
