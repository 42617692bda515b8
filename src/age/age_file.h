#pragma once

#include "age/age_keys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AgeInput;
class QIODevice;
struct AgeHeaderRead;

// age-encryption.org/v1 files (https://c2sp.org/age): the scrypt recipient (a passphrase, alone
// in its header) and X25519 recipients (one or more keys), binary or in the ASCII armour.
//
// For the editor:
//   probeAge(file).isAge                      tells an age file by its first bytes
//   saveAgeFile(path, payload, request)       writes one through a temporary and a rename
//   readAgeFile(path, keys)                   opens one with a passphrase or identities
// and for streams of any size, encryptAge / decryptAge between two devices.

inline constexpr int AgeDefaultMaxWorkFactor = 22; // the reading limit's default (setting)
inline constexpr int AgeDefaultWorkFactor = 18;    // what we write: 2^18, about a second

enum class AgeStatus
{
    Ok,
    NotAge,             // neither an age header nor the armour's begin line
    UnsupportedVersion, // an age version other than v1
    ArmorFailure,       // the armour is broken
    HeaderFailure,      // a malformed header or stanza, a bound exceeded, scrypt not alone
    WorkFactorTooHigh,  // scrypt's work factor is above the reading limit
    NoMatch,            // wrong passphrase, or no identity opens any stanza
    HmacFailure,        // a file key was found but the header MAC does not match
    PayloadFailure,     // a chunk fails to authenticate, the payload is cut short or ends wrong
    ReadError,
    WriteError,
    CryptoError, // the crypto library failed (out of memory, no randomness)
};

enum class AgeFormat
{
    Auto, // armoured when it begins (after whitespace) with "-----BEGIN"
    Binary,
    Armored,
};

struct AgeProbe
{
    bool isAge = false;
    bool armored = false;
};

// Looks at the first bytes without consuming them (peek); needs no key.
[[nodiscard]] AgeProbe probeAge(QIODevice &in);

struct AgeDecryptKeys
{
    std::optional<QByteArray> passphrase; // UTF-8, as every age tool keys it
    QList<AgeIdentity> identities;
    int maxWorkFactor = AgeDefaultMaxWorkFactor;
    // The most memory scrypt may take (see ageScryptMemoryBytes); 0: no bound but the work factor.
    qint64 maxScryptMemory = 0;
    AgeFormat format = AgeFormat::Auto;
};

// What scrypt takes for a work factor: 128 r N bytes, r = 8, N = 2^workFactor.
constexpr qint64 ageScryptMemoryBytes(int workFactor)
{
    return qint64(128) * 8 * (qint64(1) << workFactor);
}

struct AgeDecryptResult
{
    AgeStatus status = AgeStatus::NotAge;
    QString detail; // English, for messages
    bool armored = false;
    bool passphraseFile = false; // the header holds an scrypt stanza
    qint64 payloadBytes = 0;     // written to out (also before a payload failure)
};

// Decrypts in (from its current position) into out, chunk by chunk: out gets only
// authenticated plaintext, but on a payload failure it has the chunks before the damage, so a
// caller writing a file must discard it unless the status is Ok.
[[nodiscard]] AgeDecryptResult decryptAge(QIODevice &in, QIODevice &out, const AgeDecryptKeys &keys);
// For an out that cannot take back what it got (a pipe, a terminal): the whole payload is
// authenticated before its first byte is written, at the cost of reading the input twice. A
// sequential in cannot be read twice and is decrypted as decryptAge does.
[[nodiscard]] AgeDecryptResult decryptAgeAuthenticatedFirst(QIODevice &in, QIODevice &out,
                                                            const AgeDecryptKeys &keys);

struct AgeEncryptRequest
{
    std::optional<QByteArray> passphrase; // UTF-8; or else the recipients
    QList<AgeRecipient> recipients;
    bool armored = false;
    int workFactor = AgeDefaultWorkFactor;
};

struct AgeEncryptResult
{
    AgeStatus status = AgeStatus::Ok; // Ok, ReadError, WriteError or CryptoError
    QString detail;
    qint64 payloadBytes = 0;
};

// Encrypts in (to its end) into out. Throws std::invalid_argument for a request that is neither
// one passphrase nor at least one recipient, or a work factor outside 1..30.
[[nodiscard]] AgeEncryptResult encryptAge(QIODevice &in, QIODevice &out, const AgeEncryptRequest &request);

// Writes an age file through a temporary and a rename: a failure leaves any previous file
// untouched. Returns an empty string, or why the file could not be written.
[[nodiscard]] QString saveAgeFile(const QString &path, QByteArrayView payload,
                                  const AgeEncryptRequest &request);
[[nodiscard]] QString saveAgeFile(const QString &path, QIODevice &payload, const AgeEncryptRequest &request);

struct AgeFileRead
{
    AgeDecryptResult result;
    QByteArray payload; // only when result.status is Ok
};
[[nodiscard]] AgeFileRead readAgeFile(const QString &path, const AgeDecryptKeys &keys);
// The same from a device read from where it stands.
[[nodiscard]] AgeFileRead readAge(QIODevice &in, const AgeDecryptKeys &keys);

// A short English description of a status, for messages.
QString ageStatusText(AgeStatus status);

struct AgeHeaderSummary
{
    AgeStatus status = AgeStatus::NotAge; // Ok when the header parsed
    QString detail;
    bool armored = false;
    int scryptWorkFactor = 0; // when the header holds an scrypt stanza
    int x25519Stanzas = 0;
    QList<QByteArray> otherTypes; // stanza types we do not open
};
// Reads the header only; needs no key and checks no MAC.
[[nodiscard]] AgeHeaderSummary summarizeAge(QIODevice &in);

// One age input read front to back once: the header when constructed (no key needed), then the
// payload with the keys the header asks for. A pipe or a terminal serves as well as a file, so
// the keys can be chosen by the header without reading it twice.
class AgeReader
{
public:
    explicit AgeReader(QIODevice &in, AgeFormat format = AgeFormat::Auto);
    ~AgeReader();
    AgeReader(const AgeReader &) = delete;
    AgeReader &operator=(const AgeReader &) = delete;

    // Ok when the header parsed; its stanzas are then checked against no work-factor limit.
    const AgeHeaderSummary &summary() const { return m_summary; }
    // The payload into out, as decryptAge writes it. Once per reader.
    [[nodiscard]] AgeDecryptResult decrypt(QIODevice &out, const AgeDecryptKeys &keys);
    // As decryptAgeAuthenticatedFirst: out gets nothing before the whole payload authenticated
    // (a sequential input is decrypted as decrypt does).
    [[nodiscard]] AgeDecryptResult decryptAuthenticatedFirst(QIODevice &out, const AgeDecryptKeys &keys);

private:
    QIODevice &m_in;
    qint64 m_start = 0;
    std::unique_ptr<AgeInput> m_input;
    std::unique_ptr<AgeHeaderRead> m_header;
    AgeHeaderSummary m_summary;
};
