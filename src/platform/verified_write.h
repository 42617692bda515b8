#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// Writes a whole file so that it either holds exactly the given bytes or is left as it was:
// the bytes go to a temporary file beside the target, are flushed to the disk, read back and
// compared, and only then take the target's place in one rename (see FileReplacement for the
// links, the mode and the owner). Returns an empty string, or why the file could not be written,
// in the system's own words where the system refused.
namespace VerifiedWrite {

// keepPreviousAs: where the file being replaced is kept once the new one is in place (an
// earlier file of that name is replaced only then); empty for no backup.
[[nodiscard]] QString writeFile(const QString &path, QByteArrayView bytes,
                                const QString &keepPreviousAs = {});

// Where a write to path lands: the end of its link chain.
QString resolvedPath(const QString &path);

// Tests: a fault to inject. Given the temporary file's path and the bytes, it may damage the
// file or return an error text that the write then reports (as a full disk would).
using Fault = std::function<QString(const QString &temporaryPath, QByteArrayView bytes)>;
void setFaultForTesting(Fault fault);

// Tests: one step of the write failing as the system would fail it, with the errno it would
// give. A failing Write first writes writtenBytes of the data (a short write); ReadBack fails
// to read the temporary file back; Backup, Replace and Rotate are the steps that keep the
// previous file, put the new one in its place and give the previous one the backup's name.
enum class Step
{
    Create,
    Write,
    Sync,
    ReadBack,
    Backup,
    Replace,
    Rotate,
};
struct StepFault
{
    Step step = Step::Write;
    int error = 0;
    qint64 writtenBytes = 0;
};
void setStepFaultForTesting(std::optional<StepFault> fault);

} // namespace VerifiedWrite
