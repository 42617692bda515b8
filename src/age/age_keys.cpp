/*
 * Converts X25519 keys to and from Bech32 text, parses key lists, and reads and writes identity
 * files. Each parse checks the decoded HRP and a 32-byte payload. parseLines applies that parse to
 * each line that is neither blank nor a comment, and drops everything at the first bad line.
 * readAgeIdentityFile reads into one bounded buffer that it wipes after parsing.
 * formatAgeIdentityFile wipes its intermediate encoded secret.
 */
#include "age/age_keys.h"

#include "age/age_bech32.h"

#include <QDateTime>
#include <QFile>

#include <cstring>

namespace {

constexpr char RecipientHrp[] = "age";
constexpr char IdentityHrp[] = "age-secret-key-";

// Walks the text in place: a key file holds secrets, so no line is copied out of it.
template <typename Key, typename Parse>
QList<Key> parseLines(QByteArrayView text, QString *error, Parse parse, const char *what)
{
    QList<Key> keys;
    int number = 0;
    // Using <= also yields a last line without a newline; a trailing newline gives one empty line,
    // which is skipped. Empty text runs once and ends with "no ... in the file".
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // Trimming drops surrounding whitespace, including the CR of CR LF files. number counts
        // blank and comment lines too, so the error cites the file's own line number.
        QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        std::optional<Key> key = parse(line);
        if (!key) {
            if (error)
                *error = QStringLiteral("line %1 is not %2").arg(number).arg(QLatin1String(what));
            // Keys parsed on earlier lines are dropped too.
            return {};
        }
        keys.append(*key);
    }
    // error is written only when the result is empty; on success it is left as it was.
    if (keys.isEmpty() && error)
        *error = QStringLiteral("no %1 in the file").arg(QLatin1String(what));
    return keys;
}

} // namespace

QByteArray AgeRecipient::toString() const
{
    return AgeBech32::encode(RecipientHrp, QByteArrayView(publicKey.data(), 32));
}

std::optional<AgeRecipient> AgeRecipient::parse(QByteArrayView text)
{
    const auto decoded = AgeBech32::decode(text);
    // A string with another HRP, such as an identity, is refused here, as is a payload that is not
    // 32 bytes.
    if (!decoded || decoded->hrp != RecipientHrp || decoded->data.size() != 32)
        return std::nullopt;
    AgeRecipient recipient;
    std::memcpy(recipient.publicKey.data(), decoded->data.constData(), 32);
    return recipient;
}

QByteArray AgeIdentity::toString() const
{
    return AgeBech32::encode(IdentityHrp, QByteArrayView(secret.data(), 32), true);
}

AgeRecipient AgeIdentity::recipient() const
{
    AgeRecipient recipient;
    if (!AgeCrypto::x25519Public(secret, recipient.publicKey.data()))
        recipient.publicKey.fill(0);
    return recipient;
}

std::optional<AgeIdentity> AgeIdentity::parse(QByteArrayView text)
{
    auto decoded = AgeBech32::decode(text);
    if (!decoded)
        return std::nullopt;
    std::optional<AgeIdentity> identity;
    if (decoded->hrp == IdentityHrp && decoded->data.size() == 32) {
        identity.emplace();
        std::memcpy(identity->secret.data(), decoded->data.constData(), 32);
    }
    // The decoded payload is wiped on both paths, so only identity->secret keeps the bytes.
    secureWipe(decoded->data.data(), size_t(decoded->data.size()));
    return identity;
}

std::optional<AgeIdentity> AgeIdentity::generate()
{
    AgeIdentity identity;
    if (!AgeCrypto::randomBytes(identity.secret.data(), identity.secret.size()))
        return std::nullopt;
    return identity;
}

QList<AgeIdentity> parseAgeIdentities(QByteArrayView text, QString *error)
{
    return parseLines<AgeIdentity>(text, error, &AgeIdentity::parse, "an age identity (AGE-SECRET-KEY-1...)");
}

QList<AgeRecipient> parseAgeRecipients(QByteArrayView text, QString *error)
{
    return parseLines<AgeRecipient>(text, error, &AgeRecipient::parse, "an age recipient (age1...)");
}

QList<AgeIdentity> readAgeIdentityFile(const QString &path, QString *error, bool *readFailed)
{
    constexpr qint64 MaxKeyFileBytes = 1024 * 1024;
    // Set before any early return, so every open or read failure reports true. It is cleared only
    // once the whole file has been read.
    if (readFailed)
        *readFailed = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return {};
    }
    // One byte past the limit: a 1 MiB file fits, while any larger file fills the extra byte and
    // shows up as size > MaxKeyFileBytes.
    QByteArray text(MaxKeyFileBytes + 1, Qt::Uninitialized);
    qint64 size = 0;
    while (size < text.size()) {
        const qint64 got = file.read(text.data() + size, text.size() - size);
        if (got < 0) {
            *error = file.errorString();
            // Only the bytes read so far are wiped; the rest of the buffer never held file data.
            secureWipe(text.data(), size_t(size));
            return {};
        }
        if (got == 0)
            break;
        size += got;
    }
    if (readFailed)
        *readFailed = false;
    QList<AgeIdentity> identities;
    // An oversized file has been read, so readFailed stays false: it counts as a file with no
    // valid identity.
    if (size > MaxKeyFileBytes)
        *error = QStringLiteral("longer than 1 MiB: not a key file");
    else
        identities = parseAgeIdentities(QByteArrayView(text.constData(), size), error);
    secureWipe(text.data(), size_t(size));
    return identities;
}

QByteArray formatAgeIdentityFile(const AgeIdentity &identity)
{
    const QByteArray created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();
    const QByteArray head =
        "# created: " + created + "\n# public key: " + identity.recipient().toString() + '\n';
    QByteArray secret = identity.toString();
    // One buffer of the final size: the secret is copied once, and its own copy is wiped.
    QByteArray text;
    text.reserve(head.size() + secret.size() + 1);
    text.append(head).append(secret).append('\n');
    secureWipe(secret.data(), size_t(secret.size()));
    return text;
}
