#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// Writes a whole file so that it either holds exactly the given bytes or is left as it was:
// the bytes go to a temporary file beside the target, are flushed to the disk, read back and
// compared, and only then take the target's place in one rename. An existing target keeps its
// permissions. Returns an empty string, or why the file could not be written.
namespace VerifiedWrite {

[[nodiscard]] QString writeFile(const QString &path, QByteArrayView bytes);

// Tests: a fault to inject. Given the temporary file's path and the bytes, it may damage the
// file or return an error text that the write then reports (as a full disk would).
using Fault = std::function<QString(const QString &temporaryPath, QByteArrayView bytes)>;
void setFaultForTesting(Fault fault);

} // namespace VerifiedWrite
