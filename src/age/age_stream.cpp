#include "age/age_stream.h"

#include "age/age_armor.h"
#include "age/age_crypto.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>
#include <vector>

namespace AgeStream {

namespace {

void setNonce(std::uint8_t nonce[12], std::uint64_t counter, bool last)
{
    // The counter's top three bytes stay zero: 2^64 chunks are more than any file holds.
    std::memset(nonce, 0, 12);
    for (int i = 0; i < 8; ++i)
        nonce[10 - i] = std::uint8_t(counter >> (8 * i));
    nonce[11] = last ? 1 : 0;
}

// Reads until max bytes or the end: a pipe hands out less than asked long before its end, and
// every chunk but the last must be full.
qint64 readFull(QIODevice &device, char *data, qint64 max)
{
    qint64 done = 0;
    while (done < max) {
        const qint64 got = device.read(data + done, max - done);
        if (got < 0)
            return -1;
        if (got == 0 && !device.waitForReadyRead(-1))
            break;
        done += got;
    }
    return done;
}

// Wipes plaintext buffers when they go.
struct WipedBuffer
{
    std::vector<std::uint8_t> bytes;
    explicit WipedBuffer(std::size_t size) : bytes(size) {}
    ~WipedBuffer() { secureWipe(bytes.data(), bytes.size()); }
    std::uint8_t *data() { return bytes.data(); }
    char *chars() { return reinterpret_cast<char *>(bytes.data()); }
};

} // namespace

Result encrypt(QIODevice &plain, AgeOutput &out, const std::uint8_t key[32], qint64 *bytes)
{
    AgeCrypto::ChaChaPoly aead;
    // Two plaintext buffers: whether a chunk is the last is known once the next read comes back
    // empty.
    WipedBuffer current(ChunkBytes);
    WipedBuffer following(ChunkBytes);
    std::vector<std::uint8_t> sealed(SealedChunkBytes);
    qint64 have = readFull(plain, current.chars(), ChunkBytes);
    qint64 total = 0;
    std::uint8_t nonce[12];
    for (std::uint64_t counter = 0;; ++counter) {
        if (have < 0)
            return Result::ReadError;
        qint64 next = 0;
        if (have == ChunkBytes) {
            next = readFull(plain, following.chars(), ChunkBytes);
            if (next < 0)
                return Result::ReadError;
        }
        const bool last = next == 0;
        setNonce(nonce, counter, last);
        if (!aead.seal(key, nonce, current.data(), size_t(have), sealed.data()))
            return Result::CryptoError;
        if (!out.write(QByteArrayView(reinterpret_cast<const char *>(sealed.data()), have + 16)))
            return Result::WriteError;
        total += have;
        if (bytes)
            *bytes = total;
        if (last)
            return Result::Ok;
        std::swap(current.bytes, following.bytes);
        have = next;
    }
}

Result decrypt(AgeInput &in, QIODevice *out, const std::uint8_t key[32], qint64 *bytes)
{
    AgeCrypto::ChaChaPoly aead;
    std::vector<std::uint8_t> sealed(SealedChunkBytes);
    WipedBuffer plain(ChunkBytes);
    auto *sealedChars = reinterpret_cast<char *>(sealed.data());
    qint64 total = 0;
    std::uint8_t nonce[12];
    for (std::uint64_t counter = 0;; ++counter) {
        const qint64 size = in.read(sealedChars, SealedChunkBytes);
        if (size < 0)
            return Result::ReadError;
        // Also no bytes at all: a chunk before was not marked last, or there was none.
        if (size < 16)
            return Result::Truncated;
        if (size == 16 && counter > 0)
            return Result::EmptyLastChunk;
        // A full chunk may still be the last: only its tag can tell.
        bool last = size < SealedChunkBytes;
        setNonce(nonce, counter, last);
        bool opened = aead.open(key, nonce, sealed.data(), size_t(size - 16), plain.data());
        if (!opened && !last) {
            last = true;
            setNonce(nonce, counter, last);
            opened = aead.open(key, nonce, sealed.data(), size_t(size - 16), plain.data());
        }
        if (!opened)
            return Result::Tag;
        if (out && size > 16 && out->write(plain.chars(), size - 16) != size - 16)
            return Result::WriteError;
        total += size - 16;
        if (bytes)
            *bytes = total;
        if (last) {
            char extra = 0;
            const qint64 more = in.read(&extra, 1);
            return more < 0 ? Result::ReadError : more > 0 ? Result::TrailingData : Result::Ok;
        }
    }
}

} // namespace AgeStream
