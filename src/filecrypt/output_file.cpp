#include "filecrypt/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool isStandardOutput(const QString &path)
{
    return path == QLatin1String("-");
}

std::optional<OutputFault> g_fault;

int injected(OutputFault::Step step)
{
    return g_fault && g_fault->step == step ? g_fault->error : 0;
}

// A device whose writes fail, as a full or broken disk fails them, once the fault's byte count
// has gone through. Writes may come from a writer thread.
template <typename Device> class FaultyDevice final : public Device
{
public:
    FaultyDevice(const QString &name, OutputFault fault) : Device(name), m_fault(fault) {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        // What fits goes to the disk; the call fails all the same, as write() does when the
        // disk fills during it.
        const qint64 allowed = std::max<qint64>(0, m_fault.writtenBytes - m_written.load());
        if (size > allowed) {
            if (allowed > 0 && Device::writeData(data, allowed) > 0)
                m_written += allowed;
            this->setErrorString(QString::fromLocal8Bit(std::strerror(m_fault.error)));
            return -1;
        }
        const qint64 done = Device::writeData(data, size);
        if (done > 0)
            m_written += done;
        return done;
    }

private:
    OutputFault m_fault;
    std::atomic<qint64> m_written = 0;
};

template <typename Device> std::unique_ptr<Device> makeDevice(const QString &name)
{
    if (g_fault && g_fault->step == OutputFault::Step::Write)
        return std::make_unique<FaultyDevice<Device>>(name, *g_fault);
    return std::make_unique<Device>(name);
}

} // namespace

OutputPlace inspectOutput(const OutputTarget &target)
{
    if (isStandardOutput(target.path))
        return OutputPlace::Stream;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(target.path);
    struct stat info
    {};
    const int rc = target.derived ? ::lstat(name.constData(), &info) : ::stat(name.constData(), &info);
    if (rc != 0) {
        // A link that leads nowhere is still something standing at a given name; writing
        // through it is the user's choice, so only a truly empty place counts as missing.
        return errno == ENOENT ? OutputPlace::Missing : OutputPlace::Unusable;
    }
    if (S_ISLNK(info.st_mode) || S_ISREG(info.st_mode))
        return OutputPlace::Existing;
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
        return OutputPlace::Stream;
    if (S_ISDIR(info.st_mode))
        return OutputPlace::Directory;
    return OutputPlace::Unusable;
#else
    const QFileInfo info(target.path);
    if (target.derived && info.isSymLink())
        return OutputPlace::Existing;
    if (!info.exists())
        return OutputPlace::Missing;
    if (info.isDir())
        return OutputPlace::Directory;
    return info.isFile() ? OutputPlace::Existing : OutputPlace::Unusable;
#endif
}

OutputFile::OutputFile(OutputTarget target) : m_target(std::move(target)) {}

void OutputFile::setFaultForTesting(std::optional<OutputFault> fault)
{
    g_fault = fault;
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::open(QIODevice::OpenMode extra)
{
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | extra;
    m_stream = inspectOutput(m_target) == OutputPlace::Stream;
    if (const int error = injected(OutputFault::Step::Open)) {
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    if (m_stream) {
        auto file = makeDevice<QFile>(m_target.path);
        const bool ok = isStandardOutput(m_target.path)
                            ? file->open(stdout, mode, QFileDevice::DontCloseHandle)
                            : file->open(mode);
        if (!ok) {
            m_error = file->errorString();
            return false;
        }
        m_device = std::move(file);
        return true;
    }
    if (!m_target.derived) {
        auto file = makeDevice<QSaveFile>(m_target.path);
        if (!file->open(mode)) {
            m_error = file->errorString();
            return false;
        }
        m_device = std::move(file);
        return true;
    }
    // A new file that cannot be a link (O_EXCL), under a name nobody can guess ahead.
    const QFileInfo final(m_target.path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = final.dir().filePath(
            QStringLiteral(".%1.%2.part")
                .arg(final.fileName())
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        auto file = makeDevice<QFile>(candidate);
        if (file->open(mode | QIODevice::NewOnly)) {
            m_temporaryPath = candidate;
            m_partial = std::make_unique<InterruptSignal::PartialFile>(candidate);
            m_device = std::move(file);
            return true;
        }
        if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
            continue;
        m_error = file->errorString();
        return false;
    }
    m_error = QStringLiteral("no free name for a temporary file");
    return false;
}

bool OutputFile::commit()
{
    Q_ASSERT(m_device && !m_done);
    m_done = true;
    const int commitFault = injected(OutputFault::Step::Commit);
    const int renameFault = injected(OutputFault::Step::Rename);
    if (auto *save = qobject_cast<QSaveFile *>(m_device.get())) {
        // QSaveFile syncs and renames in one call: a failure of either leaves the place as it was.
        if (commitFault || renameFault) {
            save->cancelWriting();
            (void)save->commit();
            m_error = QString::fromLocal8Bit(std::strerror(commitFault ? commitFault : renameFault));
            return false;
        }
        const bool ok = save->commit();
        if (!ok)
            m_error = save->errorString();
        return ok;
    }
    auto *file = static_cast<QFile *>(m_device.get());
    bool ok = file->flush();
#ifdef Q_OS_UNIX
    // What replaces the place must be on the disk before the rename makes it the file.
    if (ok && !m_stream && (commitFault || ::fsync(file->handle()) != 0)) {
        m_error = QString::fromLocal8Bit(std::strerror(commitFault ? commitFault : errno));
        file->close();
        discard();
        return false;
    }
#endif
    if (!ok)
        m_error = file->errorString();
    file->close();
    if (m_stream)
        return ok;
    if (!ok) {
        discard();
        return false;
    }
#ifdef Q_OS_WIN
    QFile::remove(m_target.path);
#endif
    // rename() replaces whatever stands at the name, a link included, without following it.
    if (renameFault || std::rename(QFile::encodeName(m_temporaryPath).constData(),
                                   QFile::encodeName(m_target.path).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(renameFault ? renameFault : errno));
        discard();
        return false;
    }
    m_temporaryPath.clear();
    m_partial.reset();
    return true;
}

void OutputFile::discard()
{
    m_done = true;
    if (!m_device)
        return;
    if (auto *save = qobject_cast<QSaveFile *>(m_device.get()))
        save->cancelWriting();
    m_device.reset(); // an uncommitted QSaveFile removes its temporary file
    if (!m_temporaryPath.isEmpty()) {
        QFile::remove(m_temporaryPath);
        m_temporaryPath.clear();
        m_partial.reset();
    }
}

QString OutputFile::errorString() const
{
    return m_error;
}
