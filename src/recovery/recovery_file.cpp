/*
 * Turns a recovery record into an age file encrypted to one recipient, and such a file back into a
 * record. The record's bytes pass through in-memory buffers into the age encoder, and the plain
 * copy is wiped as soon as encryption ends. Reading decrypts with one identity, then decodes the
 * payload.
 */
#include "recovery/recovery_file.h"

#include "age/age_file.h"
#include "age/age_keys.h"
#include "crypto/secure_wipe.h"
#include "platform/verified_write.h"

#include <QBuffer>

namespace {

void wipe(QByteArray &bytes)
{
    // An empty array is skipped, so secureWipe is never handed a zero-length range.
    if (!bytes.isEmpty())
        secureWipe(bytes.data(), size_t(bytes.size()));
}

} // namespace

QString writeRecoveryFile(const QString &path, const RecoveryRecord &record, const AgeRecipient &recipient)
{
    QByteArray plain = encodeRecoveryRecord(record);
    QByteArray encrypted;
    AgeEncryptRequest request;
    request.recipients = {recipient};
    {
        QBuffer in(&plain);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&encrypted);
        out.open(QIODevice::WriteOnly);
        const AgeEncryptResult result = encryptAge(in, out, request);
        // The wipe comes before the status check, so a failed encryption also leaves no plain copy
        // behind.
        wipe(plain);
        if (result.status != AgeStatus::Ok)
            return ageStatusText(result.status);
    }
    return VerifiedWrite::writeFile(path, encrypted);
}

RecoveryFileRead readRecoveryFile(const QString &path, const AgeIdentity &identity)
{
    AgeDecryptKeys keys;
    keys.identities.append(identity);
    AgeFileRead read = readAgeFile(path, keys);
    RecoveryFileRead result;
    if (read.result.status != AgeStatus::Ok) {
        result.error = ageStatusText(read.result.status);
        return result;
    }
    result.record = decodeRecoveryRecord(read.payload);
    // Decoding reads the payload in place, so the payload can only be wiped after
    // decodeRecoveryRecord has returned.
    wipe(read.payload);
    if (!result.record)
        result.error = QStringLiteral("not a recovery record");
    return result;
}
