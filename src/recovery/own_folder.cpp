/*
 * Works inside folders that must belong to the current user, refusing links and other users'
 * entries. On Unix an OwnFolder holds an open descriptor of its folder, and later steps (listing,
 * checking, making, opening and removing entries) work relative to it with the *at calls and
 * without following links. Elsewhere the same checks are made by path just before each step. Names
 * must be single plain entries; open, folder and makeFolder return nothing on refusal, giving the
 * reason in why where it is asked for.
 */
#include "recovery/own_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A name of an entry right inside the folder: nothing that could reach out of it.
bool plainName(const QString &name)
{
    // Rejects '.', '..' and any separator, so the name stays one entry of this folder; "a/b" and
    // ".." are both refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

#ifdef Q_OS_UNIX

constexpr mode_t OwnerOnly = S_IRWXU;

// Anything owned by another user is Other, whatever its type. Since callers stat without
// following, a link is Other too.
OwnFolder::Entry classify(const struct stat &status)
{
    if (status.st_uid != ::geteuid())
        return OwnFolder::Entry::Other;
    if (S_ISREG(status.st_mode))
        return OwnFolder::Entry::File;
    if (S_ISDIR(status.st_mode))
        return OwnFolder::Entry::Folder;
    return OwnFolder::Entry::Other;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the entry at path is not a folder of the user's own.
QString refusal(const QString &path, int openError)
{
    struct stat status
    {};
    // lstat examines the entry itself, so a link is reported as a link rather than as its target.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return systemError(errno);
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    // When no other reason is found, the errno from the failed open is reported.
    return systemError(openError);
}

// An opened folder, kept only if it is the user's own.
int ownFolderDescriptor(int descriptor, QString *why)
{
    if (descriptor < 0)
        return -1;
    struct stat status
    {};
    // The descriptor is closed on refusal, so the caller has nothing to release.
    if (::fstat(descriptor, &status) != 0 || classify(status) != OwnFolder::Entry::Folder) {
        if (why)
            *why = QStringLiteral("it belongs to another user");
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// O_NOFOLLOW makes a final link fail to open, O_DIRECTORY does the same for a non-folder, and
// O_CLOEXEC keeps the descriptor out of started programs.
constexpr int OpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

#endif

} // namespace

OwnFolder::OwnFolder(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}

// The moved-from object gets -1, so its destructor closes nothing.
OwnFolder::OwnFolder(OwnFolder &&other) noexcept
    : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1))
{}

OwnFolder &OwnFolder::operator=(OwnFolder &&other) noexcept
{
    // The other one closes what this one held.
    std::swap(m_path, other.m_path);
    std::swap(m_descriptor, other.m_descriptor);
    return *this;
}

#ifdef Q_OS_UNIX

OwnFolder::~OwnFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

std::optional<OwnFolder> OwnFolder::open(const QString &path, QString *why)
{
    // The path is opened without following a final link, and ownership is then checked on the
    // opened descriptor rather than on the path.
    const int descriptor = ::open(QFile::encodeName(path).constData(), OpenFlags);
    if (descriptor < 0) {
        if (why)
            *why = refusal(path, errno);
        return std::nullopt;
    }
    const int own = ownFolderDescriptor(descriptor, why);
    if (own < 0)
        return std::nullopt;
    return OwnFolder(path, own);
}

OwnFolder::Entry OwnFolder::entryAt(const QString &path)
{
    struct stat status
    {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? Entry::Missing : Entry::Other;
    return classify(status);
}

bool OwnFolder::makePrivate()
{
    return ::fchmod(m_descriptor, OwnerOnly) == 0;
}

QStringList OwnFolder::names() const
{
    QStringList names;
    // fdopendir takes over the descriptor it is given, and closedir closes it. A duplicate is
    // therefore used, so this folder's own descriptor stays open.
    const int copy = ::dup(m_descriptor);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    // The duplicate shares its read position with the kept descriptor, hence the rewind before
    // reading. '.' and '..' are dropped by plainName.
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (plainName(name))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

OwnFolder::Entry OwnFolder::entry(const QString &name) const
{
    if (!plainName(name))
        return Entry::Other;
    struct stat status
    {};
    // AT_SYMLINK_NOFOLLOW makes a link inside the folder come out as Other.
    if (::fstatat(m_descriptor, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Entry::Missing : Entry::Other;
    return classify(status);
}

std::optional<OwnFolder> OwnFolder::makeFolder(const QString &name, QString *why)
{
    // mkdirat fails when the name already exists, so an existing folder is never taken over as a
    // new one.
    if (!plainName(name) || ::mkdirat(m_descriptor, QFile::encodeName(name).constData(), OwnerOnly) != 0) {
        if (why)
            *why = plainName(name) ? systemError(errno) : QStringLiteral("not a folder name");
        return std::nullopt;
    }
    std::optional<OwnFolder> made = folder(name);
    // The creation mask may have narrowed the rights further, never widened them.
    if (!made || !made->makePrivate()) {
        if (why)
            *why = QStringLiteral("the new folder could not be opened");
        return std::nullopt;
    }
    return made;
}

std::optional<OwnFolder> OwnFolder::folder(const QString &name) const
{
    if (!plainName(name))
        return std::nullopt;
    // Opened relative to this folder's descriptor, so the child is the entry inside this very
    // folder, whatever has since happened to the path.
    const int descriptor = ::openat(m_descriptor, QFile::encodeName(name).constData(), OpenFlags);
    const int own = ownFolderDescriptor(descriptor, nullptr);
    if (own < 0)
        return std::nullopt;
    return OwnFolder(filePath(name), own);
}

bool OwnFolder::removeFile(const QString &name)
{
    // Only a regular file owned by the user is unlinked; a link, a folder or another user's entry
    // is left in place.
    return entry(name) == Entry::File &&
           ::unlinkat(m_descriptor, QFile::encodeName(name).constData(), 0) == 0;
}

bool OwnFolder::removeFolder(const QString &name)
{
    // AT_REMOVEDIR removes only an empty folder.
    return entry(name) == Entry::Folder &&
           ::unlinkat(m_descriptor, QFile::encodeName(name).constData(), AT_REMOVEDIR) == 0;
}

#else

// Without descriptors for folders the checks are made by path, just before each step.

OwnFolder::~OwnFolder() = default;

std::optional<OwnFolder> OwnFolder::open(const QString &path, QString *why)
{
    if (entryAt(path) != Entry::Folder) {
        if (why)
            *why = QStringLiteral("it is missing, a link or not a folder");
        return std::nullopt;
    }
    // -1 marks the absence of a descriptor, so the destructor has nothing to close.
    return OwnFolder(path, -1);
}

OwnFolder::Entry OwnFolder::entryAt(const QString &path)
{
    const QFileInfo info(path);
    // Links, junctions and shortcuts are checked first, so they count as Other even when their
    // target is a folder.
    if (info.isSymLink() || info.isJunction() || info.isShortcut())
        return Entry::Other;
    if (!info.exists())
        return Entry::Missing;
    if (info.isFile())
        return Entry::File;
    return info.isDir() ? Entry::Folder : Entry::Other;
}

bool OwnFolder::makePrivate()
{
    return QFile::setPermissions(m_path,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList OwnFolder::names() const
{
    // Hidden and system entries are listed too; only '.' and '..' are left out.
    return QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

OwnFolder::Entry OwnFolder::entry(const QString &name) const
{
    return plainName(name) ? entryAt(filePath(name)) : Entry::Other;
}

std::optional<OwnFolder> OwnFolder::makeFolder(const QString &name, QString *why)
{
    if (!plainName(name) || !QDir(m_path).mkdir(name)) {
        if (why)
            *why = QStringLiteral("the folder could not be made");
        return std::nullopt;
    }
    std::optional<OwnFolder> made = folder(name);
    if (made)
        made->makePrivate();
    return made;
}

std::optional<OwnFolder> OwnFolder::folder(const QString &name) const
{
    // Only the entry is checked here and nothing holds it open, so each later step checks again by
    // path.
    if (entry(name) != Entry::Folder)
        return std::nullopt;
    return OwnFolder(filePath(name), -1);
}

bool OwnFolder::removeFile(const QString &name)
{
    // entry checks the type and the link status just before the file is removed.
    return entry(name) == Entry::File && QFile::remove(filePath(name));
}

bool OwnFolder::removeFolder(const QString &name)
{
    return entry(name) == Entry::Folder && QDir(m_path).rmdir(name);
}

#endif
