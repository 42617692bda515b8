/*
 * Reads and writes age v1 files over Qt devices, in binary form or in the ASCII armour. AgeReader
 * parses the header when it is built. Decryption then runs in a fixed order: checkStanzas vets
 * every known stanza, findFileKey unwraps the 16-byte file key by scrypt or X25519, headerMac
 * verifies the header, and decryptPayload derives the payload key from the file key and the
 * payload nonce before streaming chunks through AgeStream. encryptAge follows the same derivations
 * the other way round. The path-based helpers add a QSaveFile commit, or a QBuffer whose partial
 * plaintext is wiped when decryption fails.
 */
#include "age/age_file.h"

#include "age/age_armor.h"
#include "age/age_base64.h"
#include "age/age_crypto.h"
#include "age/age_header.h"
#include "age/age_stream.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <stdexcept>

namespace {

using AgeCrypto::FileKey;
using AgeCrypto::Key;

constexpr char ScryptLabel[] = "age-encryption.org/v1/scrypt";
constexpr char X25519Label[] = "age-encryption.org/v1/X25519";
// Each wrap key comes from a fresh random salt or a fresh ephemeral share, so this fixed nonce
// never seals twice under one key.
constexpr std::uint8_t ZeroNonce[12] = {};
constexpr int SaltBytes = 16;
// A wrapped file key is 16 bytes of ciphertext followed by a 16-byte tag, 32 bytes in all, both
// when written and when checked.
constexpr int WrappedKeyBytes = int(AgeCrypto::FileKeyBytes + AgeCrypto::TagBytes);

QByteArrayView bytesView(const void *data, std::size_t size)
{
    return QByteArrayView(static_cast<const char *>(data), qsizetype(size));
}

// An error carried out of the helpers below; std::nullopt in its place means success.
struct Failure
{
    AgeStatus status;
    QString detail;
};

// Takes the result by value and returns the changed copy, so armored, passphraseFile and
// payloadBytes set earlier survive into the failure.
AgeDecryptResult failed(AgeDecryptResult result, AgeStatus status, const QString &detail)
{
    result.status = status;
    result.detail = detail;
    return result;
}

AgeStatus inputStatus(const AgeInput &in)
{
    // Only an armour decoding error is reported as ArmorFailure; any other input error counts as a
    // plain read error.
    return in.error() == AgeInput::Error::Armor ? AgeStatus::ArmorFailure : AgeStatus::ReadError;
}

// A work factor as age writes it: decimal, no sign, no leading zero.
std::optional<int> parseWorkFactor(const QByteArray &text)
{
    // At most two digits keeps the value within 1..99, and a leading '0' rejects "0" as well as
    // "05". For example, "18" gives 18.
    if (text.isEmpty() || text.size() > 2 || text.front() == '0')
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isType(const AgeStanza &stanza, const char *type)
{
    // Expects the stanza to have at least one argument, its type; a type is matched whole, so
    // "scrypt2" is not "scrypt".
    return stanza.args.front() == type;
}

// Checks the stanzas we know, all of them, before any key is derived.
std::optional<Failure> checkStanzas(const QList<AgeStanza> &stanzas, int maxWorkFactor, qint64 maxMemory = 0)
{
    // Runs on every stanza before any costly key work, so that findFileKey and the AgeReader
    // summary can later dereference the decoded salt, share and work factor without checking
    // again.
    bool scrypt = false;
    for (const AgeStanza &stanza : stanzas) {
        if (isType(stanza, "scrypt")) {
            scrypt = true;
            const std::optional<QByteArray> salt =
                stanza.args.size() == 3 ? AgeBase64::decodeUnpadded(stanza.args[1]) : std::nullopt;
            if (!salt || salt->size() != SaltBytes || stanza.body.size() != WrappedKeyBytes)
                return Failure{AgeStatus::HeaderFailure, QStringLiteral("the scrypt stanza is malformed")};
            const std::optional<int> workFactor = parseWorkFactor(stanza.args[2]);
            if (!workFactor)
                return Failure{AgeStatus::HeaderFailure,
                               QStringLiteral("the scrypt work factor is malformed")};
            // The limit is tested before the memory bound, so a factor above both is reported as
            // too high rather than too large.
            if (*workFactor > maxWorkFactor)
                return Failure{AgeStatus::WorkFactorTooHigh,
                               QStringLiteral("the scrypt work factor %1 is above the limit %2")
                                   .arg(*workFactor)
                                   .arg(maxWorkFactor)};
            // Told before scrypt allocates: a machine driven into swap for minutes is no answer.
            if (maxMemory > 0 && ageScryptMemoryBytes(*workFactor) > maxMemory)
                return Failure{AgeStatus::WorkFactorTooHigh,
                               QStringLiteral("the scrypt work factor %1 needs %2 MiB of memory, more "
                                              "than the %3 MiB allowed (half the physical memory)")
                                   .arg(*workFactor)
                                   .arg(ageScryptMemoryBytes(*workFactor) >> 20)
                                   .arg(maxMemory >> 20)};
        } else if (isType(stanza, "X25519")) {
            const std::optional<QByteArray> share =
                stanza.args.size() == 2 ? AgeBase64::decodeUnpadded(stanza.args[1]) : std::nullopt;
            // A share must decode to exactly 32 bytes, an X25519 public value; stanzas of other
            // types pass unchecked and are skipped.
            if (!share || share->size() != 32 || stanza.body.size() != WrappedKeyBytes)
                return Failure{AgeStatus::HeaderFailure, QStringLiteral("an X25519 stanza is malformed")};
        }
    }
    // A passphrase file must not be openable by anyone else as well.
    if (scrypt && stanzas.size() != 1)
        return Failure{AgeStatus::HeaderFailure,
                       QStringLiteral("an scrypt stanza is not alone in the header")};
    return std::nullopt;
}

bool unwrap(const Key &wrapKey, const QByteArray &body, FileKey &fileKey)
{
    AgeCrypto::ChaChaPoly aead;
    // Only FileKeyBytes is given as the size: open reads the tag that follows the 16 bytes of
    // ciphertext within the 32-byte body.
    return aead.open(wrapKey.data(), ZeroNonce, reinterpret_cast<const std::uint8_t *>(body.constData()),
                     AgeCrypto::FileKeyBytes, fileKey.data());
}

bool x25519WrapKey(const Key &shared, const std::uint8_t share[32], const std::uint8_t recipient[32],
                   Key &wrapKey)
{
    // The HKDF salt is the ephemeral share followed by the recipient's public key, 64 bytes. It
    // binds the wrap key to both ends, and encryption builds it in the same order.
    QByteArray salt = bytesView(share, 32).toByteArray() + bytesView(recipient, 32).toByteArray();
    return AgeCrypto::hkdfSha256(bytesView(shared.data(), 32), salt, X25519Label, wrapKey.data(),
                                 wrapKey.size());
}

// The file key from the first stanza one of the keys opens.
std::optional<Failure> findFileKey(const QList<AgeStanza> &stanzas, const AgeDecryptKeys &keys,
                                   FileKey &fileKey, bool &passphraseFile)
{
    // Stanzas are tried in header order and the first one that unwraps wins. passphraseFile is set
    // on seeing scrypt even when no passphrase was given, so the caller learns to ask for one.
    for (const AgeStanza &stanza : stanzas) {
        if (isType(stanza, "scrypt")) {
            passphraseFile = true;
            if (!keys.passphrase)
                continue;
            // The scrypt salt is the label followed by the 16 decoded bytes. The dereferences rely
            // on checkStanzas having accepted this stanza.
            const QByteArray salt = ScryptLabel + *AgeBase64::decodeUnpadded(stanza.args[1]);
            Key wrapKey;
            if (!AgeCrypto::scrypt(*keys.passphrase, salt, *parseWorkFactor(stanza.args[2]), wrapKey))
                return Failure{AgeStatus::CryptoError, QStringLiteral("scrypt failed (out of memory?)")};
            // A wrong passphrase is not an error here: the tag simply fails and the loop goes on,
            // ending in NoMatch.
            if (unwrap(wrapKey, stanza.body, fileKey))
                return std::nullopt;
        } else if (isType(stanza, "X25519")) {
            const QByteArray share = *AgeBase64::decodeUnpadded(stanza.args[1]);
            const auto *shareBytes = reinterpret_cast<const std::uint8_t *>(share.constData());
            // Every identity is tried against every X25519 stanza, so the cost grows as identities
            // times stanzas.
            for (const AgeIdentity &identity : keys.identities) {
                Key shared;
                Key wrapKey;
                // A share giving an all-zero secret ends the whole search at once, even if a later
                // stanza could open.
                if (!AgeCrypto::x25519Shared(identity.secret, shareBytes, shared))
                    return Failure{AgeStatus::HeaderFailure,
                                   QStringLiteral("an X25519 share is a low-order point")};
                const AgeRecipient recipient = identity.recipient();
                if (!x25519WrapKey(shared, shareBytes, recipient.publicKey.data(), wrapKey))
                    return Failure{AgeStatus::CryptoError, QStringLiteral("HKDF failed")};
                if (unwrap(wrapKey, stanza.body, fileKey))
                    return std::nullopt;
            }
        }
    }
    // "wrong passphrase" is said only when a passphrase was given and the file had an scrypt
    // stanza; otherwise the identities are blamed.
    return Failure{AgeStatus::NoMatch, keys.passphrase && passphraseFile
                                           ? QStringLiteral("wrong passphrase")
                                           : QStringLiteral("no identity matches a recipient of the file")};
}

bool headerMac(const FileKey &fileKey, const QByteArray &macInput, std::uint8_t mac[32])
{
    Key macKey;
    // The MAC key is HKDF of the file key with an empty salt and the info "header". The HMAC then
    // covers the header bytes that precede the MAC.
    return AgeCrypto::hkdfSha256(bytesView(fileKey.data(), fileKey.size()), {}, "header", macKey.data(),
                                 macKey.size()) &&
           AgeCrypto::hmacSha256(bytesView(macKey.data(), macKey.size()), macInput, mac);
}

bool sameBytes(const std::uint8_t *a, const char *b, std::size_t size)
{
    // Folds every byte difference into one value with no early exit, so the loop runs the full
    // length wherever the first mismatch is.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < size; ++i)
        diff |= a[i] ^ std::uint8_t(b[i]);
    return diff == 0;
}

bool resolveArmor(QIODevice &in, AgeFormat format, bool &armored)
{
    // An explicit format is taken as given and never probed; only Auto can report "not age" here.
    if (format != AgeFormat::Auto) {
        armored = format == AgeFormat::Armored;
        return true;
    }
    const AgeProbe probe = probeAge(in);
    armored = probe.armored;
    return probe.isAge;
}

} // namespace

AgeProbe probeAge(QIODevice &in)
{
    // peek leaves the bytes in the device, so the header reader that follows starts from the same
    // position.
    const QByteArray start = in.peek(4096);
    AgeProbe probe;
    const QByteArrayView prefix(AgeHeaderFormat::VersionPrefix);
    // Input shorter than the version prefix counts as age when it is a prefix of it, so a
    // truncated file is reported by the header parser rather than as not age. Empty input is never
    // age.
    if (!start.isEmpty() && (start.startsWith(prefix) || prefix.startsWith(start))) {
        probe.isAge = true;
        return probe;
    }
    qsizetype i = 0;
    // Only the armoured form may begin with whitespace; the binary test above uses the bytes as
    // they stand.
    while (i < start.size() && AgeArmor::isSpace(start[i]))
        ++i;
    const QByteArrayView rest = QByteArrayView(start).sliced(i);
    const QByteArrayView begin("-----BEGIN");
    // The same partial-match rule as above: "-----BE" alone is taken as armour.
    if (!rest.isEmpty() && (rest.startsWith(begin) || begin.startsWith(rest)))
        probe.isAge = probe.armored = true;
    return probe;
}

namespace {

// Finds the file key in a parsed header and checks the header's MAC.
std::optional<Failure> openHeader(const AgeHeader &header, const AgeDecryptKeys &keys,
                                  AgeDecryptResult &result, FileKey &fileKey)
{
    // The work factor and the memory bound are checked before findFileKey can run scrypt.
    if (const auto failure = checkStanzas(header.stanzas, keys.maxWorkFactor, keys.maxScryptMemory))
        return failure;
    // Writes result.passphraseFile through a reference, so the caller sees it even when no key
    // matches.
    if (const auto failure = findFileKey(header.stanzas, keys, fileKey, result.passphraseFile))
        return failure;
    std::uint8_t expected[32];
    // The MAC can only be checked after the file key is known, because the MAC key is derived from
    // it.
    if (!headerMac(fileKey, header.macInput, expected))
        return Failure{AgeStatus::CryptoError, QStringLiteral("HMAC failed")};
    if (!sameBytes(expected, header.mac.constData(), 32))
        return Failure{AgeStatus::HmacFailure, QStringLiteral("the header's MAC does not match")};
    return std::nullopt;
}

// The payload from its nonce to its end into out (none: authenticated only).
AgeDecryptResult decryptPayload(AgeInput &input, QIODevice *out, const FileKey &fileKey,
                                AgeDecryptResult result)
{
    char nonce[AgeStream::NonceBytes];
    const qint64 got = input.read(nonce, sizeof nonce);
    // A negative count is a device or armour error; a short count means the payload ends inside
    // the nonce.
    if (got < 0)
        return failed(result, inputStatus(input), input.errorDetail());
    if (got != sizeof nonce)
        return failed(result, AgeStatus::HeaderFailure, QStringLiteral("the payload nonce is missing"));
    Key payloadKey;
    // The payload key is HKDF of the file key with the nonce as salt and the info "payload", as
    // encryptAge derives it.
    if (!AgeCrypto::hkdfSha256(bytesView(fileKey.data(), fileKey.size()), bytesView(nonce, sizeof nonce),
                               "payload", payloadKey.data(), payloadKey.size()))
        return failed(result, AgeStatus::CryptoError, QStringLiteral("HKDF failed"));

    // Starts from zero even when result comes from an earlier authenticating pass.
    result.payloadBytes = 0;
    switch (AgeStream::decrypt(input, out, payloadKey.data(), &result.payloadBytes)) {
    case AgeStream::Result::Ok:
        result.status = AgeStatus::Ok;
        return result;
    case AgeStream::Result::Tag:
        return failed(result, AgeStatus::PayloadFailure,
                      QStringLiteral("the payload is damaged (a chunk does not authenticate)"));
    case AgeStream::Result::Truncated:
        return failed(result, AgeStatus::PayloadFailure, QStringLiteral("the payload is cut short"));
    case AgeStream::Result::EmptyLastChunk:
        return failed(result, AgeStatus::PayloadFailure,
                      QStringLiteral("the payload ends in an empty chunk"));
    case AgeStream::Result::TrailingData:
        return failed(result, AgeStatus::PayloadFailure,
                      QStringLiteral("data follows the payload's last chunk"));
    case AgeStream::Result::ReadError:
        return failed(result, inputStatus(input), input.errorDetail());
    case AgeStream::Result::WriteError:
        return failed(result, AgeStatus::WriteError, out ? out->errorString() : QString());
    case AgeStream::Result::CryptoError:
        // Falls through to the return below, which also catches any value outside the listed
        // cases.
        break;
    }
    return failed(result, AgeStatus::CryptoError, QStringLiteral("ChaCha20-Poly1305 failed"));
}

} // namespace

// m_start is the position to seek back to for a second pass; a sequential device cannot seek, so
// it stays 0 there.
AgeReader::AgeReader(QIODevice &in, AgeFormat format)
    : m_in(in), m_start(in.isSequential() ? 0 : in.pos()), m_header(std::make_unique<AgeHeaderRead>())
{
    // On this failure status keeps its default NotAge and m_input stays null. Neither decrypt
    // method touches m_input unless status is Ok.
    if (!resolveArmor(in, format, m_summary.armored)) {
        m_summary.detail = QStringLiteral("not an age file");
        return;
    }
    m_input = std::make_unique<AgeInput>(in, m_summary.armored);
    *m_header = readAgeHeader(*m_input);
    m_summary.detail = m_header->detail;
    switch (m_header->error) {
    case AgeHeaderError::None:
        break;
    // Status is left at its default NotAge.
    case AgeHeaderError::NotAge:
        return;
    case AgeHeaderError::UnsupportedVersion:
        m_summary.status = AgeStatus::UnsupportedVersion;
        return;
    case AgeHeaderError::Malformed:
        m_summary.status = AgeStatus::HeaderFailure;
        return;
    case AgeHeaderError::Input:
        m_summary.status = inputStatus(*m_input);
        return;
    }
    // A cap of 64 with no memory bound: factors from 65 to 99 that parseWorkFactor accepts still
    // give WorkFactorTooHigh.
    if (const auto failure = checkStanzas(m_header->header.stanzas, 64)) {
        m_summary.status = failure->status;
        m_summary.detail = failure->detail;
        return;
    }
    m_summary.status = AgeStatus::Ok;
    for (const AgeStanza &stanza : m_header->header.stanzas) {
        if (isType(stanza, "scrypt"))
            m_summary.scryptWorkFactor = *parseWorkFactor(stanza.args[2]);
        else if (isType(stanza, "X25519"))
            ++m_summary.x25519Stanzas;
        else
            m_summary.otherTypes.append(stanza.args.front());
    }
}

AgeReader::~AgeReader() = default;

// Reads the payload from where the constructor left m_input, right after the header, so a second
// call finds the input consumed.
AgeDecryptResult AgeReader::decrypt(QIODevice &out, const AgeDecryptKeys &keys)
{
    AgeDecryptResult result;
    result.armored = m_summary.armored;
    if (m_summary.status != AgeStatus::Ok)
        return failed(result, m_summary.status, m_summary.detail);
    FileKey fileKey;
    if (const auto failure = openHeader(m_header->header, keys, result, fileKey))
        return failed(result, failure->status, failure->detail);
    return decryptPayload(*m_input, &out, fileKey, result);
}

AgeDecryptResult AgeReader::decryptAuthenticatedFirst(QIODevice &out, const AgeDecryptKeys &keys)
{
    // A sequential device cannot be rewound for a second pass.
    if (m_in.isSequential())
        return decrypt(out, keys);
    AgeDecryptResult result;
    result.armored = m_summary.armored;
    if (m_summary.status != AgeStatus::Ok)
        return failed(result, m_summary.status, m_summary.detail);
    FileKey fileKey;
    if (const auto failure = openHeader(m_header->header, keys, result, fileKey))
        return failed(result, failure->status, failure->detail);
    // First pass: out is null, so the payload is only authenticated and no plaintext is written
    // anywhere.
    result = decryptPayload(*m_input, nullptr, fileKey, result);
    if (result.status != AgeStatus::Ok)
        return result;
    // The second pass derives no key again: the header must be the one the file key came from.
    const QByteArray header = m_header->header.macInput + m_header->header.mac;
    if (!m_in.seek(m_start))
        return failed(result, AgeStatus::ReadError, m_in.errorString());
    // A fresh AgeInput is needed because the old one has consumed the input and any armour state
    // it holds.
    m_input = std::make_unique<AgeInput>(m_in, m_summary.armored);
    const AgeHeaderRead again = readAgeHeader(*m_input);
    // If the header bytes differ from the first read, the file was changed between the passes and
    // the file key may not belong to it.
    if (again.error != AgeHeaderError::None || again.header.macInput + again.header.mac != header)
        return failed(result, AgeStatus::HeaderFailure, QStringLiteral("the file changed while it was read"));
    // Receives the first pass's result, so armored and passphraseFile are kept.
    return decryptPayload(*m_input, &out, fileKey, result);
}

AgeDecryptResult decryptAge(QIODevice &in, QIODevice &out, const AgeDecryptKeys &keys)
{
    // A temporary reader: the header is parsed and the payload decrypted in one go with
    // keys.format.
    return AgeReader(in, keys.format).decrypt(out, keys);
}

AgeDecryptResult decryptAgeAuthenticatedFirst(QIODevice &in, QIODevice &out, const AgeDecryptKeys &keys)
{
    return AgeReader(in, keys.format).decryptAuthenticatedFirst(out, keys);
}

AgeEncryptResult encryptAge(QIODevice &in, QIODevice &out, const AgeEncryptRequest &request)
{
    // Throws when both a passphrase and recipients are given, or neither. This keeps an scrypt
    // stanza alone, as checkStanzas demands when reading.
    if (request.passphrase.has_value() == !request.recipients.isEmpty())
        throw std::invalid_argument("age: give either a passphrase or recipients");
    // The upper bound keeps the factor at two decimal digits, as parseWorkFactor reads back.
    if (request.workFactor < 1 || request.workFactor > 30)
        throw std::invalid_argument("age: scrypt work factor outside 1..30");
    AgeEncryptResult result;
    // Returns a copy of result with the crypto status and message set.
    auto cryptoFailure = [&](const char *what) {
        result.status = AgeStatus::CryptoError;
        result.detail = QString::fromLatin1(what);
        return result;
    };

    FileKey fileKey;
    if (!AgeCrypto::randomBytes(fileKey.data(), fileKey.size()))
        return cryptoFailure("no random bytes");
    AgeCrypto::ChaChaPoly aead;
    QList<AgeStanza> stanzas;
    auto wrap = [&](const Key &wrapKey, AgeStanza &stanza) {
        // The body grows to 32 bytes: seal writes the 16 ciphertext bytes and then the tag.
        stanza.body.resize(WrappedKeyBytes);
        return aead.seal(wrapKey.data(), ZeroNonce, fileKey.data(), fileKey.size(),
                         reinterpret_cast<std::uint8_t *>(stanza.body.data()));
    };
    if (request.passphrase) {
        char salt[SaltBytes];
        Key wrapKey;
        AgeStanza stanza;
        if (!AgeCrypto::randomBytes(salt, sizeof salt))
            return cryptoFailure("no random bytes");
        // N = 2^workFactor. For example, the default 18 makes scrypt take 256 MiB.
        if (!AgeCrypto::scrypt(*request.passphrase, ScryptLabel + bytesView(salt, sizeof salt).toByteArray(),
                               request.workFactor, wrapKey))
            return cryptoFailure("scrypt failed (out of memory?)");
        stanza.args = {"scrypt", AgeBase64::encodeUnpadded(bytesView(salt, sizeof salt)),
                       QByteArray::number(request.workFactor)};
        if (!wrap(wrapKey, stanza))
            return cryptoFailure("ChaCha20-Poly1305 failed");
        stanzas.append(stanza);
    }
    for (const AgeRecipient &recipient : request.recipients) {
        // A fresh ephemeral scalar for each recipient, so each stanza has its own share and wrap
        // key.
        Key ephemeral;
        Key shared;
        Key wrapKey;
        std::uint8_t share[32];
        AgeStanza stanza;
        if (!AgeCrypto::randomBytes(ephemeral.data(), ephemeral.size()) ||
            !AgeCrypto::x25519Public(ephemeral, share) ||
            !AgeCrypto::x25519Shared(ephemeral, recipient.publicKey.data(), shared) ||
            !x25519WrapKey(shared, share, recipient.publicKey.data(), wrapKey))
            return cryptoFailure("X25519 failed (is the recipient a valid key?)");
        stanza.args = {"X25519", AgeBase64::encodeUnpadded(bytesView(share, 32))};
        if (!wrap(wrapKey, stanza))
            return cryptoFailure("ChaCha20-Poly1305 failed");
        stanzas.append(stanza);
    }

    // The MAC covers exactly the stanzas built above, and the same bytes start the header written
    // below.
    const QByteArray macInput = ageHeaderMacInput(stanzas);
    std::uint8_t mac[32];
    char nonce[AgeStream::NonceBytes];
    Key payloadKey;
    if (!headerMac(fileKey, macInput, mac) || !AgeCrypto::randomBytes(nonce, sizeof nonce) ||
        !AgeCrypto::hkdfSha256(bytesView(fileKey.data(), fileKey.size()), bytesView(nonce, sizeof nonce),
                               "payload", payloadKey.data(), payloadKey.size()))
        return cryptoFailure("key derivation failed");

    AgeOutput output(out, request.armored);
    // The header line is the MAC input, a space, the unpadded base64 MAC and a newline.
    const QByteArray header = macInput + ' ' + AgeBase64::encodeUnpadded(bytesView(mac, 32)) + '\n';
    // The nonce follows the header directly; decryptPayload reads it back before the first chunk.
    if (!output.write(header) || !output.write(bytesView(nonce, sizeof nonce))) {
        result.status = AgeStatus::WriteError;
        result.detail = out.errorString();
        return result;
    }
    switch (AgeStream::encrypt(in, output, payloadKey.data(), &result.payloadBytes)) {
    case AgeStream::Result::Ok:
        // A failed finish is reported as a write error, through the fallthrough.
        if (output.finish())
            return result;
        [[fallthrough]];
    case AgeStream::Result::WriteError:
        result.status = AgeStatus::WriteError;
        result.detail = out.errorString();
        return result;
    case AgeStream::Result::ReadError:
        result.status = AgeStatus::ReadError;
        result.detail = in.errorString();
        return result;
    // Any other stream result counts as a crypto failure.
    default:
        return cryptoFailure("ChaCha20-Poly1305 failed");
    }
}

QString saveAgeFile(const QString &path, QIODevice &payload, const AgeEncryptRequest &request)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; nothing replaces path until commit succeeds.
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const AgeEncryptResult result = encryptAge(payload, file, request);
    if (result.status != AgeStatus::Ok) {
        // Discards the temporary so that any existing file is left as it was.
        file.cancelWriting();
        // Falls back to the status text when the failure carried no detail.
        return result.detail.isEmpty() ? ageStatusText(result.status) : result.detail;
    }
    return file.commit() ? QString() : file.errorString();
}

QString saveAgeFile(const QString &path, QByteArrayView payload, const AgeEncryptRequest &request)
{
    // fromRawData copies nothing, so payload's memory must stay valid during the call. The buffer
    // is opened read-only and only read.
    QByteArray bytes = QByteArray::fromRawData(payload.data(), payload.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return saveAgeFile(path, buffer, request);
}

AgeFileRead readAgeFile(const QString &path, const AgeDecryptKeys &keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AgeFileRead read;
        // The payload stays empty; the status is ReadError with the open error as detail.
        read.result = failed(read.result, AgeStatus::ReadError, file.errorString());
        return read;
    }
    return readAge(file, keys);
}

AgeFileRead readAge(QIODevice &in, const AgeDecryptKeys &keys)
{
    AgeFileRead read;
    // The plaintext goes straight into read.payload through the buffer.
    QBuffer out(&read.payload);
    out.open(QIODevice::WriteOnly);
    read.result = decryptAge(in, out, keys);
    out.close();
    if (read.result.status != AgeStatus::Ok) {
        // After a payload failure the buffer holds the chunks that authenticated before the
        // damage. They are wiped before being cleared, so no partial plaintext remains.
        secureWipe(read.payload.data(), size_t(read.payload.size()));
        read.payload.clear();
    }
    return read;
}

QString ageStatusText(AgeStatus status)
{
    switch (status) {
    case AgeStatus::Ok:
        return QStringLiteral("ok");
    case AgeStatus::NotAge:
        return QStringLiteral("not an age file");
    case AgeStatus::UnsupportedVersion:
        return QStringLiteral("unsupported age version");
    case AgeStatus::ArmorFailure:
        return QStringLiteral("the age armour is damaged");
    case AgeStatus::HeaderFailure:
        return QStringLiteral("the age header is damaged");
    case AgeStatus::WorkFactorTooHigh:
        return QStringLiteral("the scrypt work factor is above the limit");
    case AgeStatus::NoMatch:
        return QStringLiteral("wrong passphrase or no matching identity");
    case AgeStatus::HmacFailure:
        return QStringLiteral("the age header does not authenticate");
    case AgeStatus::PayloadFailure:
        return QStringLiteral("the age payload is damaged");
    case AgeStatus::ReadError:
        return QStringLiteral("read error");
    case AgeStatus::WriteError:
        return QStringLiteral("write error");
    case AgeStatus::CryptoError:
        return QStringLiteral("the crypto library failed");
    }
    // Reached only by a value outside the enumerators; gives an empty string.
    return {};
}

AgeHeaderSummary summarizeAge(QIODevice &in)
{
    // The constructor parses the header and consumes it from in; no key is used and no MAC is
    // checked.
    return AgeReader(in).summary();
}
