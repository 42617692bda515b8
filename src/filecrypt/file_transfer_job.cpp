#include "filecrypt/file_transfer_job.h"

#include <QThread>

#include <atomic>
#include <functional>

struct FileTransferJob::Shared
{
    TransferTask task;
    std::atomic<bool> stop{false};
};

// Lives on the owner's thread and outlives the job until the worker has ended, so the worker
// always has a valid object to hand its steps to; `job` is read and cleared only on the
// owner's thread.
class FileTransferJob::Relay : public QObject
{
public:
    FileTransferJob *job = nullptr;
};

namespace {

class HandOffProgress final : public TransferProgress
{
public:
    HandOffProgress(QObject *relay, std::atomic<bool> &stop,
                    std::function<void(std::uint32_t, std::uint32_t)> deliver)
        : m_relay(relay), m_stop(stop), m_deliver(std::move(deliver))
    {}

    void step(std::uint32_t read, std::uint32_t size) override
    {
        QMetaObject::invokeMethod(
            m_relay, [this, read, size] { m_deliver(read, size); }, Qt::BlockingQueuedConnection);
    }
    bool stopRequested() override { return m_stop.load(std::memory_order_relaxed); }

private:
    QObject *m_relay;
    std::atomic<bool> &m_stop;
    std::function<void(std::uint32_t, std::uint32_t)> m_deliver;
};

} // namespace

FileTransferJob::FileTransferJob(TransferTask task, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->task = std::move(task);
}

FileTransferJob::~FileTransferJob()
{
    m_shared->stop = true;
    if (m_relay)
        m_relay->job = nullptr;
    if (!m_running && m_worker) {
        // The outcome was the worker's last hand-off: all that is left of it is returning, so
        // this wait cannot block on the owner and ends at once. It spares the event loop the
        // clean-up, which a loop that is about to stop would never get to.
        m_worker->wait();
        delete m_worker;
        delete m_relay;
    }
}

void FileTransferJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    auto *relay = new Relay;
    relay->job = this;
    m_relay = relay;

    auto *worker = QThread::create([shared = m_shared, relay] {
        // The deliveries run on the owner's thread, where the job's destructor clears relay->job.
        HandOffProgress progress(relay, shared->stop, [relay](std::uint32_t read, std::uint32_t size) {
            if (relay->job)
                emit relay->job->progress(transferPercent(read, size), read, size);
        });
        bool ok = false;
        QString error;
        try {
            runTransfer(shared->task, &progress);
            ok = true;
        } catch (const TransferCancelled &) {
            error = QStringLiteral("the transfer was interrupted");
        } catch (const TransferError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            relay,
            [relay, ok, error] {
                if (relay->job)
                    relay->job->finish(ok, error);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, relay, &QObject::deleteLater);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    worker->start();
}

void FileTransferJob::cancel()
{
    m_shared->stop = true;
}

void FileTransferJob::finish(bool ok, const QString &error)
{
    m_running = false;
    if (ok)
        emit done();
    else
        emit failed(error);
}
