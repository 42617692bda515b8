#pragma once

#include <cstddef>
#include <cstdint>

// Overwrites secret material in a way the optimiser may not drop as a dead store.
inline void secureWipe(void *data, std::size_t size, std::uint8_t value = 0)
{
    volatile auto *p = static_cast<volatile std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = value;
}
