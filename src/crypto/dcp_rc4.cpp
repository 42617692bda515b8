#include "crypto/dcp_rc4.h"

#include "crypto/dcp_errors.h"
#include "crypto/secure_wipe.h"

#include <QtEndian>

#include <cstring>

TDCP_rc4::TDCP_rc4(TComponent *AOwner) : TDCP_cipher(AOwner)
{
    // A new cipher is unkeyed with its key material already wiped.
    Burn();
}

TDCP_rc4::~TDCP_rc4()
{
    if (fInitialized)
        Burn();
}

void TDCP_rc4::Init(const void *Key, std::uint32_t Size, const void *InitVector)
{
    TDCP_cipher::Init(Key, Size, InitVector);
    const std::uint32_t keyBytes = Size / 8;
    if (keyBytes == 0) {
        // 4 bits pass the generic check but leave no whole key byte to schedule.
        Burn();
        throw EDCP_cipher(DcpMessages::InvalidKeySize);
    }
    const auto *key = static_cast<const std::uint8_t *>(Key);
    for (int n = 0; n < 256; ++n)
        KeyData[n] = std::uint8_t(n);
    std::uint8_t j = 0;
    for (std::uint32_t n = 0; n < 256; ++n) {
        j = std::uint8_t(j + KeyData[n] + key[n % keyBytes]);
        std::swap(KeyData[n], KeyData[j]);
    }
    std::memcpy(KeyOrg, KeyData, sizeof KeyOrg);
}

void TDCP_rc4::Burn()
{
    secureWipe(KeyOrg, sizeof KeyOrg, 0xFF);
    secureWipe(KeyData, sizeof KeyData, 0xFF);
    TDCP_cipher::Burn();
}

void TDCP_rc4::Reset()
{
    std::memcpy(KeyData, KeyOrg, sizeof KeyData);
}

void TDCP_rc4::transform(const void *Indata, void *Outdata, std::uint32_t Size)
{
    if (!fInitialized)
        throw EDCP_cipher(DcpMessages::CipherNotInitialized);
    const auto *in = static_cast<const std::uint8_t *>(Indata);
    auto *out = static_cast<std::uint8_t *>(Outdata);

    // The permutation is worked on as 32-bit cells: byte cells cost partial-register merges on
    // every swap. It is copied in and back once per call, which 8192-byte calls amortise.
    std::uint32_t s[256];
    for (int n = 0; n < 256; ++n)
        s[n] = KeyData[n];

    // i and j start at zero on every call: the stored formats rely on it.
    std::uint32_t i = 0, j = 0;
    // t is s[i] of the coming step, read before the current swap stores so the loads do not
    // wait for the stores; the swap itself may have moved the old t into that cell.
    std::uint32_t t = s[1];
    auto next = [&s, &i, &j, &t]() -> std::uint64_t {
        i = (i + 1) & 0xFF;
        j = (j + t) & 0xFF;
        const std::uint32_t following = (i + 1) & 0xFF;
        const std::uint32_t ahead = s[following];
        const std::uint32_t u = s[j];
        s[i] = u;
        s[j] = t;
        const std::uint32_t key = s[(t + u) & 0xFF];
        t = j == following ? t : ahead;
        return key;
    };
    std::uint32_t k = 0;
    // Eight keystream bytes gathered into one word, one XOR per eight bytes.
    for (; k + 8 <= Size; k += 8) {
        std::uint64_t ks = next();
        ks |= next() << 8;
        ks |= next() << 16;
        ks |= next() << 24;
        ks |= next() << 32;
        ks |= next() << 40;
        ks |= next() << 48;
        ks |= next() << 56;
        std::uint64_t block;
        std::memcpy(&block, in + k, 8);
        block ^= qToLittleEndian(ks);
        std::memcpy(out + k, &block, 8);
    }
    for (; k < Size; ++k)
        out[k] = std::uint8_t(in[k] ^ next());

    for (int n = 0; n < 256; ++n)
        KeyData[n] = std::uint8_t(s[n]);
    secureWipe(s, sizeof s);
}

void TDCP_rc4::Encrypt(const void *Indata, void *Outdata, std::uint32_t Size)
{
    transform(Indata, Outdata, Size);
}

void TDCP_rc4::Decrypt(const void *Indata, void *Outdata, std::uint32_t Size)
{
    transform(Indata, Outdata, Size);
}

bool TDCP_rc4::SelfTest()
{
    static const std::uint8_t key[5] = {0x61, 0x8A, 0x63, 0xD2, 0xFB};
    static const std::uint8_t plain[5] = {0xDC, 0xEE, 0x4C, 0xF9, 0x2C};
    static const std::uint8_t cipher[5] = {0xF1, 0x38, 0x29, 0xC9, 0xDE};
    TDCP_rc4 rc4;
    rc4.Init(key, 40, nullptr);
    std::uint8_t data[5];
    rc4.Encrypt(plain, data, 5);
    const bool encrypted = std::memcmp(data, cipher, 5) == 0;
    rc4.Reset();
    rc4.Decrypt(data, data, 5);
    const bool decrypted = std::memcmp(data, plain, 5) == 0;
    rc4.Burn();
    return encrypted && decrypted;
}
