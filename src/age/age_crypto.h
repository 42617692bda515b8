#pragma once

#include "crypto/secure_wipe.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Thin wrappers over OpenSSL's libcrypto for what age needs. Every function reports failure
// with false; none throws.
namespace AgeCrypto {

inline constexpr std::size_t KeyBytes = 32;
inline constexpr std::size_t TagBytes = 16;
inline constexpr std::size_t FileKeyBytes = 16;

// A fixed-size secret that wipes itself.
template <std::size_t N> struct Secret
{
    std::array<std::uint8_t, N> bytes{};
    Secret() = default;
    Secret(const Secret &other) : bytes(other.bytes) {}
    Secret &operator=(const Secret &other)
    {
        bytes = other.bytes;
        return *this;
    }
    ~Secret() { secureWipe(bytes.data(), N); }
    std::uint8_t *data() { return bytes.data(); }
    const std::uint8_t *data() const { return bytes.data(); }
    static constexpr std::size_t size() { return N; }
};
using Key = Secret<KeyBytes>;
using FileKey = Secret<FileKeyBytes>;

[[nodiscard]] bool randomBytes(void *out, std::size_t size);

// HKDF-SHA-256 into out (out.size() bytes).
[[nodiscard]] bool hkdfSha256(QByteArrayView ikm, QByteArrayView salt, QByteArrayView info, std::uint8_t *out,
                              std::size_t outSize);
[[nodiscard]] bool hmacSha256(QByteArrayView key, QByteArrayView data, std::uint8_t out[32]);
// scrypt with r = 8, p = 1 and N = 2^logN.
[[nodiscard]] bool scrypt(QByteArrayView passphrase, QByteArrayView salt, int logN, Key &out);

// X25519: the public key of a secret scalar, and a shared secret. sharedSecret fails for an
// all-zero result (a low-order or identity share), as age demands.
[[nodiscard]] bool x25519Public(const Key &secret, std::uint8_t publicKey[32]);
[[nodiscard]] bool x25519Shared(const Key &secret, const std::uint8_t peer[32], Key &shared);

// One ChaCha20-Poly1305 context reused for every call (the STREAM chunks use the same key,
// only the nonce changes). Output holds the ciphertext and the 16-byte tag after it.
class ChaChaPoly
{
public:
    ChaChaPoly();
    ~ChaChaPoly();
    ChaChaPoly(const ChaChaPoly &) = delete;
    ChaChaPoly &operator=(const ChaChaPoly &) = delete;

    [[nodiscard]] bool seal(const std::uint8_t key[32], const std::uint8_t nonce[12], const std::uint8_t *in,
                            std::size_t size, std::uint8_t *out);
    // in holds size bytes of ciphertext followed by the tag; out gets size bytes. False when the
    // tag does not match (out must then be ignored).
    [[nodiscard]] bool open(const std::uint8_t key[32], const std::uint8_t nonce[12], const std::uint8_t *in,
                            std::size_t size, std::uint8_t *out);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace AgeCrypto
