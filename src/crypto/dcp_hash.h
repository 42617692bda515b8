#pragma once

#include "crypto/dcp_component.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// The abstract hash. The identity (GetId, GetAlgorithm, GetHashSize, SelfTest) belongs to the
// class and is asked without an instance; the virtual Id/Algorithm/HashSize answer it for the
// class of an instance.
class TDCP_hash : public TComponent
{
public:
    explicit TDCP_hash(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    ~TDCP_hash() override = default;

    static int GetId() { return -1; }
    static QString GetAlgorithm() { return {}; }
    static int GetHashSize() { return -1; }
    static bool SelfTest() { return false; }

    virtual int Id() const { return GetId(); }
    virtual QString Algorithm() const { return GetAlgorithm(); }
    virtual int HashSize() const { return GetHashSize(); }

    virtual void Init() {}
    virtual void Final(void *Digest) { (void)Digest; }
    virtual void Burn() {}
    virtual void Update(const void *Buffer, std::uint32_t Size)
    {
        (void)Buffer;
        (void)Size;
    }

    // Reads up to Size bytes in 8192-byte pieces; a failed read counts as 0 bytes.
    void UpdateStream(QIODevice &Stream, std::uint32_t Size);
    // The string's bytes only: no terminator, no length prefix.
    void UpdateStr(const QByteArray &Str);

    bool Initialized() const { return fInitialized; }

protected:
    bool fInitialized = false;
};

// A reference to a hash class, not to an instance: creates instances and answers the
// class-level functions.
struct TDCP_hashclass
{
    int (*GetId)();
    QString (*GetAlgorithm)();
    int (*GetHashSize)();
    bool (*SelfTest)();
    std::unique_ptr<TDCP_hash> (*Create)(TComponent *AOwner);

    template <class Hash> static constexpr TDCP_hashclass of()
    {
        return {
            &Hash::GetId, &Hash::GetAlgorithm, &Hash::GetHashSize, &Hash::SelfTest,
            [](TComponent *owner) -> std::unique_ptr<TDCP_hash> { return std::make_unique<Hash>(owner); }};
    }
};
