/*
 * Reads and writes the encrypted document container. probeDocContainer checks the tag in the
 * clear. readDocContainer then verifies the password with the decrypted check block before it
 * decodes the optional style block and the payload, and writeDocContainer emits the same fields in
 * the same order. Each enciphered field restarts the RC4 keystream through Reset, so the reader
 * and the writer must reset at exactly the same field boundaries.
 */
#include "document/doc_container.h"

#include "crypto/dcp_errors.h"
#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"
#include "crypto/secure_wipe.h"
#include "crypto/stream_io.h"
#include "document/style_block.h"

#include <QBuffer>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Keeps the cipher's key material from outliving the read or write, whatever way it ends.
struct BurnOnExit
{
    TDCP_rc4 &cipher;
    // Runs on every return path, and also when writeAll or the stream calls throw.
    ~BurnOnExit() { cipher.Burn(); }
};

} // namespace

namespace DocContainer {
QString versionTag(int version)
{
    // The version is zero-padded to two digits: 9 gives "CRPDOCv09" and 35 gives "CRPDOCv35".
    return QLatin1String(Magic) + QStringLiteral("%1").arg(version, 2, 10, QLatin1Char('0'));
}
} // namespace DocContainer

int StrToArrayByte(const QString &Str, TDArrayByteTmp &Array)
{
    if (Array.size() < Str.size())
        return 0;
    for (qsizetype i = 0; i < Str.size(); ++i)
        Array[i] = static_cast<char>(Str[i].unicode() & 0xFF);
    return 0;
}

DocContainerProbe probeDocContainer(QIODevice &file)
{
    char tag[DocContainer::TagLength];
    // Seeking to 0 makes the probe independent of where the device was. Afterwards the position is
    // just past the tag, which is where readDocContainer continues reading.
    if (!file.seek(0))
        return {DocReadStatus::ReadError, 0};
    const qint64 got = readPadded(file, tag, sizeof tag);
    if (got < 0)
        return {DocReadStatus::ReadError, 0};
    if (std::memcmp(tag, DocContainer::Magic, DocContainer::MagicLength) != 0)
        return {DocReadStatus::NotContainer, 0};
    if (!isDigit(tag[7]) || !isDigit(tag[8]))
        return {DocReadStatus::DamagedStructure, 0};
    // Example: a tag ending in "35" gives 35, while "36" exceeds CurrentVersion and is reported as
    // NewerVersion with that number.
    const int version = (tag[7] - '0') * 10 + (tag[8] - '0');
    if (version > DocContainer::CurrentVersion)
        return {DocReadStatus::NewerVersion, version};
    if (version >= DocContainer::FirstVersionWithStyleBlock && file.size() < got + 9)
        return {DocReadStatus::DamagedStructure, version};
    return {DocReadStatus::Ok, version};
}

DocReadResult readDocContainer(QIODevice &file, const QByteArray &passphrase, int codePage)
{
    const DocContainerProbe probe = probeDocContainer(file);
    if (probe.status != DocReadStatus::Ok)
        return {probe.status, {}};

    TDCP_rc4 cipher;
    BurnOnExit burn{cipher};
    cipher.InitStr(passphrase, Sha1Class);

    char check[CheckBlock::SerialisedDocumentBytes];
    const qint64 checkRead = readPadded(file, check, sizeof check);
    if (checkRead < 0)
        return {DocReadStatus::ReadError, {}};
    // The check block is decrypted in place, and its plaintext is wiped as soon as it has been
    // parsed.
    cipher.Decrypt(check, check, sizeof check);
    TPassContrCrpFile block;
    CreatePassContr(QByteArrayView(check, sizeof check), block);
    secureWipe(check, sizeof check);
    if (!ProverkaPasswordDoc(block))
        return {DocReadStatus::WrongPassword, {}};
    cipher.Reset();

    DocReadResult result{DocReadStatus::Ok, {}};
    result.content.version = probe.version;
    const qint64 fileSize = file.size();

    if (probe.version >= DocContainer::FirstVersionWithStyleBlock) {
        // When the check block read is 16 bytes, a styled container must be at least 9 + 16 + 10 =
        // 35 bytes long.
        if (DocContainer::TagLength + checkRead + 10 > fileSize)
            return {DocReadStatus::DamagedAfterPassword, {}};
        char lengthField[4];
        if (readPadded(file, lengthField, 4) != 4)
            return {DocReadStatus::ReadError, {}};
        cipher.Decrypt(lengthField, lengthField, 4);
        cipher.Reset();
        const auto bodyLength = qFromLittleEndian<std::uint32_t>(lengthField);
        // An L beyond the end of the file is damage, never an allocation of that size.
        if (qint64(bodyLength) > fileSize - file.pos())
            return {DocReadStatus::DamagedAfterPassword, {}};
        QByteArray body(qsizetype(bodyLength), Qt::Uninitialized);
        if (readPadded(file, body.data(), bodyLength) != qint64(bodyLength))
            return {DocReadStatus::ReadError, {}};
        if (bodyLength > 0)
            cipher.Decrypt(body.constData(), body.data(), bodyLength);
        cipher.Reset();
        // Any result other than 1 from the style parser counts as damage, not as a read failure.
        if (CreateBookMarkStyle(result.content.style, body, codePage) != 1)
            return {DocReadStatus::DamagedAfterPassword, {}};
    }

    const qint64 payloadSize = fileSize - file.pos();
    // DecryptStream takes a 32-bit count, so a larger remainder is rejected rather than truncated.
    if (payloadSize > qint64(std::numeric_limits<std::uint32_t>::max()))
        return {DocReadStatus::DamagedAfterPassword, {}};
    QByteArray &payload = result.content.payload;
    payload.reserve(payloadSize);
    QBuffer sink(&payload);
    sink.open(QIODevice::WriteOnly);
    const std::uint32_t read = cipher.DecryptStream(file, sink, std::uint32_t(payloadSize));
    // A count that falls short of the remainder is reported as a read error.
    if (qint64(read) != payloadSize)
        return {DocReadStatus::ReadError, {}};
    return result;
}

void writeDocContainer(QIODevice &out, const DocWriteRequest &request, CheckCharSource &checkSource)
{
    const bool older = request.olderVersion != 0;
    // This is checked before anything is written: 9 (one digit) and 32 are rejected, and 10
    // through 31 are accepted. A value of 0 selects the current structure.
    if (older && (request.olderVersion < 10 || request.olderVersion > DocContainer::LastOlderVersion))
        throw std::invalid_argument("an older structure needs a two-digit version up to 31");
    if (request.payload.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::invalid_argument("a document of 4 GiB or more cannot be stored");

    TDArrayByteTmp tag(DocContainer::TagLength, '\0');
    StrToArrayByte(DocContainer::versionTag(older ? request.olderVersion : DocContainer::CurrentVersion),
                   tag);
    writeAll(out, tag.constData(), tag.size());

    TDCP_rc4 cipher;
    BurnOnExit burn{cipher};
    cipher.InitStr(request.passphrase, Sha1Class);

    TDArrayByteTmp check;
    // The new check block is 12 random characters serialised to 16 bytes, which matches the 16
    // bytes the reader decrypts.
    CreateArrayPassContr(CreateDocPassword(CheckBlock::DocumentLength, checkSource), check);
    cipher.Encrypt(check.constData(), check.data(), std::uint32_t(check.size()));
    writeAll(out, check.constData(), check.size());
    cipher.Reset();

    if (!older) {
        // The length field and the body are separate fields: each from the keystream's start.
        TDArrayByteTmp block;
        const std::uint32_t blockLength = CreateArrayBookMarkStyle(request.style, block, request.codePage);
        cipher.Encrypt(block.constData(), block.data(), 4);
        cipher.Reset();
        // blockLength includes the 4-byte length field, so the body is the remaining blockLength -
        // 4 bytes.
        cipher.Encrypt(block.constData() + 4, block.data() + 4, blockLength - 4);
        writeAll(out, block.constData(), block.size());
        cipher.Reset();
    }

    // fromRawData wraps the caller's bytes without copying them, so request.payload must stay
    // valid until the stream has been written.
    QByteArray payload = QByteArray::fromRawData(request.payload.data(), request.payload.size());
    QBuffer source(&payload);
    source.open(QIODevice::ReadOnly);
    cipher.EncryptStream(source, out, std::uint32_t(request.payload.size()));
}

QString saveDocContainer(const QString &path, const DocWriteRequest &request, CheckCharSource &checkSource)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    try {
        // When an exception is thrown the file is never committed, so QSaveFile discards the
        // temporary file and any previous file stays as it was.
        writeDocContainer(file, request, checkSource);
    } catch (const std::exception &e) {
        // The device's own error string is used when it has one; otherwise the exception's message
        // is returned.
        return file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLocal8Bit(e.what());
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
