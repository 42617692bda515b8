/*
 * Connects the command line to the age reader: it reads a header summary, maps age statuses to
 * exit codes and throws CliError on failure. Before decrypting it checks the scrypt work factor
 * against the AgeMaxWorkFactor setting and against half the physical memory, collects identities
 * from every --identity file and asks for a passphrase where one is needed. readSummary rewinds
 * seekable devices before and after reading the header, so the following readAge starts at the
 * header again. ageInfo reports the same summary as JSON.
 */
#include "cli/age_support.h"

#include "age/age_header.h"
#include "cli/cli_common.h"
#include "crypto/secure_wipe.h"
#include "platform/settings_store.h"
#include "platform/system_memory.h"

#include <QFile>
#include <QJsonArray>

namespace {

// The settings default and the age library's default must agree.
static_assert(SettingsStore::DefaultAgeMaxWorkFactor == AgeDefaultMaxWorkFactor);

// From the file's start, whatever read it before; the device is left at the start again. A
// stream is read where it stands: only peeked at before, it still begins with the header.
AgeHeaderSummary readSummary(QIODevice &in, const QString &path)
{
    if (!in.isSequential() && !in.seek(0))
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
    const AgeHeaderSummary summary = summarizeAge(in);
    if (summary.status != AgeStatus::Ok)
        failAge(summary.status, summary.detail, path);
    // summarizeAge consumed the header; seeking back lets readAge read it again, while a
    // sequential stream is left where it stands.
    if (!in.isSequential() && !in.seek(0))
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
    return summary;
}

} // namespace

// ReadError, WriteError, CryptoError and any status not listed here give ExitIoError.
int exitCodeFor(AgeStatus status)
{
    switch (status) {
    case AgeStatus::Ok:
        return ExitSuccess;
    case AgeStatus::NoMatch:
        return ExitWrongPassword;
    case AgeStatus::NotAge:
        return ExitNotContainer;
    case AgeStatus::UnsupportedVersion:
    case AgeStatus::WorkFactorTooHigh:
        return ExitOtherVersion;
    case AgeStatus::ArmorFailure:
    case AgeStatus::HeaderFailure:
    case AgeStatus::HmacFailure:
    case AgeStatus::PayloadFailure:
        return ExitDamaged;
    case AgeStatus::ReadError:
    case AgeStatus::WriteError:
    case AgeStatus::CryptoError:
        break;
    }
    return ExitIoError;
}

// Always throws; the message is "path: detail", falling back to the status's text when detail is
// empty.
void failAge(AgeStatus status, const QString &detail, const QString &path)
{
    throw CliError(exitCodeFor(status),
                   QStringLiteral("%1: %2").arg(path, detail.isEmpty() ? ageStatusText(status) : detail));
}

// The input's path is the first positional argument.
AgeDecryptKeys ageDecryptKeys(const CommandLine &cl, QIODevice &in)
{
    const QString path = cl.positional(0);
    return ageDecryptKeys(cl, readSummary(in, path), path);
}

AgeDecryptKeys ageDecryptKeys(const CommandLine &cl, const AgeHeaderSummary &summary, const QString &path)
{
    if (summary.status != AgeStatus::Ok)
        failAge(summary.status, summary.detail, path);
    AgeDecryptKeys keys;
    keys.maxWorkFactor = SettingsStore::readAgeMaxWorkFactor();
    // If physicalMemoryBytes() returns 0, the memory check below is skipped.
    keys.maxScryptMemory = physicalMemoryBytes() / 2;
    // A factor of 0 means no scrypt recipient, and neither limit applies.
    if (const int factor = summary.scryptWorkFactor; factor > 0) {
        if (factor > keys.maxWorkFactor)
            failAge(
                AgeStatus::WorkFactorTooHigh,
                QStringLiteral("the scrypt work factor %1 is above the limit %2 (setting AgeMaxWorkFactor)")
                    .arg(factor)
                    .arg(keys.maxWorkFactor),
                path);
        if (keys.maxScryptMemory > 0 && ageScryptMemoryBytes(factor) > keys.maxScryptMemory)
            failAge(AgeStatus::WorkFactorTooHigh,
                    QStringLiteral("the scrypt work factor %1 needs %2 MiB of memory, more than half of "
                                   "this computer's %3 MiB")
                        .arg(factor)
                        .arg(ageScryptMemoryBytes(factor) >> 20)
                        .arg(physicalMemoryBytes() >> 20),
                    path);
    }
    QString error;
    // A file that cannot be read ends with ExitIoError; a readable file with no identities ends
    // with ExitUsage and the reader's message.
    for (const QString &keyFile : cl.values(QStringLiteral("identity"))) {
        bool readFailed = false;
        const QList<AgeIdentity> identities = readAgeIdentityFile(keyFile, &error, &readFailed);
        if (readFailed)
            throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(keyFile, error));
        if (identities.isEmpty())
            throw CliError(ExitUsage, QStringLiteral("%1: %2").arg(keyFile, error));
        keys.identities.append(identities);
    }
    // The passphrase is asked for when no identity was given or when the file has a scrypt
    // recipient.
    if (keys.identities.isEmpty() || summary.scryptWorkFactor > 0)
        keys.passphrase = cl.agePassphrase(PasswordUse::Decrypt);
    return keys;
}

QByteArray readAgeDocument(const CommandLine &cl, QIODevice &in, const QString &path, AgeDecryptKeys &keys)
{
    keys = ageDecryptKeys(cl, readSummary(in, path), path);
    AgeFileRead read = readAge(in, keys);
    if (read.result.status != AgeStatus::Ok) {
        // On failure the passphrase is wiped before failAge throws; on success it stays in keys
        // for the caller.
        if (keys.passphrase)
            secureWipe(keys.passphrase->data(), size_t(keys.passphrase->size()));
        failAge(read.result.status, read.result.detail, path);
    }
    return std::move(read.payload);
}

// Lists "scrypt" once when there is a work factor, "X25519" once per X25519 stanza, then every
// other type by name; workFactor is null when there is no scrypt recipient.
QJsonObject ageInfo(QIODevice &in, const QString &path)
{
    const AgeHeaderSummary summary = readSummary(in, path);
    QJsonArray recipients;
    if (summary.scryptWorkFactor > 0)
        recipients.append(QStringLiteral("scrypt"));
    for (int i = 0; i < summary.x25519Stanzas; ++i)
        recipients.append(QStringLiteral("X25519"));
    for (const QByteArray &type : summary.otherTypes)
        recipients.append(QString::fromLatin1(type));
    QJsonObject info;
    info[QStringLiteral("kind")] = QStringLiteral("age");
    info[QStringLiteral("tag")] = QString::fromLatin1(AgeHeaderFormat::VersionLine);
    info[QStringLiteral("version")] = 1;
    info[QStringLiteral("armored")] = summary.armored;
    info[QStringLiteral("recipients")] = recipients;
    info[QStringLiteral("workFactor")] =
        summary.scryptWorkFactor > 0 ? QJsonValue(summary.scryptWorkFactor) : QJsonValue::Null;
    return info;
}
