#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// Encrypts one file into an age file, or decrypts one, on a worker thread of its own. The output
// takes its place only when complete (for decryption: when the whole payload authenticated); a
// cancelled or failed run leaves nothing. The owner never waits.
class AgeFileJob : public QObject
{
    Q_OBJECT

public:
    enum class Direction
    {
        Encrypt,
        Decrypt,
    };

    AgeFileJob(Direction direction, QString source, QString target, QByteArray passphrase,
               QObject *parent = nullptr);
    // A job dropped while running stops its worker after the current chunk.
    ~AgeFileJob() override;

    void start();
    void cancel();

signals:
    void done();
    // wrongPassphrase: the passphrase opens no stanza of the file's header.
    void failed(const QString &error, bool wrongPassphrase);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
