#include "platform/verified_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace {

VerifiedWrite::Fault g_fault;
std::optional<VerifiedWrite::StepFault> g_stepFault;

// The errno a test makes this step fail with, or 0.
int injected(VerifiedWrite::Step step)
{
    return g_stepFault && g_stepFault->step == step ? g_stepFault->error : 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Replaces the target in one step; a reader sees the old file or the new one, never a part.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString readBackError(const QString &path, QByteArrayView expected)
{
    if (const int error = injected(VerifiedWrite::Step::ReadBack))
        return systemError(error);
    QFile check(path);
    if (!check.open(QIODevice::ReadOnly))
        return check.errorString();
    const QByteArray written = check.readAll();
    if (check.error() != QFileDevice::NoError)
        return check.errorString();
    if (QByteArrayView(written) != expected)
        return QStringLiteral("Файл на диске отличается от записанных данных.");
    return {};
}

} // namespace

namespace VerifiedWrite {

QString writeFile(const QString &chosenPath, QByteArrayView bytes)
{
    // A document reached through a link is saved where the link points, as an editor should;
    // the link stays a link.
    const QFileInfo chosen(chosenPath);
    const QString path = chosen.isSymLink() ? chosen.symLinkTarget() : chosenPath;
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("%1 — это папка.").arg(path);

    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (const int error = injected(Step::Create))
        return systemError(error);
    if (!temporary.open())
        return temporary.errorString();
    if (const int error = injected(Step::Write)) {
        const qint64 part = std::clamp<qint64>(g_stepFault->writtenBytes, 0, bytes.size());
        temporary.write(bytes.data(), part);
        return systemError(error);
    }
    if (temporary.write(bytes.data(), bytes.size()) != bytes.size())
        return temporary.errorString();
    if (const int error = injected(Step::Sync))
        return systemError(error);
    if (!syncToDisk(temporary))
        return temporary.errorString();
    temporary.close();

    if (g_fault) {
        const QString injected = g_fault(temporary.fileName(), bytes);
        if (!injected.isEmpty())
            return injected;
    }
    if (const QString error = readBackError(temporary.fileName(), bytes); !error.isEmpty())
        return error;

    // A new file gets the usual permissions of a user's document; an old one keeps its own.
    const QFileDevice::Permissions permissions = target.exists()
                                                     ? QFile::permissions(path)
                                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
    temporary.setPermissions(permissions);
    if (const int error = injected(Step::Replace))
        return QStringLiteral("Не удается заменить файл %1: %2").arg(path, systemError(error));
    if (!replaceFile(temporary.fileName(), path))
        return QStringLiteral("Не удается заменить файл %1: %2").arg(path, qt_error_string());
    temporary.setAutoRemove(false);
    return {};
}

void setFaultForTesting(Fault fault)
{
    g_fault = std::move(fault);
}

void setStepFaultForTesting(std::optional<StepFault> fault)
{
    g_stepFault = fault;
}

} // namespace VerifiedWrite
