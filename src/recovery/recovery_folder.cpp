#include "recovery/recovery_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <algorithm>

namespace {

constexpr QFileDevice::Permissions OwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A folder for the user alone, made if missing; an existing one is narrowed to the user too.
bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, OwnerOnly);
}

QFileInfoList documentFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({QLatin1Char('*') + RecoveryFileSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
}

std::unique_ptr<QLockFile> lockFor(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a program that no longer runs leaves a stale lock; an old one of a running program
    // (days of editing) is not stale.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

RecoveryFolder::RecoveryFolder(QString root) : m_root(std::move(root)) {}

RecoveryFolder::~RecoveryFolder() = default;

QString RecoveryFolder::lockPathFor(const QString &sessionName) const
{
    return m_root + QLatin1Char('/') + sessionName + QStringLiteral(".lock");
}

QString RecoveryFolder::open()
{
    if (isOpen())
        return {};
    if (!makePrivateFolder(m_root))
        return QStringLiteral("Cannot create the folder ") + m_root;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto lock = lockFor(lockPathFor(name));
    if (!lock->tryLock(0))
        return QStringLiteral("Cannot lock the folder ") + m_root;
    if (!makePrivateFolder(m_root + QLatin1Char('/') + name)) {
        lock->unlock();
        return QStringLiteral("Cannot create the folder ") + m_root + QLatin1Char('/') + name;
    }
    m_sessionName = name;
    m_sessionLock = std::move(lock);
    return {};
}

QString RecoveryFolder::pathFor(int documentId) const
{
    return m_root + QLatin1Char('/') + m_sessionName + QLatin1Char('/') + QString::number(documentId) +
           RecoveryFileSuffix;
}

QStringList RecoveryFolder::claimLeftovers()
{
    QStringList files;
    QFileInfoList sessions = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo &session : sessions) {
        const QString name = session.fileName();
        if (name == m_sessionName)
            continue;
        if (std::any_of(m_claims.begin(), m_claims.end(),
                        [&](const Claim &claim) { return claim.folder == session.filePath(); }))
            continue;
        auto lock = lockFor(lockPathFor(name));
        if (!lock->tryLock(0))
            continue; // its program still runs
        for (const QFileInfo &file : documentFiles(session.filePath()))
            files.append(file.filePath());
        m_claims.push_back({session.filePath(), std::move(lock)});
    }
    return files;
}

bool RecoveryFolder::adopt(const QString &leftover, int documentId)
{
    const QString target = pathFor(documentId);
    QFile::remove(target);
    return QFile::rename(leftover, target);
}

void RecoveryFolder::removeFolderIfNoDocuments(const QString &folder)
{
    if (documentFiles(folder).isEmpty())
        QDir(folder).removeRecursively(); // what is left is a half-written temporary at most
}

void RecoveryFolder::releaseLeftovers()
{
    for (Claim &claim : m_claims) {
        removeFolderIfNoDocuments(claim.folder);
        claim.lock->unlock(); // removes the lock file
    }
    m_claims.clear();
}

void RecoveryFolder::removeSession()
{
    if (!isOpen())
        return;
    QDir(m_root + QLatin1Char('/') + m_sessionName).removeRecursively();
    m_sessionLock->unlock();
    m_sessionLock.reset();
    m_sessionName.clear();
}
