/*
 * Decides what stands at an output path, then writes either straight into a stream or into a
 * FileReplacement whose temporary file takes the place only on commit. inspectOutput picks the
 * route inside open, which must succeed before device() or commit() is used. discard, also run by
 * the destructor, drops the stream or the replacement together with its PartialFile. A
 * process-wide test fault in g_fault fails Open here and is handed to FileReplacement for its
 * later steps. Each failure stores the system's text in m_error.
 */
#include "filecrypt/output_file.h"

#include "platform/file_replacement.h"

#include <QFileInfo>

#include <cerrno>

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
    // Zero means no fault for this step, so callers treat any nonzero result as the errno to
    // report.
    return g_fault && g_fault->step == step ? g_fault->error : 0;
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
        if (errno == ENAMETOOLONG)
            return OutputPlace::NameTooLong;
        return errno == ENOENT ? OutputPlace::Missing : OutputPlace::Unusable;
    }
    // A link can only show up here under lstat, that is for a derived name, and then any link
    // counts as Existing.
    if (S_ISLNK(info.st_mode) || S_ISREG(info.st_mode))
        return OutputPlace::Existing;
    // These places are written into directly, so open takes its stream route for them.
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
        return OutputPlace::Stream;
    if (S_ISDIR(info.st_mode))
        return OutputPlace::Directory;
    return OutputPlace::Unusable;
#else
    const QFileInfo info(target.path);
    // QFileInfo follows links, so a link is checked for itself only when the name is derived.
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
    // The steps of a replaced file are the replacement's own.
    std::optional<FileReplacement::StepFault> replacing;
    if (fault && fault->step != OutputFault::Step::Open) {
        using Step = FileReplacement::Step;
        // Write maps to Write, Commit to Sync, and every other step that is not Open to Replace.
        // An Open fault leaves replacing empty, since open fails it here before any replacement
        // exists.
        const Step step = fault->step == OutputFault::Step::Write    ? Step::Write
                          : fault->step == OutputFault::Step::Commit ? Step::Sync
                                                                     : Step::Replace;
        replacing = FileReplacement::StepFault{step, fault->error, fault->writtenBytes};
    }
    FileReplacement::setStepFaultForTesting(replacing);
}

OutputFile::~OutputFile()
{
    discard();
}

QFileDevice &OutputFile::device()
{
    Q_ASSERT(m_streamDevice || m_replacement);
    if (m_streamDevice)
        return *m_streamDevice;
    return m_replacement->device();
}

bool OutputFile::open(QIODevice::OpenMode extra)
{
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | extra;
    // Set before the fault check, so isStream reports the kind of place even when open fails.
    m_stream = inspectOutput(m_target) == OutputPlace::Stream;
    if (const int error = injected(OutputFault::Step::Open)) {
        m_error = systemErrorText(error);
        return false;
    }
    if (m_stream) {
        auto file = std::make_unique<SystemFile>(m_target.path);
        // A stream has no FileReplacement, so a Write fault is set on the SystemFile itself.
        if (g_fault && g_fault->step == OutputFault::Step::Write)
            file->failWritesAfter(g_fault->writtenBytes, g_fault->error);
        // "-" wraps the process's stdout and leaves it open afterwards; a device or pipe is opened
        // by its name.
        const bool ok = isStandardOutput(m_target.path)
                            ? file->open(stdout, mode, QFileDevice::DontCloseHandle)
                            : file->open(mode);
        if (!ok) {
            m_error = file->errorString();
            return false;
        }
        m_streamDevice = std::move(file);
        return true;
    }
    // A made-up name replaces whatever stands there, a link included, without following it.
    auto replacement = std::make_unique<FileReplacement>(m_target.path, !m_target.derived);
    if (!replacement->open(extra)) {
        m_error = replacement->errorString();
        return false;
    }
    // The temporary path is registered only once the replacement is open.
    m_partial = std::make_unique<InterruptSignal::PartialFile>(replacement->temporaryPath());
    m_replacement = std::move(replacement);
    return true;
}

bool OutputFile::commit()
{
    // Commit may run only once, after a successful open.
    Q_ASSERT((m_streamDevice || m_replacement) && !m_done);
    m_done = true;
    if (m_streamDevice) {
        const bool ok = m_streamDevice->flushKeepingCause();
        if (!ok)
            m_error = m_streamDevice->errorString();
        // The stream is closed even when the flush failed; its object stays until discard.
        m_streamDevice->close();
        return ok;
    }
    const bool ok = m_replacement->commit();
    if (!ok)
        m_error = m_replacement->errorString();
    m_replacement.reset();
    m_partial.reset();
    return ok;
}

void OutputFile::discard()
{
    // Calling this again, or before open, only resets pointers that are already empty.
    m_done = true;
    m_streamDevice.reset();
    m_replacement.reset(); // an uncommitted replacement removes its temporary file
    m_partial.reset();
}

QString OutputFile::errorString() const
{
    return m_error;
}
