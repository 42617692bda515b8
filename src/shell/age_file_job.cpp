#include "shell/age_file_job.h"

#include "age/age_file.h"
#include "crypto/secure_wipe.h"
#include "filecrypt/output_file.h"
#include "platform/settings_store.h"
#include "platform/system_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <atomic>

struct AgeFileJob::Shared
{
    Direction direction = Direction::Encrypt;
    QString source;
    QString target;
    QByteArray passphrase;
    std::atomic_bool cancelled{false};
    QPointer<AgeFileJob> owner;

    ~Shared() { secureWipe(passphrase.data(), size_t(passphrase.size())); }
};

namespace {

// The source as the encryption reads it: a cancel makes the next read fail, which ends the
// encryption with nothing written.
class StoppableReader : public QIODevice
{
public:
    // The age header is read by lines, which wants the device's own buffer; the payload of an
    // encryption is read in chunks, which does not.
    StoppableReader(QFile &file, const std::atomic_bool &stop, bool buffered) : m_file(file), m_stop(stop)
    {
        open(buffered ? QIODevice::ReadOnly : QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Read front to back like the file itself, whose size tells where the end is.
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (m_stop.load())
            return -1;
        return m_file.read(data, size);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
    const std::atomic_bool &m_stop;
};

} // namespace

AgeFileJob::AgeFileJob(Direction direction, QString source, QString target, QByteArray passphrase,
                       QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->direction = direction;
    m_shared->source = std::move(source);
    m_shared->target = std::move(target);
    m_shared->passphrase = std::move(passphrase);
    m_shared->owner = this;
}

AgeFileJob::~AgeFileJob()
{
    cancel();
}

void AgeFileJob::cancel()
{
    m_shared->cancelled = true;
}

void AgeFileJob::start()
{
    std::shared_ptr<Shared> shared = m_shared;
    // Read here: the settings are not for the worker to open.
    const int maxWorkFactor = SettingsStore::readAgeMaxWorkFactor();
    const qint64 maxScryptMemory = physicalMemoryBytes() / 2;
    QThread *worker = QThread::create([shared, maxWorkFactor, maxScryptMemory] {
        QString error;
        bool wrongPassphrase = false;
        QFile source(shared->source);
        OutputFile output{OutputTarget(shared->target)};
        if (!source.open(QIODevice::ReadOnly)) {
            error = source.errorString();
        } else if (!output.open()) {
            error = output.errorString();
        } else {
            StoppableReader reader(source, shared->cancelled, shared->direction == Direction::Decrypt);
            AgeStatus status = AgeStatus::Ok;
            QString detail;
            if (shared->direction == Direction::Encrypt) {
                AgeEncryptRequest request;
                request.passphrase = shared->passphrase;
                const AgeEncryptResult result = encryptAge(reader, output.device(), request);
                secureWipe(request.passphrase->data(), size_t(request.passphrase->size()));
                status = result.status;
                detail = result.detail;
            } else {
                AgeDecryptKeys keys;
                keys.passphrase = shared->passphrase;
                keys.maxWorkFactor = maxWorkFactor;
                keys.maxScryptMemory = maxScryptMemory;
                const AgeDecryptResult result = decryptAge(reader, output.device(), keys);
                secureWipe(keys.passphrase->data(), size_t(keys.passphrase->size()));
                status = result.status;
                detail = result.detail;
            }
            wrongPassphrase = status == AgeStatus::NoMatch;
            if (shared->cancelled)
                error = QStringLiteral("cancelled");
            else if (status != AgeStatus::Ok)
                error = detail.isEmpty() ? ageStatusText(status) : detail;
            else if (!output.commit())
                error = output.errorString();
        }
        if (!error.isEmpty())
            output.discard();
        // The report goes to the main thread, to the job if it is still there.
        QMetaObject::invokeMethod(qApp, [shared, error, wrongPassphrase] {
            if (!shared->owner)
                return;
            if (error.isEmpty())
                emit shared->owner->done();
            else
                emit shared->owner->failed(error, wrongPassphrase);
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
