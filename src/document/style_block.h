#pragma once

#include "document/doc_types.h"

#include <QByteArrayView>

#include <cstdint>

// The style block of a document container: 4-byte body length L, then the body (flags, the
// three style names as UTF-16 text, twelve 32-bit fields and three style bytes).
namespace StyleBlock {
inline constexpr int FixedBodyBytes = 56; // L = FixedBodyBytes + T
inline constexpr std::uint8_t FlagShowMap = 0x01;
inline constexpr std::uint8_t FlagTxT = 0x10;
inline constexpr std::uint8_t FlagRtf = 0x20;
inline constexpr std::uint8_t FlagCrpTxT = 0x40;
inline constexpr std::uint8_t FlagCrp = 0x80;
} // namespace StyleBlock

// Bit N (0 = least significant) of B: 1 when set. Bits beyond the byte read as 0.
std::uint16_t TestBitByte(std::uint8_t B, std::uint16_t N);
// B with bit N inverted; beyond the byte, B unchanged.
std::uint8_t InvertBitByte(std::uint8_t B, std::uint16_t N);

// Builds the whole plaintext block (length field included) into D; returns D's length.
std::uint32_t CreateArrayBookMarkStyle(const DocStyleState &EditWin, TDArrayByteTmp &D, int codePage);

// Applies a decrypted block body (starting with the flags byte) to a freshly made document
// state. Returns 1 on success, 0 when the body is shorter than its own fields need, in which
// case EditWin is left untouched.
std::uint16_t CreateBookMarkStyle(DocStyleState &EditWin, QByteArrayView D, int codePage);
