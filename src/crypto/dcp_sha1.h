#pragma once

#include "crypto/dcp_hash.h"

#include <cstdint>

// SHA-1 (FIPS 180): turns a passphrase into the RC4 key.
class TDCP_sha1 final : public TDCP_hash
{
public:
    explicit TDCP_sha1(TComponent *AOwner = nullptr) : TDCP_hash(AOwner) {}
    ~TDCP_sha1() override;

    static int GetId() { return 2; }
    static QString GetAlgorithm() { return QStringLiteral("SHA1"); }
    static int GetHashSize() { return 160; }
    static bool SelfTest();

    int Id() const override { return GetId(); }
    QString Algorithm() const override { return GetAlgorithm(); }
    int HashSize() const override { return GetHashSize(); }

    void Init() override;
    void Final(void *Digest) override;
    void Burn() override;
    void Update(const void *Buffer, std::uint32_t Size) override;

    static constexpr int DigestBytes = 20;

private:
    // Compresses one 64-byte block into CurrentHash and wipes the message schedule.
    void compress(const std::uint8_t *block);
    // Compresses HashBuffer, then zeroes it and Index.
    void compressBuffer();

    std::uint32_t LenHi = 0;
    std::uint32_t LenLo = 0;
    std::uint32_t Index = 0;
    std::uint32_t CurrentHash[5] = {};
    std::uint8_t HashBuffer[64] = {};
};

inline constexpr TDCP_hashclass Sha1Class = TDCP_hashclass::of<TDCP_sha1>();
