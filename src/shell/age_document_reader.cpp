/*
 * Reads an age document with readAgeFile on a QThread of its own, so the constructor returns at
 * once. The reader and the worker share one Shared block through shared_ptr, and whichever lets go
 * last destroys it, wiping any payload left there and the passphrase copy. A global mutex lets
 * only one read run at a time. The caller waits on finished() and then calls take().
 */
#include "shell/age_document_reader.h"

#include "crypto/secure_wipe.h"

#include <QPromise>
#include <QThread>

#include <mutex>

namespace {

// One derivation at a time in the whole program (see the class).
std::mutex g_oneAtATime;

void wipe(AgeFileRead &read)
{
    secureWipe(read.payload.data(), size_t(read.payload.size()));
    read.payload.clear();
}

} // namespace

struct AgeDocumentReader::Shared
{
    QPromise<void> promise;
    AgeFileRead read; // written by the worker before the promise finishes
    AgeDecryptKeys keys;

    ~Shared()
    {
        wipe(read);
        if (keys.passphrase)
            secureWipe(keys.passphrase->data(), size_t(keys.passphrase->size()));
    }
};

AgeDocumentReader::AgeDocumentReader(const QString &path, const AgeDecryptKeys &keys)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->keys = keys;
    m_shared->promise.start();
    // The worker keeps its own reference, so the block, and its wipe, outlives a reader dropped
    // mid-read.
    std::shared_ptr<Shared> shared = m_shared;
    QThread *worker = QThread::create([shared, path] {
        {
            const std::lock_guard lock(g_oneAtATime);
            shared->read = readAgeFile(path, shared->keys);
        }
        shared->promise.finish();
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

AgeDocumentReader::~AgeDocumentReader() = default;

QFuture<void> AgeDocumentReader::finished() const
{
    return m_shared->promise.future();
}

AgeFileRead AgeDocumentReader::take()
{
    Q_ASSERT(m_shared->promise.future().isFinished());
    AgeFileRead read = std::move(m_shared->read);
    // Emptied so a second take returns an empty read and the destructor finds nothing of the
    // handed-out payload.
    m_shared->read = {};
    return read;
}
