/*
 * Performs a verified write on top of FileReplacement and holds the test hooks for it. writeFile
 * opens the replacement's temporary file, writes and syncs the bytes, runs any injected fault,
 * reads the file back and compares it, and only then commits. Any failing step returns its error
 * text before the commit. setStepFaultForTesting splits one step fault between the local read-back
 * flag and FileReplacement's own steps.
 */
#include "platform/verified_write.h"

#include "platform/file_replacement.h"

#include <QFile>

namespace {

// These test hooks are shared by every write in the process and are set only through the two
// setters below.
VerifiedWrite::Fault g_fault;
bool g_readBackFails = false;
int g_readBackError = 0;

// Returns an empty string when the file at path holds exactly expected. Otherwise it returns the
// system's error text, or a fixed message when the bytes differ.
QString readBackError(const QString &path, QByteArrayView expected)
{
    if (g_readBackFails)
        return systemErrorText(g_readBackError);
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

using Step = VerifiedWrite::Step;

// The steps the replacement takes; reading back is this write's own.
FileReplacement::Step replacementStep(Step step)
{
    switch (step) {
    case Step::Create:
        return FileReplacement::Step::Create;
    case Step::Write:
        return FileReplacement::Step::Write;
    case Step::Sync:
        return FileReplacement::Step::Sync;
    case Step::Backup:
        return FileReplacement::Step::Backup;
    case Step::Replace:
        return FileReplacement::Step::Replace;
    case Step::Rotate:
    case Step::ReadBack:
        break;
    }
    // Rotate and ReadBack both end here. ReadBack never arrives, because the only caller keeps it
    // in the local flag instead.
    return FileReplacement::Step::Rotate;
}

} // namespace

namespace VerifiedWrite {

QString writeFile(const QString &path, QByteArrayView bytes, const QString &keepPreviousAs)
{
    FileReplacement file(path, true, keepPreviousAs);
    if (!file.open())
        return file.errorString();
    if (file.device().write(bytes.data(), bytes.size()) != bytes.size())
        return file.device().errorString();
    if (!file.sync())
        return file.errorString();
    // The fault runs after the sync and before the read-back, so any damage it does to the
    // temporary file is caught by the comparison.
    if (g_fault) {
        const QString injected = g_fault(file.temporaryPath(), bytes);
        if (!injected.isEmpty())
            return injected;
    }
    if (const QString error = readBackError(file.temporaryPath(), bytes); !error.isEmpty())
        return error;
    if (!file.commit())
        return file.errorString();
    return {};
}

QString resolvedPath(const QString &path)
{
    return FileReplacement::resolvedPath(path);
}

void setFaultForTesting(Fault fault)
{
    g_fault = std::move(fault);
}

void setStepFaultForTesting(std::optional<StepFault> fault)
{
    // A ReadBack fault stays here and any other step goes to FileReplacement. Passing no fault
    // clears both.
    g_readBackFails = fault && fault->step == Step::ReadBack;
    g_readBackError = fault ? fault->error : 0;
    std::optional<FileReplacement::StepFault> replacing;
    if (fault && fault->step != Step::ReadBack)
        replacing =
            FileReplacement::StepFault{replacementStep(fault->step), fault->error, fault->writtenBytes};
    FileReplacement::setStepFaultForTesting(replacing);
}

} // namespace VerifiedWrite
