#pragma once

#include <cstdint>

// Font style set as stored and as the rich-edit control reports it: bit 0 bold, bit 1 italic,
// bit 2 underline, bit 3 strike-out.
namespace FontStyle {
inline constexpr std::uint8_t Bold = 0x01;
inline constexpr std::uint8_t Italic = 0x02;
inline constexpr std::uint8_t Underline = 0x04;
inline constexpr std::uint8_t StrikeOut = 0x08;
inline constexpr std::uint8_t Mask = 0x0F;
} // namespace FontStyle
