#include "platform/file_replacement.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::optional<FileReplacement::StepFault> g_fault;

// The errno a test makes this step fail with, or 0.
int injected(FileReplacement::Step step)
{
    return g_fault && g_fault->step == step ? g_fault->error : 0;
}

// The cause of the system call that just failed.
QString lastSystemError()
{
#ifdef Q_OS_WIN
    return qt_error_string(int(GetLastError()));
#else
    return systemErrorText(errno);
#endif
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

#ifdef Q_OS_WIN
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}
#endif

constexpr char16_t TemporaryPrefix[] = u".~";
constexpr char16_t TemporarySuffix[] = u".part";
constexpr int TemporaryDigits = 8;

// A name nobody else uses in the folder of target, short enough for any folder the target's
// own name fits in.

QString freshName(const QString &target, QStringView suffix)
{
    return QFileInfo(target).absolutePath() +
           QStringLiteral("/%1%2%3")
               .arg(QStringView(TemporaryPrefix))
               .arg(QRandomGenerator::system()->generate(), TemporaryDigits, 16, QLatin1Char('0'))
               .arg(suffix);
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Opens a new file at a fresh name that only this process can read while it is being written.
int createTemporary(const QString &target, QString &created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = freshName(target, TemporarySuffix);
#ifdef Q_OS_WIN
        int fd = -1;
        _wsopen_s(&fd, wide(QDir::toNativeSeparators(candidate)),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(native(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
#endif
        if (fd >= 0) {
            created = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Replaces to in one step; a reader sees the old file or the new one, never a part.
bool renameReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(native(from).constData(), native(to).constData()) == 0;
#endif
}

void removeFile(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// Makes the previous file reachable under kept as well. A second name (a hard link) keeps it
// at its own name until the new file replaces it; where the filesystem gives no hard links it is
// moved, and moved back if the replacement fails. moved tells which happened. linkFault: tests,
// the errno the link fails with.
bool keepPrevious(const QString &target, QString &kept, bool &moved, int linkFault)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        kept = freshName(target, u".bak");
        if (exists(kept))
            continue;
        moved = false;
#ifdef Q_OS_WIN
        if (!linkFault && CreateHardLinkW(wide(QDir::toNativeSeparators(kept)),
                                          wide(QDir::toNativeSeparators(target)), nullptr))
            return true;
        moved = true;
        return MoveFileExW(wide(QDir::toNativeSeparators(target)), wide(QDir::toNativeSeparators(kept)),
                           MOVEFILE_WRITE_THROUGH) != 0;
#else
        if (!linkFault && ::link(native(target).constData(), native(kept).constData()) == 0)
            return true;
        const int error = linkFault ? linkFault : errno;
        if (error == EEXIST)
            continue;
        if (error != EPERM && error != EOPNOTSUPP && error != ENOTSUP && error != EMLINK && error != ENOSYS) {
            errno = error;
            return false;
        }
        moved = true;
        return std::rename(native(target).constData(), native(kept).constData()) == 0;
#endif
    }
    errno = EEXIST;
    return false;
}

#ifdef Q_OS_UNIX
mode_t umaskNow()
{
#ifdef Q_OS_LINUX
    // Read where the system shows it: setting it to learn it would race other threads' files.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The rename must outlive a power cut too: the folder's entry goes to the disk.
void syncFolder(const QString &file)
{
    const int fd =
        ::open(native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SystemFile::flushKeepingCause()
{
    errno = 0;
    if (flush())
        return true;
    failed(errno);
    return false;
}

void SystemFile::failWritesAfter(qint64 bytes, int error)
{
    m_failAfter = bytes;
    m_failError = error;
}

qint64 SystemFile::writeData(const char *data, qint64 size)
{
    if (m_failAfter >= 0) {
        // What fits goes through; the call fails all the same, as write() does when the disk
        // fills during it.
        const qint64 allowed = std::max<qint64>(0, m_failAfter - m_written);
        if (size > allowed) {
            if (allowed > 0 && QFile::writeData(data, allowed) == allowed)
                m_written += allowed;
            return failed(m_failError);
        }
    }
    errno = 0;
    const qint64 done = QFile::writeData(data, size);
    if (done != size)
        return failed(errno);
    m_written += done;
    return done;
}

qint64 SystemFile::failed(int error)
{
    // Qt's own text stays where the system gave no cause.
    if (error != 0)
        setErrorString(systemErrorText(error));
    return -1;
}

void FileReplacement::setStepFaultForTesting(std::optional<StepFault> fault)
{
    g_fault = fault;
}

QString FileReplacement::resolvedPath(const QString &path)
{
    QFileInfo info(path);
    // The system's own bound on a chain (40 on Linux) is far below this.
    for (int depth = 0; depth < 64; ++depth) {
        if (!info.isSymbolicLink())
            return info.absoluteFilePath();
        info.setFile(info.symLinkTarget());
    }
    return QString();
}

bool FileReplacement::isTemporaryName(const QString &fileName)
{
    const QStringView prefix(TemporaryPrefix);
    const QStringView suffix(TemporarySuffix);
    if (fileName.size() != prefix.size() + TemporaryDigits + suffix.size() || !fileName.startsWith(prefix) ||
        !fileName.endsWith(suffix))
        return false;
    const QStringView digits = QStringView(fileName).mid(prefix.size(), TemporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

FileReplacement::FileReplacement(const QString &path, bool followLinks, const QString &backupPath)
    : m_path(path), m_followLinks(followLinks), m_backupPath(backupPath)
{}

FileReplacement::~FileReplacement()
{
    discard();
}

bool FileReplacement::fail(const QString &error)
{
    m_error = error;
    discard();
    return false;
}

bool FileReplacement::open(QIODevice::OpenMode extra)
{
    m_target = m_followLinks ? resolvedPath(m_path) : QFileInfo(m_path).absoluteFilePath();
    if (m_target.isEmpty())
        return fail(systemErrorText(ELOOP));
#ifdef Q_OS_UNIX
    // A name the folder cannot hold (too long, a missing folder) is refused before any work.
    struct stat info
    {};
    const bool found = ::lstat(native(m_target).constData(), &info) == 0;
    if (!found && errno != ENOENT)
        return fail(lastSystemError());
    const bool folder = found && S_ISDIR(info.st_mode);
#else
    const bool folder = QFileInfo(m_target).isDir();
#endif
    if (folder)
        return fail(QStringLiteral("%1 — это папка.").arg(m_target));
    if (const int error = injected(Step::Create))
        return fail(systemErrorText(error));
    const int fd = createTemporary(m_target, m_temporaryPath);
    if (fd < 0)
        return fail(systemErrorText(errno));
    m_file = std::make_unique<SystemFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly | extra, QFileDevice::AutoCloseHandle)) {
#ifdef Q_OS_WIN
        _close(fd);
#else
        ::close(fd);
#endif
        return fail(m_file->errorString());
    }
    if (g_fault && g_fault->step == Step::Write)
        m_file->failWritesAfter(g_fault->writtenBytes, g_fault->error);
    return true;
}

bool FileReplacement::sync()
{
    Q_ASSERT(m_file);
    if (!m_file->flushKeepingCause())
        return fail(m_file->errorString());
    if (const int error = injected(Step::Sync))
        return fail(systemErrorText(error));
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(HANDLE(_get_osfhandle(m_file->handle()))))
        return fail(lastSystemError());
#else
    if (::fsync(m_file->handle()) != 0)
        return fail(lastSystemError());
#endif
    m_synced = true;
    return true;
}

bool FileReplacement::commit()
{
    Q_ASSERT(m_file && !m_done);
    if (!m_synced && !sync())
        return false;
    if (!applyAttributes())
        return false;
    m_file->close();
    return putInPlace();
}

bool FileReplacement::applyAttributes()
{
#ifdef Q_OS_UNIX
    const int fd = m_file->handle();
    struct stat previous
    {};
    const bool replacing = ::lstat(native(m_target).constData(), &previous) == 0 && S_ISREG(previous.st_mode);
    if (!replacing)
        return ::fchmod(fd, 0666 & ~umaskNow()) == 0 || fail(lastSystemError());
    // Owner first: a change of owner clears the set-id bits the mode then restores. Whoever may
    // not give the file away keeps at least its group where a member of it.
    if ((previous.st_uid != ::geteuid() || previous.st_gid != ::getegid()) &&
        ::fchown(fd, previous.st_uid, previous.st_gid) != 0 &&
        ::fchown(fd, uid_t(-1), previous.st_gid) != 0) {
        // Neither is permitted: the new file stays the saver's, as any new file would be.
    }
    return ::fchmod(fd, previous.st_mode & 07777) == 0 || fail(lastSystemError());
#else
    // The read-only attribute is all a file here carries of its permissions.
    if (exists(m_target))
        QFile::setPermissions(m_temporaryPath, QFile::permissions(m_target));
    return true;
#endif
}

bool FileReplacement::putInPlace()
{
    const QString &backup = m_backupPath;
    const bool keep =
        !backup.isEmpty() && QFileInfo(backup).absoluteFilePath() != m_target && QFileInfo(m_target).isFile();
    QString kept;
    bool moved = false;
    if (keep) {
        if (!keepPrevious(m_target, kept, moved, injected(Step::Backup)))
            return fail(
                QStringLiteral("Не удается сохранить прежний файл %1: %2").arg(m_target, lastSystemError()));
    }

    const int replaceFault = injected(Step::Replace);
    if (replaceFault || !renameReplacing(m_temporaryPath, m_target)) {
        const QString cause = replaceFault ? systemErrorText(replaceFault) : lastSystemError();
        if (moved)
            renameReplacing(kept, m_target);
        else
            removeFile(kept);
        return fail(QStringLiteral("Не удается заменить файл %1: %2").arg(m_target, cause));
    }
    m_temporaryPath.clear();

    if (keep) {
        const int rotateFault = injected(Step::Rotate);
        if (rotateFault || !renameReplacing(kept, backup)) {
            const QString cause = rotateFault ? systemErrorText(rotateFault) : lastSystemError();
            // The previous file goes back to its name, the earlier backup was never touched.
            QString error = QStringLiteral("Не удается заменить резервную копию %1: %2").arg(backup, cause);
            if (!renameReplacing(kept, m_target))
                error += QStringLiteral("\nПрежний файл сохранен как %1.").arg(kept);
            return fail(error);
        }
    }
#ifdef Q_OS_UNIX
    syncFolder(m_target);
#endif
    m_done = true;
    return true;
}

void FileReplacement::discard()
{
    m_file.reset();
    removeFile(m_temporaryPath);
    m_temporaryPath.clear();
}
