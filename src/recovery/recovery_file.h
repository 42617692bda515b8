#pragma once

#include "recovery/recovery_record.h"

#include <QString>

#include <optional>

struct AgeIdentity;
struct AgeRecipient;

// One recovery file: the record in an age file encrypted to the user's recovery key, so that
// nothing of the document is ever on the disk in the clear. Both may run on any thread.

// Writes through the checked atomic writer. Empty, or why it failed.
[[nodiscard]] QString writeRecoveryFile(const QString &path, const RecoveryRecord &record,
                                        const AgeRecipient &recipient);

struct RecoveryFileRead
{
    std::optional<RecoveryRecord> record;
    QString error; // English, when there is no record
};
[[nodiscard]] RecoveryFileRead readRecoveryFile(const QString &path, const AgeIdentity &identity);
