/*
 * Base behaviour of the abstract cipher: key-size checking, string helpers that wrap Encrypt and
 * Decrypt with Base64, keying from a hashed passphrase, and transforms of a stream piece by piece.
 * The transforms reach the cipher only through virtual Encrypt and Decrypt, which here leave the
 * data as it is. Every scratch buffer holding data or a digest is wiped on the way out, also when
 * an exception passes through.
 */
#include "crypto/dcp_cipher.h"

#include "crypto/dcp_errors.h"
#include "crypto/secure_wipe.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <vector>

void TDCP_cipher::Init(const void *Key, std::uint32_t Size, const void *InitVector)
{
    (void)Key;
    (void)InitVector;
    // Re-keying burns first, so no state from the previous key survives the new one.
    if (fInitialized)
        Burn();
    const int maxKeySize = MaxKeySize();
    // Sizes are bits. With MaxKeySize 256, the values 4, 8 … 256 pass, while 0, 130 and 260 throw.
    // The base class's -1 is caught before the unsigned cast, which would otherwise turn it into
    // 4294967295.
    if (Size == 0 || Size % 4 != 0 || maxKeySize < 0 || Size > static_cast<std::uint32_t>(maxKeySize))
        throw EDCP_cipher(DcpMessages::InvalidKeySize);
    fInitialized = true;
}

void TDCP_cipher::Encrypt(const void *Indata, void *Outdata, std::uint32_t Size)
{
    (void)Indata;
    (void)Outdata;
    (void)Size;
}

void TDCP_cipher::Decrypt(const void *Indata, void *Outdata, std::uint32_t Size)
{
    (void)Indata;
    (void)Outdata;
    (void)Size;
}

QByteArray TDCP_cipher::EncryptString(const QByteArray &Str)
{
    // Encrypting works on a copy, so Str is left as it was; the copy is wiped once it has been
    // encoded.
    QByteArray data = Str;
    if (!data.isEmpty())
        Encrypt(data.constData(), data.data(), static_cast<std::uint32_t>(data.size()));
    QByteArray encoded = data.toBase64();
    secureWipe(data.data(), static_cast<std::size_t>(data.size()));
    return encoded;
}

QByteArray TDCP_cipher::DecryptString(const QByteArray &Str)
{
    QByteArray data = QByteArray::fromBase64(Str);
    if (!data.isEmpty())
        Decrypt(data.constData(), data.data(), static_cast<std::uint32_t>(data.size()));
    return data;
}

void TDCP_cipher::InitStr(const QByteArray &Key, const TDCP_hashclass &HashType)
{
    if (fInitialized)
        Burn();
    std::vector<std::uint8_t> digest;
    try {
        const int hashSize = HashType.GetHashSize();
        // GetHashSize is in bits, so a 256-bit hash needs a 32-byte digest.
        digest.resize(static_cast<std::size_t>(hashSize / 8));
        {
            // The block ends the hash instance before Init runs. It was created with this as
            // owner, and its destructor removes it from this cipher's list.
            auto hash = HashType.Create(this);
            hash->Init();
            hash->UpdateStr(Key);
            hash->Final(digest.data());
        }
        // A 512-bit digest under a 256-bit limit keys with its first 256 bits. A 160-bit digest
        // keys with all of it.
        const int keySize = std::min(hashSize, MaxKeySize());
        Init(digest.data(), static_cast<std::uint32_t>(keySize), nullptr);
    } catch (...) {
        // Whatever failed inside (allocation, the hash, the key size) is reported as one error.
        secureWipe(digest.data(), digest.size(), 0xFF);
        throw EDCP_cipher(DcpMessages::DigestAllocation);
    }
    secureWipe(digest.data(), digest.size(), 0xFF);
}

std::uint32_t TDCP_cipher::transformStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                           bool encrypt, StreamObserver *observer)
{
    std::array<char, StreamPieceSize> buffer;
    std::uint32_t total = 0;
    auto piece = [&](std::uint32_t want) {
        if (observer)
            observer->beforePiece();
        const qint64 got = InStream.read(buffer.data(), want);
        // The piece is skipped, but later pieces are still tried, so the returned total can fall
        // below Size.
        if (got <= 0)
            return; // a failed or empty read is skipped, as a file stream reports it
        const auto n = static_cast<std::uint32_t>(got);
        total += n;
        if (encrypt)
            Encrypt(buffer.data(), buffer.data(), n);
        else
            Decrypt(buffer.data(), buffer.data(), n);
        if (observer)
            observer->pieceTransformed(total);
        // A short write throws. The catch below wipes the buffer and rethrows.
        if (OutStream.write(buffer.data(), n) != static_cast<qint64>(n))
            throw StreamWriteError(DcpMessages::StreamWrite);
    };
    try {
        // For example, Size 20000 gives two 8192-byte pieces, then one of 3616.
        for (std::uint32_t i = 0; i < Size / StreamPieceSize; ++i)
            piece(StreamPieceSize);
        if (Size % StreamPieceSize != 0)
            piece(Size % StreamPieceSize);
    } catch (...) {
        secureWipe(buffer.data(), buffer.size());
        throw;
    }
    secureWipe(buffer.data(), buffer.size());
    return total;
}

std::uint32_t TDCP_cipher::EncryptStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size)
{
    return transformStream(InStream, OutStream, Size, true, nullptr);
}

std::uint32_t TDCP_cipher::DecryptStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size)
{
    return transformStream(InStream, OutStream, Size, false, nullptr);
}
