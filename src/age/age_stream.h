#pragma once

#include <QtGlobal>

#include <cstdint>

class AgeInput;
class AgeOutput;
class QIODevice;

// The payload: a 16-byte nonce, then STREAM: ChaCha20-Poly1305 over 64 KiB chunks of plaintext,
// each under the nonce "11-byte big-endian chunk counter, then 1 for the last chunk, else 0".
// Every chunk but the last is full; the last is short or full, and empty only when the whole
// payload is.
namespace AgeStream {
inline constexpr qint64 ChunkBytes = 64 * 1024;
inline constexpr qint64 SealedChunkBytes = ChunkBytes + 16;
inline constexpr int NonceBytes = 16;

enum class Result
{
    Ok,
    Tag,            // a chunk does not authenticate (damage, reordering, a wrong last flag)
    Truncated,      // the payload stops inside a chunk or before the first
    EmptyLastChunk, // an empty last chunk after others
    TrailingData,   // bytes after the last chunk
    ReadError,      // the input failed (see the AgeInput for the armour)
    WriteError,
    CryptoError,
};

// Reads plaintext from plain to its end and writes the sealed chunks; bytes counts them.
[[nodiscard]] Result encrypt(QIODevice &plain, AgeOutput &out, const std::uint8_t key[32],
                             qint64 *bytes = nullptr);
// Opens chunk after chunk, writing each to out only once it has authenticated (so on a failure
// out holds the chunks before it). Without out, the chunks are authenticated and dropped.
[[nodiscard]] Result decrypt(AgeInput &in, QIODevice *out, const std::uint8_t key[32],
                             qint64 *bytes = nullptr);
} // namespace AgeStream
