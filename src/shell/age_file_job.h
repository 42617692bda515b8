#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// Encrypts one file into an age file on a worker thread of its own. The output replaces its
// place only when complete; a cancelled or failed run leaves nothing. The owner never waits.
class AgeFileJob : public QObject
{
    Q_OBJECT

public:
    AgeFileJob(QString source, QString target, QByteArray passphrase, QObject *parent = nullptr);
    // A job dropped while running stops its worker after the current chunk.
    ~AgeFileJob() override;

    void start();
    void cancel();

signals:
    void done();
    void failed(const QString &error);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
