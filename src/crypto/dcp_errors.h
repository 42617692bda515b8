#pragma once

#include <stdexcept>

// Raised by ciphers and by InitStr.
class EDCP_cipher : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised by hashes.
class EDCP_hash : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised by the stream operations when the output takes fewer bytes than it was given
// (a full disk, for one), so that a truncated result is never reported as written.
class StreamWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace DcpMessages {
inline constexpr const char *InvalidKeySize = "Invalid key size";
inline constexpr const char *CipherNotInitialized = "Cipher not initialized";
inline constexpr const char *HashNotInitialized = "Hash not initialized";
inline constexpr const char *DigestAllocation = "Unable to allocate sufficient memory for hash digest";
inline constexpr const char *StreamWrite = "Stream write error";
} // namespace DcpMessages
