#pragma once

#include "crypto/dcp_component.h"
#include "crypto/dcp_hash.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

// The abstract cipher. Life cycle: created (unkeyed, key material already wiped) -> keyed by
// Init or InitStr -> any number of transforms, with Reset wherever a stored field must begin at
// the start of the keystream -> Burn -> destroyed.
class TDCP_cipher : public TComponent
{
public:
    explicit TDCP_cipher(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    ~TDCP_cipher() override = default;

    static int GetId() { return -1; }
    static QString GetAlgorithm() { return {}; }
    static int GetMaxKeySize() { return -1; }
    static bool SelfTest() { return false; }

    virtual int Id() const { return GetId(); }
    virtual QString Algorithm() const { return GetAlgorithm(); }
    virtual int MaxKeySize() const { return GetMaxKeySize(); }

    // Burns a keyed cipher, then checks the key size (bits): it must be non-zero, a multiple
    // of 4 and not above MaxKeySize. A concrete Init calls this first.
    virtual void Init(const void *Key, std::uint32_t Size, const void *InitVector = nullptr);
    virtual void Burn() { fInitialized = false; }
    virtual void Reset() {}
    // Indata and Outdata may be the same buffer.
    virtual void Encrypt(const void *Indata, void *Outdata, std::uint32_t Size);
    virtual void Decrypt(const void *Indata, void *Outdata, std::uint32_t Size);
    // Encrypt in one call, then Base64; Base64-decode, then decrypt in one call.
    virtual QByteArray EncryptString(const QByteArray &Str);
    virtual QByteArray DecryptString(const QByteArray &Str);

    // Keys the cipher with the digest of the passphrase bytes under HashType.
    void InitStr(const QByteArray &Key, const TDCP_hashclass &HashType);

    // One cipher call per 8192-byte piece: the piece boundaries are part of every stored
    // format written with these, and a reader must use the same ones. Returns bytes read.
    std::uint32_t EncryptStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size);
    std::uint32_t DecryptStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size);

    bool Initialized() const { return fInitialized; }

    static constexpr std::uint32_t StreamPieceSize = 8192;

    // Watches a stream transfer piece by piece; the default watches nothing.
    class StreamObserver
    {
    public:
        virtual ~StreamObserver() = default;
        // Before each read; may throw to end the transfer.
        virtual void beforePiece() {}
        // After a piece went through the cipher and before it is written; `total` bytes read so far.
        virtual void pieceTransformed(std::uint32_t total) { (void)total; }
    };

protected:
    std::uint32_t transformStream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size, bool encrypt,
                                  StreamObserver *observer);

    bool fInitialized = false;
};
