#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Overwrites secret material in a way the optimiser may not drop as a dead store.
inline void secureWipe(void *data, std::size_t size, std::uint8_t value = 0)
{
#if defined(__GNUC__) || defined(__clang__)
    std::memset(data, value, size);
    // The buffer "escapes" into an opaque statement, so the stores must happen.
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    volatile auto *p = static_cast<volatile std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = value;
#endif
}
