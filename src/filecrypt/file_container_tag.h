#pragma once

// The plain tag at the start of an encrypted file container: "CRPFLSv" and the version in two
// decimal digits, one byte per character.
namespace FileContainer {
inline constexpr char Magic[] = "CRPFLSv";
inline constexpr int MagicLength = 7;
inline constexpr int TagLength = 9;
inline constexpr int CurrentVersion = 31;
// Readers compare only the first version digit: tags ending in 30 to 39 read as this version.
inline constexpr char VersionFirstDigit = '3';
} // namespace FileContainer
