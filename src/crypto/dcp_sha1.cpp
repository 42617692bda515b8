/*
 * Computes SHA-1 digests incrementally. Init loads the initial chaining values. Update counts the
 * message length in bits, feeds each complete 64-byte block to compress and keeps any tail in
 * HashBuffer up to Index. Final pads the tail with 0x80, zeros and the 64-bit big-endian bit
 * count, then writes the 20-byte digest and ends with Burn, so the object must be Init'ed again
 * before the next message. Update or Final before Init, or after Final, throws. Every byte of
 * HashBuffer past Index stays zero, and Final's padding relies on this.
 */
#include "crypto/dcp_sha1.h"

#include "crypto/dcp_errors.h"
#include "crypto/secure_wipe.h"

#include <cstring>

namespace {

inline std::uint32_t rol(std::uint32_t x, int n)
{
    // Callers pass n of 1, 5 or 30 only, which keeps both shifts below 32.
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t loadBigEndian(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline void storeBigEndian(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

} // namespace

TDCP_sha1::~TDCP_sha1()
{
    if (fInitialized)
        Burn();
}

void TDCP_sha1::Init()
{
    // Burn zeroes the length, Index and HashBuffer, so a reused object starts a fresh message.
    Burn();
    CurrentHash[0] = 0x67452301u;
    CurrentHash[1] = 0xEFCDAB89u;
    CurrentHash[2] = 0x98BADCFEu;
    CurrentHash[3] = 0x10325476u;
    CurrentHash[4] = 0xC3D2E1F0u;
    fInitialized = true;
}

void TDCP_sha1::Burn()
{
    LenHi = 0;
    LenLo = 0;
    Index = 0;
    secureWipe(HashBuffer, sizeof HashBuffer);
    secureWipe(CurrentHash, sizeof CurrentHash);
    fInitialized = false;
}

void TDCP_sha1::compress(const std::uint8_t *block)
{
    // A rolling 16-word schedule gives the same words as the 80-word one.
    std::uint32_t w[16];
    for (int t = 0; t < 16; ++t)
        w[t] = loadBigEndian(block + 4 * t);

    std::uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3],
                  e = CurrentHash[4];
    // next(t) computes W[t] = rol(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16], 1) with indices taken mod
    // 16. For t = 16 it reads cells 13, 8, 2 and 0, then overwrites cell 0, which no later word
    // needs.
    auto next = [&w](int t) {
        const std::uint32_t v = rol(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        w[t & 15] = v;
        return v;
    };
    auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
        const std::uint32_t temp = rol(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = temp;
    };
    // Rounds 0 to 15 use the block's own words; from round 16 on, each word is derived in place.
    for (int t = 0; t < 16; ++t)
        round((b & c) | (~b & d), 0x5A827999u, w[t]);
    for (int t = 16; t < 20; ++t)
        round((b & c) | (~b & d), 0x5A827999u, next(t));
    for (int t = 20; t < 40; ++t)
        round(b ^ c ^ d, 0x6ED9EBA1u, next(t));
    for (int t = 40; t < 60; ++t)
        round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, next(t));
    for (int t = 60; t < 80; ++t)
        round(b ^ c ^ d, 0xCA62C1D6u, next(t));

    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
    CurrentHash[4] += e;
    secureWipe(w, sizeof w);
}

void TDCP_sha1::compressBuffer()
{
    Index = 0;
    compress(HashBuffer);
    secureWipe(HashBuffer, sizeof HashBuffer);
}

void TDCP_sha1::Update(const void *Buffer, std::uint32_t Size)
{
    if (!fInitialized)
        throw EDCP_hash(DcpMessages::HashNotInitialized);
    // The bit count is kept as two 32-bit halves and summed in 64 bits, so the carry out of LenLo
    // reaches LenHi.
    const std::uint64_t bits = ((std::uint64_t(LenHi) << 32) | LenLo) + std::uint64_t(Size) * 8;
    LenHi = std::uint32_t(bits >> 32);
    LenLo = std::uint32_t(bits);

    auto *in = static_cast<const std::uint8_t *>(Buffer);
    std::uint32_t left = Size;
    // A partly filled buffer is topped up first. If the input still does not complete it, nothing
    // is compressed and only Index grows.
    if (Index > 0) {
        const std::uint32_t take = std::min<std::uint32_t>(64 - Index, left);
        std::memcpy(HashBuffer + Index, in, take);
        Index += take;
        in += take;
        left -= take;
        if (Index < 64)
            return;
        compressBuffer();
    }
    // Whole blocks straight from the caller's buffer: the digest is the same as through HashBuffer.
    for (; left >= 64; left -= 64, in += 64)
        compress(in);
    if (left > 0) {
        std::memcpy(HashBuffer, in, left);
        Index = left;
    }
}

void TDCP_sha1::Final(void *Digest)
{
    if (!fInitialized)
        throw EDCP_hash(DcpMessages::HashNotInitialized);
    // Index is always below 64 here, because Update compresses the buffer as soon as it fills.
    HashBuffer[Index] = 0x80;
    // With Index 55 the marker sits at byte 55 and the length fills bytes 56 to 63 of the same
    // block. From Index 56 on, the marker's block is compressed first, and compressBuffer's wipe
    // leaves the next block zero up to the length.
    if (Index >= 56)
        compressBuffer();
    storeBigEndian(HashBuffer + 56, LenHi);
    storeBigEndian(HashBuffer + 60, LenLo);
    compressBuffer();
    auto *out = static_cast<std::uint8_t *>(Digest);
    for (int i = 0; i < 5; ++i)
        storeBigEndian(out + 4 * i, CurrentHash[i]);
    Burn();
}

bool TDCP_sha1::SelfTest()
{
    static const std::uint8_t expected1[DigestBytes] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81,
                                                        0x6A, 0xBA, 0x3E, 0x25, 0x71, 0x78, 0x50,
                                                        0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
    static const std::uint8_t expected2[DigestBytes] = {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2,
                                                        0x6E, 0xBA, 0xAE, 0x4A, 0xA1, 0xF9, 0x51,
                                                        0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1};
    TDCP_sha1 hash;
    std::uint8_t digest[DigestBytes];
    hash.Init();
    hash.UpdateStr(QByteArrayLiteral("abc"));
    hash.Final(digest);
    // The second message is 56 bytes long, so it takes the two-block padding path in Final.
    const bool first = std::memcmp(digest, expected1, DigestBytes) == 0;
    hash.Init();
    hash.UpdateStr(QByteArrayLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
    hash.Final(digest);
    const bool second = std::memcmp(digest, expected2, DigestBytes) == 0;
    return first && second;
}
