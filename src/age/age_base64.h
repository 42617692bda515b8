#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Standard-alphabet Base64 as age uses it. Decoding is strict: a character outside the alphabet,
// a length no encoding has, or unused bits that are not zero (a second spelling of the same
// bytes) is refused, because the header MAC covers the text and two spellings would let a file
// change without its MAC changing meaning.
namespace AgeBase64 {
// Without padding (header arguments, stanza bodies, the MAC).
QByteArray encodeUnpadded(QByteArrayView data);
std::optional<QByteArray> decodeUnpadded(QByteArrayView text);
// With padding, length a multiple of four (the armour).
QByteArray encodePadded(QByteArrayView data);
std::optional<QByteArray> decodePadded(QByteArrayView text);
} // namespace AgeBase64
