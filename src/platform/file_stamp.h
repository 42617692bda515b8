#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

// What a file held when the program last read or wrote it: its size, modification time and a
// SHA-256 of its bytes. An empty stamp knows nothing (a document without a file of its own).
class FileStamp
{
public:
    enum class Disk
    {
        Same,
        Changed,
        Gone,
    };

    // Where the file stands against the stamp, with the stamp of what is there now (empty when
    // it is gone). An equal size and time are taken as the same file without reading it.
    struct Check;

    FileStamp() = default;

    // The file just written with bytes, without reading it back.
    static FileStamp ofWritten(const QString &path, QByteArrayView bytes);
    // An open file whose bytes were read as bytes.
    static FileStamp ofRead(const QFile &file, QByteArrayView bytes);
    // An open file, read once more from its start through the same handle.
    static FileStamp ofOpenFile(QFile &file);
    // The file at path as it is now; empty when it cannot be read.
    static FileStamp ofPath(const QString &path);

    bool isEmpty() const { return m_sha256.isEmpty(); }
    Check check(const QString &path) const;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;

private:
    FileStamp(qint64 size, qint64 modifiedMs, QByteArray sha256)
        : m_size(size), m_modifiedMs(modifiedMs), m_sha256(std::move(sha256))
    {}

    qint64 m_size = -1;
    qint64 m_modifiedMs = 0;
    QByteArray m_sha256;
};

struct FileStamp::Check
{
    Disk disk = Disk::Same;
    FileStamp now;
};
