/*
 * Manages the per-session subfolders under the recovery root. open creates and locks a new
 * UUID-named subfolder for this program. hasLeftovers and claimLeftovers look for other sessions
 * whose lock can be taken, meaning their program no longer runs, and m_claims keeps those locks
 * held until releaseLeftovers. Every listing and removal goes through OwnFolder and matches only
 * names the program itself gives. pathFor, adopt and removeSession build on m_sessionName, so they
 * need a successful open first.
 */
#include "recovery/recovery_folder.h"

#include "platform/file_replacement.h"

#include "recovery/own_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

std::unique_ptr<QLockFile> lockFor(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a program that no longer runs leaves a stale lock; an old one of a running program
    // (days of editing) is not stale.
    lock->setStaleLockTime(0);
    return lock;
}

// Names oldest first, by the time their entries last changed.
QStringList oldestFirst(const OwnFolder &folder, QStringList names)
{
    // stable_sort keeps names with equal times in their listing order. The comparison stats both
    // entries again on every call.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return QFileInfo(folder.filePath(a)).lastModified() < QFileInfo(folder.filePath(b)).lastModified();
    });
    return names;
}

} // namespace

RecoveryFolder::RecoveryFolder(QString root) : m_root(std::move(root)) {}

RecoveryFolder::~RecoveryFolder() = default;

bool RecoveryFolder::isSessionName(const QString &name)
{
    const QUuid uuid = QUuid::fromString(name);
    // fromString also accepts the braced form. Comparing with the brace-less text admits only the
    // exact form createUuid().toString(WithoutBraces) gives, so a braced or upper-case name is
    // refused.
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == name;
}

bool RecoveryFolder::isDocumentName(const QString &name)
{
    // Matches a positive decimal id of at most ten digits, with no leading zero, followed by
    // ".age". For example "42.age" passes, but "042.age" and "0.age" do not. This is the form
    // pathFor gives a positive documentId.
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}\\.age$"));
    return pattern.match(name).hasMatch();
}

bool RecoveryFolder::isTemporaryName(const QString &name)
{
    // What a write cut short by a crash leaves beside the copies.
    return FileReplacement::isTemporaryName(name);
}

QString RecoveryFolder::lockPathFor(const QString &sessionName) const
{
    return m_root + QLatin1Char('/') + sessionName + QStringLiteral(".lock");
}

QString RecoveryFolder::check() const
{
    // A missing root is acceptable here because open will create it.
    if (OwnFolder::entryAt(m_root) == OwnFolder::Entry::Missing)
        return {};
    QString why;
    if (!OwnFolder::open(m_root, &why))
        return QStringLiteral("The folder ") + m_root + QStringLiteral(" cannot be used: ") + why;
    return {};
}

QString RecoveryFolder::open()
{
    if (isOpen())
        return {};
    // mkpath runs only when nothing is there. An existing link, file or foreign folder goes on to
    // OwnFolder::open, which refuses it with a reason.
    if (OwnFolder::entryAt(m_root) == OwnFolder::Entry::Missing && !QDir().mkpath(m_root))
        return QStringLiteral("Cannot create the folder ") + m_root;
    QString why;
    std::optional<OwnFolder> root = OwnFolder::open(m_root, &why);
    if (!root)
        return QStringLiteral("The folder ") + m_root + QStringLiteral(" cannot be used: ") + why;
    if (!root->makePrivate())
        return QStringLiteral("Cannot make the folder ") + m_root + QStringLiteral(" private");
    // A new UUID each run gives every running program its own subfolder. The lock is taken before
    // the subfolder exists, so another copy never finds a running program's session folder
    // unlocked.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto lock = lockFor(lockPathFor(name));
    // A timeout of 0 means the lock is tried once without waiting.
    if (!lock->tryLock(0))
        return QStringLiteral("Cannot lock the folder ") + m_root;
    if (!root->makeFolder(name, &why)) {
        // Unlocking removes the lock file again. m_sessionLock stays null, so isOpen stays false.
        lock->unlock();
        return QStringLiteral("Cannot create the folder ") + root->filePath(name) + QStringLiteral(": ") +
               why;
    }
    // Both members are set only after the lock and the subfolder exist. isOpen looks at
    // m_sessionLock alone.
    m_sessionName = name;
    m_sessionLock = std::move(lock);
    return {};
}

QString RecoveryFolder::pathFor(int documentId) const
{
    // For example, root "/d/recovery", session S and id 7 give "/d/recovery/S/7.age".
    return m_root + QLatin1Char('/') + m_sessionName + QLatin1Char('/') + QString::number(documentId) +
           RecoveryFileSuffix;
}

bool RecoveryFolder::claimed(const QString &sessionName) const
{
    return std::any_of(m_claims.begin(), m_claims.end(),
                       [&](const Claim &claim) { return claim.session == sessionName; });
}

QStringList RecoveryFolder::sessionsOldestFirst(const OwnFolder &root)
{
    QStringList sessions;
    for (const QString &name : root.names())
        if (isSessionName(name) && root.entry(name) == OwnFolder::Entry::Folder)
            sessions.append(name);
    return oldestFirst(root, sessions);
}

QStringList RecoveryFolder::documentsIn(const OwnFolder &root, const QString &session)
{
    const std::optional<OwnFolder> folder = root.folder(session);
    if (!folder)
        return {};
    QStringList documents;
    for (const QString &name : folder->names())
        if (isDocumentName(name) && folder->entry(name) == OwnFolder::Entry::File)
            documents.append(name);
    return oldestFirst(*folder, documents);
}

bool RecoveryFolder::hasLeftovers() const
{
    const std::optional<OwnFolder> root = OwnFolder::open(m_root);
    if (!root)
        return false;
    for (const QString &session : sessionsOldestFirst(*root)) {
        // An empty session is skipped, so a crashed run that left only an empty folder does not
        // count as leftovers.
        if (session == m_sessionName || claimed(session) || documentsIn(*root, session).isEmpty())
            continue;
        // A lock that can be taken belongs to a program that no longer runs.
        auto lock = lockFor(lockPathFor(session));
        if (lock->tryLock(0)) {
            // The lock is only tested here and let go at once; claimLeftovers is what keeps it.
            lock->unlock();
            return true;
        }
    }
    return false;
}

QStringList RecoveryFolder::claimLeftovers()
{
    QStringList files;
    const std::optional<OwnFolder> root = OwnFolder::open(m_root);
    if (!root)
        return files;
    for (const QString &session : sessionsOldestFirst(*root)) {
        if (session == m_sessionName || claimed(session))
            continue;
        auto lock = lockFor(lockPathFor(session));
        if (!lock->tryLock(0))
            continue; // its program still runs
        // Unlike in hasLeftovers, a session without documents is claimed too, so releaseLeftovers
        // can remove its folder.
        for (const QString &document : documentsIn(*root, session))
            files.append(root->filePath(session) + QLatin1Char('/') + document);
        // The lock moves into m_claims and stays held until releaseLeftovers.
        m_claims.push_back({session, std::move(lock)});
    }
    return files;
}

bool RecoveryFolder::adopt(const QString &leftover, int documentId)
{
    const QString target = pathFor(documentId);
    // QFile::rename does not overwrite an existing file, so any earlier copy at the target is
    // removed first.
    QFile::remove(target);
    return QFile::rename(leftover, target);
}

void RecoveryFolder::removeSessionFiles(OwnFolder &root, const QString &session, bool documents)
{
    if (std::optional<OwnFolder> folder = root.folder(session)) {
        // Only temporary names, plus document names when documents is true, are removed. Anything
        // else keeps the subfolder in place.
        for (const QString &name : folder->names())
            if (isTemporaryName(name) || (documents && isDocumentName(name)))
                folder->removeFile(name);
    }
    root.removeFolder(session); // refused while anything else is in it
}

void RecoveryFolder::releaseLeftovers()
{
    std::optional<OwnFolder> root = OwnFolder::open(m_root);
    for (Claim &claim : m_claims) {
        // A claimed session whose documents were all adopted or deleted loses its folder. One
        // still holding documents stays for a later run. If the root cannot be opened, the locks
        // are still let go.
        if (root && documentsIn(*root, claim.session).isEmpty())
            removeSessionFiles(*root, claim.session, false);
        claim.lock->unlock(); // removes the lock file
    }
    m_claims.clear();
}

void RecoveryFolder::removeSession()
{
    if (!isOpen())
        return;
    if (std::optional<OwnFolder> root = OwnFolder::open(m_root))
        removeSessionFiles(*root, m_sessionName, true);
    // The lock goes only after the files are removed, so another copy never finds this session
    // unlocked while it still holds documents.
    m_sessionLock->unlock();
    m_sessionLock.reset();
    m_sessionName.clear();
}
