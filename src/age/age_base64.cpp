/*
 * Encodes and strictly decodes standard-alphabet Base64. encodeUnpadded strips what encodePadded
 * adds, while decodePadded checks the length, strips the padding and hands the rest to
 * decodeUnpadded, where every character and leftover bit is checked.
 */
#include "age/age_base64.h"

#include <array>

namespace AgeBase64 {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its 6-bit value, or to -1 for any byte outside the alphabet, '=' included, so
// '=' anywhere but the stripped end is refused.
constexpr std::array<signed char, 256> makeValues()
{
    std::array<signed char, 256> values{};
    for (auto &v : values)
        v = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 256> Values = makeValues();

} // namespace

QByteArray encodeUnpadded(QByteArrayView data)
{
    QByteArray text = encodePadded(data);
    while (text.endsWith('='))
        text.chop(1);
    return text;
}

QByteArray encodePadded(QByteArrayView data)
{
    QByteArray text;
    text.reserve((data.size() + 2) / 3 * 4);
    const auto *in = reinterpret_cast<const unsigned char *>(data.data());
    qsizetype i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        text.append(Alphabet[v >> 18]).append(Alphabet[(v >> 12) & 63]);
        text.append(Alphabet[(v >> 6) & 63]).append(Alphabet[v & 63]);
    }
    // One leftover byte gives two characters and "==", two give three characters and "="; for
    // example, "A" encodes as "QQ==".
    const qsizetype rest = data.size() - i;
    if (rest > 0) {
        const unsigned v = unsigned(in[i]) << 16 | (rest == 2 ? unsigned(in[i + 1]) << 8 : 0u);
        text.append(Alphabet[v >> 18]).append(Alphabet[(v >> 12) & 63]);
        text.append(rest == 2 ? Alphabet[(v >> 6) & 63] : '=').append('=');
    }
    return text;
}

// Takes 6 bits per character and emits a byte whenever 8 have gathered. For example, "QQ" is 12
// bits: one byte 'A' and 4 leftover bits, which must be zero, so "QR" is refused.
std::optional<QByteArray> decodeUnpadded(QByteArrayView text)
{
    // A length of 4k+1 leaves 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = Values[static_cast<unsigned char>(c)];
        if (v < 0)
            return std::nullopt;
        bits = bits << 6 | unsigned(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.append(char((bits >> count) & 0xFF));
        }
    }
    // Leftover bits must be zero: only one text spells these bytes.
    if ((bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decodePadded(QByteArrayView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // "==" is tested first; a text such as "Q===" still leaves '=' behind and fails in
    // decodeUnpadded.
    if (text.endsWith("=="))
        padding = 2;
    else if (text.endsWith('='))
        padding = 1;
    return decodeUnpadded(text.first(text.size() - padding));
}

} // namespace AgeBase64
