/*
 * Prepares and runs a container's body transfer, and derives the file names around it.
 * beginEncryption and beginDecryption each build a TransferTask that owns an open source, a keyed
 * RC4 cipher and an uncommitted OutputFile, and both refuse bodies of 4 GiB or more;
 * beginEncryption also writes the header. runTransfer then streams the body through a
 * WriteBehindDevice, checks that exactly the stated size was read, and commits the destination,
 * while ReleaseTask burns and frees what the task holds on every exit. defaultContainerPath and
 * safeStoredFileName give the container name for a source and a plain output name from a stored
 * one.
 */
#include "filecrypt/file_transfer.h"

#include "filecrypt/write_behind.h"

#include "crypto/dcp_errors.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString ContainerSuffix = QStringLiteral(".crpfls");

QString tooLargeMessage(const QString &name)
{
    return QStringLiteral("%1 is 4 GiB or larger; a container body must be smaller").arg(name);
}

// Opened unbuffered, like the source; a failure names the target path and the device's own error.
std::unique_ptr<OutputFile> createOutput(const OutputTarget &target)
{
    auto output = std::make_unique<OutputFile>(target);
    if (!output->open(QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("cannot create %1: %2").arg(target.path, output->errorString()));
    return output;
}

// Control characters could rewrite the terminal that shows the name; bidirectional overrides
// and isolates could show "exe.txt" for "txt.exe".
bool isDisguisingCharacter(char16_t c)
{
    // Covers the C0 controls (tab and line feed included), DEL and the C1 controls, the embeddings
    // and overrides U+202A to U+202E, and the isolates U+2066 to U+2069.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Releases what a task holds however the transfer ends; an uncommitted OutputFile removes its
// temporary file when it is destroyed.
class ReleaseTask
{
public:
    explicit ReleaseTask(TransferTask &task) : m_task(task) {}
    ~ReleaseTask()
    {
        // The key is burnt before the cipher object is freed.
        if (m_task.cipher)
            m_task.cipher->Burn();
        m_task.cipher.reset();
        m_task.source.reset();
        m_task.destination.reset();
    }

private:
    TransferTask &m_task;
};

} // namespace

TransferTask::TransferTask() = default;
TransferTask::TransferTask(TransferTask &&) noexcept = default;
TransferTask &TransferTask::operator=(TransferTask &&) noexcept = default;
TransferTask::~TransferTask() = default;

FileContainerKeys fileContainerKeys(const QByteArray &password, int codePage)
{
    // The fixed passphrase comes from the settings and is converted to the code page; the password
    // is passed on as bytes already converted.
    return {CodePage::fromUnicode(SettingsStore::readFileToolPassphrase(), codePage), password};
}

TransferTask beginEncryption(const QString &sourcePath, const OutputTarget &container,
                             const TDataCrpFile &header, const FileContainerKeys &keys)
{
    TransferTask task;
    task.direction = TransferDirection::Encrypt;
    task.sourceName = sourcePath;
    auto source = std::make_unique<QFile>(sourcePath);
    if (!source->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("cannot open %1: %2").arg(sourcePath, source->errorString()));
    // A device or a pipe has no size to store ahead of its body.
    if (source->isSequential() || !QFileInfo(sourcePath).isFile())
        throw TransferError(QStringLiteral("%1 is not a regular file").arg(sourcePath));
    // The 32-bit cast below relies on this check: every size up to 0xFFFFFFFF fits.
    if (source->size() > FileContainer::MaxBodyBytes)
        throw TransferError(tooLargeMessage(sourcePath));
    task.size = std::uint32_t(source->size());
    task.source = std::move(source);

    // The destination is opened only after the source has passed every check, so a refused source
    // creates no output file.
    task.destination = createOutput(container);
    task.cipher = std::make_unique<T_TDCP_rc4>();
    try {
        writeFileContainerHeader(task.destination->device(), *task.cipher, header, keys);
    } catch (const StreamWriteError &) {
        throw TransferError(QStringLiteral("cannot write %1: %2")
                                .arg(container.path, task.destination->device().errorString()));
    }
    return task;
}

TransferTask beginDecryption(std::unique_ptr<QFile> container, std::unique_ptr<T_TDCP_rc4> cipher,
                             qint64 bodyBytes, const OutputTarget &output)
{
    TransferTask task;
    task.direction = TransferDirection::Decrypt;
    task.sourceName = container->fileName();
    // The container and the cipher are moved in before the size check, so a refusal releases them
    // along with the task.
    task.cipher = std::move(cipher);
    task.source = std::move(container);
    // A negative count is refused together with one too large for the 32-bit size.
    if (bodyBytes < 0 || bodyBytes > FileContainer::MaxBodyBytes)
        throw TransferError(tooLargeMessage(task.sourceName));
    task.size = std::uint32_t(bodyBytes);
    task.destination = createOutput(output);
    return task;
}

void runTransfer(TransferTask &task, TransferProgress *progress)
{
    Q_ASSERT(task.cipher && task.source && task.destination);
    // Declared before out, so out is destroyed first and stops its pending blocks while the
    // destination they write to still exists.
    ReleaseTask release(task);
    OutputFile &destination = *task.destination;
    const auto writeError = [&destination](const QString &cause) {
        return TransferError(QStringLiteral("cannot write %1: %2").arg(destination.path(), cause));
    };

    // Stopped (its pending blocks dropped) whenever this ends early; the destination is then
    // discarded by the release above.
    WriteBehindDevice out(destination.device());
    std::uint32_t read = 0;
    try {
        read = task.direction == TransferDirection::Encrypt
                   ? task.cipher->StreamEncrypt(*task.source, out, task.size, progress)
                   : task.cipher->StreamDecrypt(*task.source, out, task.size, progress);
    } catch (const TransferCancelled &) {
        throw;
    } catch (const StreamWriteError &) {
        // Pending blocks are dropped before the message is built from the device's error.
        out.abort();
        throw writeError(destination.device().errorString());
    } catch (const std::exception &e) {
        throw TransferError(QString::fromLocal8Bit(e.what()));
    }
    // A short read is reported with the file's error when there is one; otherwise it is reported
    // with the counts, for example "it ended after 1000 of 4096 bytes".
    if (read != task.size) {
        const auto *file = qobject_cast<const QFileDevice *>(task.source.get());
        const QString cause = file && file->error() != QFileDevice::NoError
                                  ? file->errorString()
                                  : QStringLiteral("it ended after %1 of %2 bytes").arg(read).arg(task.size);
        throw TransferError(QStringLiteral("cannot read %1: %2").arg(task.sourceName, cause));
    }
    if (task.direction == TransferDirection::Encrypt) {
        // A file whose stated size is not its content (the kernel's own, which read 0) would
        // leave a container with a cut body; refuse it rather than store a wrong file.
        char more;
        if (task.source->read(&more, 1) > 0)
            throw TransferError(
                QStringLiteral("%1 is not a regular file: it holds more than its size of %2 bytes")
                    .arg(task.sourceName)
                    .arg(task.size));
    }
    // finish writes the blocks still pending, and the destination is committed only after it
    // succeeds, so nothing is committed when a pending write failed.
    if (!out.finish())
        throw writeError(destination.device().errorString());
    if (!destination.commit())
        throw writeError(destination.errorString());
}

QString defaultContainerPath(const QString &sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    // The folder keeps its trailing separator, because only the file name's length is cut off.
    const QString folder = sourcePath.left(sourcePath.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // With dot > 0, /tmp/a.tar.gz gives /tmp/a.tar.crpfls, while .profile keeps its whole name and
    // gives .profile.crpfls.
    return folder + (dot > 0 ? name.left(dot) : name) + ContainerSuffix;
}

QString safeStoredFileName(const QString &stored)
{
    // lastIndexOf returns -1 when neither separator occurs, so mid(0) keeps the whole string;
    // a\b/c.txt gives c.txt.
    const qsizetype cut =
        std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1);
    // A stored name that ends in a separator leaves an empty name and is refused, like "." and
    // "..".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (isDisguisingCharacter(c.unicode()))
            return {};
    }
    return name;
}
