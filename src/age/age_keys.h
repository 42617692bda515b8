#pragma once

#include "age/age_crypto.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// X25519 keys as age spells them: a recipient "age1…" (the public key) and an identity
// "AGE-SECRET-KEY-1…" (the secret scalar), both Bech32.
struct AgeRecipient
{
    std::array<std::uint8_t, 32> publicKey{};
    QByteArray toString() const;
    static std::optional<AgeRecipient> parse(QByteArrayView text);
};

struct AgeIdentity
{
    AgeCrypto::Key secret; // wiped when it goes
    // Never written to a log: the result holds the secret.
    QByteArray toString() const;
    AgeRecipient recipient() const;
    static std::optional<AgeIdentity> parse(QByteArrayView text);
    // A fresh identity from the system's generator; nullopt when it fails.
    static std::optional<AgeIdentity> generate();
};

// Files of keys: one per line; blank lines and lines starting with "#" are ignored. A line that
// is not a key makes the whole file invalid: error gets "line N" and the result is empty.
QList<AgeIdentity> parseAgeIdentities(QByteArrayView text, QString *error);
QList<AgeRecipient> parseAgeRecipients(QByteArrayView text, QString *error);

// The identities of a key file (as age-keygen writes it), read unbuffered into one buffer that
// is wiped, so the only copy of the keys is the result. A file past 1 MiB is no key file.
// Empty on failure, with error set and readFailed telling a read failure from a file that holds
// no valid identity.
QList<AgeIdentity> readAgeIdentityFile(const QString &path, QString *error, bool *readFailed = nullptr);

// What age-keygen writes: the creation time, the public key as a comment, the identity.
QByteArray formatAgeIdentityFile(const AgeIdentity &identity);
