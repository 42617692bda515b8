/*
 * Wraps OpenSSL for random bytes, HKDF-SHA-256, HMAC-SHA-256, scrypt, X25519 and
 * ChaCha20-Poly1305. Each function returns only true or false, false on an OpenSSL failure or an
 * output of the wrong length, without saying why. OpenSSL objects are held in unique_ptr with the
 * deleters below, so they are freed on every return path. ChaChaPoly keeps one cipher context and
 * reinitialises it with key and nonce on each seal or open.
 */
#include "age/age_crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <climits>

namespace AgeCrypto {

namespace {

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct KdfDeleter
{
    void operator()(EVP_KDF *kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxDeleter
{
    void operator()(EVP_KDF_CTX *ctx) const { EVP_KDF_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// OpenSSL's parameter lists take non-const pointers even for inputs.
void *mutableBytes(QByteArrayView view)
{
    // An empty view yields the address of a static byte, so OpenSSL is never handed a null data
    // pointer, even with length zero.
    static char empty = 0;
    return view.isEmpty() ? &empty : const_cast<char *>(view.data());
}

} // namespace

bool randomBytes(void *out, std::size_t size)
{
    // RAND_bytes takes an int count; larger requests are refused instead of truncated.
    return size <= INT_MAX && RAND_bytes(static_cast<unsigned char *>(out), int(size)) == 1;
}

bool hkdfSha256(QByteArrayView ikm, QByteArrayView salt, QByteArrayView info, std::uint8_t *out,
                std::size_t outSize)
{
    // HKDF is fetched from the default library context. With no mode parameter it extracts, then
    // expands to outSize bytes.
    const std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return false;
    const std::unique_ptr<EVP_KDF_CTX, KdfCtxDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return false;
    // Length 0 below makes OpenSSL take the string's length itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutableBytes(ikm), size_t(ikm.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutableBytes(salt), size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutableBytes(info), size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    return EVP_KDF_derive(ctx.get(), out, outSize, params) == 1;
}

bool hmacSha256(QByteArrayView key, QByteArrayView data, std::uint8_t out[32])
{
    unsigned int length = 0;
    // Success needs both a non-null result and exactly 32 bytes written to out.
    return HMAC(EVP_sha256(), key.data(), int(key.size()),
                reinterpret_cast<const unsigned char *>(data.data()), size_t(data.size()), out,
                &length) != nullptr &&
           length == 32;
}

bool scrypt(QByteArrayView passphrase, QByteArrayView salt, int logN, Key &out)
{
    // logN outside 1 to 40 is refused before n = 2^logN is formed.
    if (logN < 1 || logN > 40)
        return false;
    const std::uint64_t n = std::uint64_t(1) << logN;
    // scrypt's own buffer is 128 r N bytes; OpenSSL refuses anything above maxmem.
    const std::uint64_t maxmem = 128 * 8 * n + (std::uint64_t(1) << 20);
    // Fills the whole of out; its size is the derived key length.
    return EVP_PBE_scrypt(passphrase.data(), size_t(passphrase.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()), size_t(salt.size()), n, 8, 1,
                          maxmem, out.data(), out.size()) == 1;
}

bool x25519Public(const Key &secret, std::uint8_t publicKey[32])
{
    // Builds a key object from the raw secret and reads back the raw public key; anything but 32
    // bytes fails.
    const Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
    size_t length = 32;
    return key && EVP_PKEY_get_raw_public_key(key.get(), publicKey, &length) == 1 && length == 32;
}

bool x25519Shared(const Key &secret, const std::uint8_t peer[32], Key &shared)
{
    const Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
    const Pkey peerKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer, 32));
    if (!key || !peerKey)
        return false;
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    // length starts as the room in shared and must come back equal to it.
    size_t length = shared.size();
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peerKey.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1 || length != shared.size())
        return false;
    // OpenSSL already refuses an all-zero secret; the check stays in case that ever changes.
    std::uint8_t any = 0;
    // ORing every byte leaves any at zero only when every byte of shared is zero.
    for (std::uint8_t b : shared.bytes)
        any |= b;
    return any != 0;
}

struct ChaChaPoly::Context
{
    // EVP_CIPHER_CTX_new may return null, which seal and open check before use.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

ChaChaPoly::ChaChaPoly() : m_context(std::make_unique<Context>()) {}
ChaChaPoly::~ChaChaPoly() = default;

// out needs size + TagBytes bytes: the ciphertext, then the tag. No additional data is
// authenticated. Size 0 skips the update and still yields a tag.
bool ChaChaPoly::seal(const std::uint8_t key[32], const std::uint8_t nonce[12], const std::uint8_t *in,
                      std::size_t size, std::uint8_t *out)
{
    EVP_CIPHER_CTX *ctx = m_context->ctx;
    int length = 0;
    int final = 0;
    if (!ctx || size > INT_MAX || EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key, nonce) != 1)
        return false;
    if (size > 0 && EVP_EncryptUpdate(ctx, out, &length, in, int(size)) != 1)
        return false;
    return EVP_EncryptFinal_ex(ctx, out + length, &final) == 1 && std::size_t(length + final) == size &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, int(TagBytes), out + size) == 1;
}

// in holds size ciphertext bytes followed by the TagBytes tag. The tag is set after decryption and
// checked by EVP_DecryptFinal_ex. out is written before that check, so on false its contents must
// not be used.
bool ChaChaPoly::open(const std::uint8_t key[32], const std::uint8_t nonce[12], const std::uint8_t *in,
                      std::size_t size, std::uint8_t *out)
{
    EVP_CIPHER_CTX *ctx = m_context->ctx;
    int length = 0;
    int final = 0;
    if (!ctx || size > INT_MAX || EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key, nonce) != 1)
        return false;
    if (size > 0 && EVP_DecryptUpdate(ctx, out, &length, in, int(size)) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, int(TagBytes),
                            const_cast<std::uint8_t *>(in + size)) != 1)
        return false;
    return EVP_DecryptFinal_ex(ctx, out + length, &final) == 1 && std::size_t(length + final) == size;
}

} // namespace AgeCrypto
