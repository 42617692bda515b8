// RC4 in 8192-byte calls and SHA-1 over large buffers, each beside OpenSSL's libcrypto as the
// reference. Compare the bytes_per_second of a pair: ours / OpenSSL is the ratio.

#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Each iteration encrypts the whole 64 MiB buffer in 8192-byte calls, so that is 67108864 / 8192 =
// 8192 calls per iteration on each side.
constexpr std::size_t Piece = 8192;
constexpr std::size_t Total = 64 * 1024 * 1024;
// The same 20 bytes key both sides: our Init takes the length in bits (20 × 8 = 160), and
// RC4_set_key takes it in bytes (sizeof Key = 20).
const unsigned char Key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Built once on first use and shared by all four benchmarks. Byte i is (i × 131 + 7) truncated to
// 8 bits, so bytes 0, 1 and 2 are 7, 138 and 13.
std::vector<unsigned char> &buffer()
{
    static std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(Total);
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<unsigned char>(i * 131 + 7);
        return d;
    }();
    return data;
}

void Rc4Ours(benchmark::State &state)
{
    auto &data = buffer();
    TDCP_rc4 rc4;
    // The key schedule runs once, before the timed loop, so only the keystream work is measured.
    rc4.Init(Key, 160);
    for (auto _ : state) {
        for (std::size_t at = 0; at < Total; at += Piece)
            rc4.Encrypt(data.data() + at, data.data() + at, Piece);
        benchmark::DoNotOptimize(data.data());
    }
    // Iterations × 64 MiB gives the bytes_per_second that is compared across the pair.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Total));
}

void Rc4OpenSsl(benchmark::State &state)
{
    auto &data = buffer();
    RC4_KEY key;
    RC4_set_key(&key, sizeof Key, Key);
    for (auto _ : state) {
        for (std::size_t at = 0; at < Total; at += Piece) {
            // The stored formats restart the indices on every call; so does the reference.
            key.x = 0;
            key.y = 0;
            RC4(&key, Piece, data.data() + at, data.data() + at);
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Total));
}

void Sha1Ours(benchmark::State &state)
{
    auto &data = buffer();
    unsigned char digest[20];
    for (auto _ : state) {
        // A fresh hash per iteration, so each digest covers exactly the 64 MiB in one Update call.
        TDCP_sha1 hash;
        hash.Init();
        hash.Update(data.data(), Total);
        hash.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Total));
}

void Sha1OpenSsl(benchmark::State &state)
{
    auto &data = buffer();
    unsigned char digest[20];
    for (auto _ : state) {
        SHA_CTX ctx;
        SHA1_Init(&ctx);
        SHA1_Update(&ctx, data.data(), Total);
        SHA1_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Total));
}

} // namespace

BENCHMARK(Rc4Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Rc4OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha1OpenSsl)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
