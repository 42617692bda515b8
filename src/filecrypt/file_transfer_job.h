#pragma once

#include "filecrypt/file_transfer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;

// Runs one body transfer on a worker thread of its own. Progress steps and the outcome arrive
// as signals on the thread the job lives on: each step is handed over synchronously (the worker
// waits until the owner's event loop has delivered it, so a slow owner slows the transfer, not
// the other way round), the outcome asynchronously. The owner never waits for the worker: the
// job may be destroyed while its transfer runs, which then stops after its current piece and
// discards its output.
class FileTransferJob : public QObject
{
    Q_OBJECT
public:
    explicit FileTransferJob(TransferTask task, QObject *parent = nullptr);
    ~FileTransferJob() override;

    // Starts the worker and returns at once. A job runs once.
    void start();
    // Asks a running transfer to stop after its current piece; it then fails.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The core reports a step only when the whole-number percentage moves, and always the last.
    void progress(int percent, quint32 read, quint32 size);
    void done();
    // The output has been discarded; nothing of it remains.
    void failed(const QString &error);

private:
    struct Shared;
    class Relay;

    void finish(bool ok, const QString &error);

    std::shared_ptr<Shared> m_shared;
    // Both delete themselves when the worker ends; a job that outlives that sees them gone.
    QPointer<QThread> m_worker;
    QPointer<Relay> m_relay;
    bool m_started = false;
    bool m_running = false;
};
