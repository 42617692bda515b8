#pragma once

#include "crypto/dcp_cipher.h"

#include <cstdint>

// RC4 as every stored format of the program uses it: the indices i and j restart at zero on
// every Encrypt/Decrypt call while the permutation carries over, so a message's ciphertext
// depends on how it was cut into calls; Reset rewinds to the permutation the key schedule left.
class TDCP_rc4 : public TDCP_cipher
{
public:
    explicit TDCP_rc4(TComponent *AOwner = nullptr);
    ~TDCP_rc4() override;

    static int GetId() { return 19; }
    static QString GetAlgorithm() { return QStringLiteral("RC4"); }
    static int GetMaxKeySize() { return 2048; }
    static bool SelfTest();

    int Id() const override { return GetId(); }
    QString Algorithm() const override { return GetAlgorithm(); }
    int MaxKeySize() const override { return GetMaxKeySize(); }

    void Init(const void *Key, std::uint32_t Size, const void *InitVector = nullptr) override;
    void Burn() override;
    void Reset() override;
    void Encrypt(const void *Indata, void *Outdata, std::uint32_t Size) override;
    void Decrypt(const void *Indata, void *Outdata, std::uint32_t Size) override;

private:
    void transform(const void *Indata, void *Outdata, std::uint32_t Size);

    std::uint8_t KeyData[256];
    std::uint8_t KeyOrg[256];
};
