#include "platform/file_stamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

qint64 modifiedMs(const QFileInfo &info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

QByteArray sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Null when the file could not be read to its end.
QByteArray sha256OfDevice(QFile &file)
{
    if (!file.seek(0))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result();
}

} // namespace

FileStamp FileStamp::ofWritten(const QString &path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), modifiedMs(info), sha256(bytes)};
}

FileStamp FileStamp::ofRead(const QFile &file, QByteArrayView bytes)
{
    // The handle's own time: a file put in the path's place meanwhile is not the one read.
    return {qint64(bytes.size()), file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
            sha256(bytes)};
}

FileStamp FileStamp::ofOpenFile(QFile &file)
{
    QByteArray hash = sha256OfDevice(file);
    if (hash.isEmpty())
        return {};
    return {file.size(), file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
            std::move(hash)};
}

FileStamp FileStamp::ofPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ofOpenFile(file);
}

FileStamp::Check FileStamp::check(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return {Disk::Gone, {}};
    if (info.size() == m_size && modifiedMs(info) == m_modifiedMs)
        return {Disk::Same, *this};
    FileStamp now = ofPath(path);
    if (now.isEmpty())
        return {Disk::Gone, {}};
    // Touched but holding the same bytes: still the file the document came from.
    return {now.m_sha256 == m_sha256 ? Disk::Same : Disk::Changed, now};
}
