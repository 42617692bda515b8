/*
 * Keeps the recovery identity in the desktop secret store under one fixed service and key. fetch
 * reads the identity; when there is no entry yet, createIdentity generates one and writes it. Each
 * path ends in a single identityReady or unavailable, emitted from the job's finished handler.
 * Jobs delete themselves, and the key bytes are wiped once the signal has gone out.
 */
#include "recovery/recovery_keys.h"

#include "age/age_keys.h"
#include "crypto/secure_wipe.h"

#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("Quorvel");
const QString IdentityKey = QStringLiteral("recovery-identity");

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        secureWipe(bytes.data(), size_t(bytes.size()));
}

template <typename Job> Job *makeJob(QObject *parent)
{
    // The job is parented to the store, and autoDelete removes it after finished, so nothing keeps
    // a pointer to it.
    auto *job = new Job(Service, parent);
    job->setKey(IdentityKey);
    job->setAutoDelete(true);
    // With the fallback off, QtKeychain reports an error instead of storing the key in a plain
    // file when no secret store is there.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

KeychainRecoveryKeyStore::KeychainRecoveryKeyStore(QObject *parent) : RecoveryKeyStore(parent) {}

void KeychainRecoveryKeyStore::fetch()
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(this);
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *finished) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // Only a missing entry leads to a new key. Any other error is reported, so a key that
        // exists but cannot be read right now is never replaced.
        if (read->error() == QKeychain::EntryNotFound) {
            createIdentity();
            return;
        }
        if (read->error() != QKeychain::NoError) {
            emit unavailable(read->errorString());
            return;
        }
        QByteArray identity = read->binaryData();
        // A damaged entry is not replaced: files written to it could not be read again.
        if (!AgeIdentity::parse(identity.trimmed()))
            emit unavailable(QStringLiteral("the stored recovery key is damaged"));
        else
            emit identityReady(identity.trimmed());
        wipe(identity);
    });
    job->start();
}

void KeychainRecoveryKeyStore::createIdentity()
{
    const std::optional<AgeIdentity> identity = AgeIdentity::generate();
    if (!identity) {
        emit unavailable(QStringLiteral("no recovery key could be made"));
        return;
    }
    // The shared copy keeps the text alive until the write job's handler, which emits it and then
    // wipes it.
    auto text = std::make_shared<QByteArray>(identity->toString());
    auto *job = makeJob<QKeychain::WritePasswordJob>(this);
    job->setBinaryData(*text);
    connect(job, &QKeychain::Job::finished, this, [this, text](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError)
            emit unavailable(finished->errorString());
        else
            emit identityReady(*text);
        wipe(*text);
    });
    job->start();
}
