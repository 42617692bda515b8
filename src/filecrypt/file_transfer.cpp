#include "filecrypt/file_transfer.h"

#include "filecrypt/write_behind.h"

#include "crypto/dcp_errors.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString ContainerSuffix = QStringLiteral(".crpfls");

QString tooLargeMessage(const QString &name)
{
    return QStringLiteral("%1 is 4 GiB or larger; a container body must be smaller").arg(name);
}

std::unique_ptr<QSaveFile> createOutput(const QString &path)
{
    auto output = std::make_unique<QSaveFile>(path);
    if (!output->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("cannot create %1: %2").arg(path, output->errorString()));
    return output;
}

// Releases what a task holds however the transfer ends; an uncommitted QSaveFile removes its
// temporary file when it is destroyed.
class ReleaseTask
{
public:
    explicit ReleaseTask(TransferTask &task) : m_task(task) {}
    ~ReleaseTask()
    {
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
    return {CodePage::fromUnicode(SettingsStore::readFileToolPassphrase(), codePage), password};
}

TransferTask beginEncryption(const QString &sourcePath, const QString &containerPath,
                             const TDataCrpFile &header, const FileContainerKeys &keys)
{
    TransferTask task;
    task.direction = TransferDirection::Encrypt;
    task.sourceName = sourcePath;
    auto source = std::make_unique<QFile>(sourcePath);
    if (!source->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("cannot open %1: %2").arg(sourcePath, source->errorString()));
    if (source->isSequential())
        throw TransferError(QStringLiteral("%1 is not a regular file").arg(sourcePath));
    if (source->size() > FileContainer::MaxBodyBytes)
        throw TransferError(tooLargeMessage(sourcePath));
    task.size = std::uint32_t(source->size());
    task.source = std::move(source);

    task.destination = createOutput(containerPath);
    task.cipher = std::make_unique<T_TDCP_rc4>();
    try {
        writeFileContainerHeader(*task.destination, *task.cipher, header, keys);
    } catch (const StreamWriteError &) {
        throw TransferError(
            QStringLiteral("cannot write %1: %2").arg(containerPath, task.destination->errorString()));
    }
    return task;
}

TransferTask beginDecryption(std::unique_ptr<QFile> container, std::unique_ptr<T_TDCP_rc4> cipher,
                             qint64 bodyBytes, const QString &outputPath)
{
    TransferTask task;
    task.direction = TransferDirection::Decrypt;
    task.sourceName = container->fileName();
    task.cipher = std::move(cipher);
    task.source = std::move(container);
    if (bodyBytes < 0 || bodyBytes > FileContainer::MaxBodyBytes)
        throw TransferError(tooLargeMessage(task.sourceName));
    task.size = std::uint32_t(bodyBytes);
    task.destination = createOutput(outputPath);
    return task;
}

void runTransfer(TransferTask &task, TransferProgress *progress)
{
    Q_ASSERT(task.cipher && task.source && task.destination);
    ReleaseTask release(task);
    QSaveFile &destination = *task.destination;
    const auto writeError = [&destination] {
        return TransferError(
            QStringLiteral("cannot write %1: %2").arg(destination.fileName(), destination.errorString()));
    };

    // Stopped (its pending blocks dropped) whenever this ends early; the destination is then
    // discarded by the release above.
    WriteBehindDevice out(destination);
    std::uint32_t read = 0;
    try {
        read = task.direction == TransferDirection::Encrypt
                   ? task.cipher->StreamEncrypt(*task.source, out, task.size, progress)
                   : task.cipher->StreamDecrypt(*task.source, out, task.size, progress);
    } catch (const TransferCancelled &) {
        throw;
    } catch (const StreamWriteError &) {
        out.abort();
        throw writeError();
    } catch (const std::exception &e) {
        throw TransferError(QString::fromLocal8Bit(e.what()));
    }
    if (read != task.size) {
        const auto *file = qobject_cast<const QFileDevice *>(task.source.get());
        const QString cause = file && file->error() != QFileDevice::NoError
                                  ? file->errorString()
                                  : QStringLiteral("it ended after %1 of %2 bytes").arg(read).arg(task.size);
        throw TransferError(QStringLiteral("cannot read %1: %2").arg(task.sourceName, cause));
    }
    if (!out.finish() || !destination.commit())
        throw writeError();
}

QString defaultContainerPath(const QString &sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const QString folder = sourcePath.left(sourcePath.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return folder + (dot > 0 ? name.left(dot) : name) + ContainerSuffix;
}

QString safeStoredFileName(const QString &stored)
{
    const qsizetype cut =
        std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    }
    return name;
}
