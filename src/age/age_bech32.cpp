#include "age/age_bech32.h"

#include <cstdint>

namespace AgeBech32 {

namespace {

constexpr char Charset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::uint32_t polymod(const QByteArray &values)
{
    constexpr std::uint32_t Generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t chk = 1;
    for (char value : values) {
        const std::uint32_t top = chk >> 25;
        chk = (chk & 0x1ffffff) << 5 ^ std::uint32_t(static_cast<unsigned char>(value));
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                chk ^= Generator[i];
    }
    return chk;
}

QByteArray expandHrp(QByteArrayView hrp)
{
    QByteArray out;
    for (char c : hrp)
        out.append(char(static_cast<unsigned char>(c) >> 5));
    out.append('\0');
    for (char c : hrp)
        out.append(char(c & 31));
    return out;
}

// Regroups bits; pad adds the zero bits a last group needs (encoding), otherwise leftover bits
// must be fewer than fromBits and zero (decoding).
std::optional<QByteArray> convertBits(QByteArrayView in, int fromBits, int toBits, bool pad)
{
    std::uint32_t acc = 0;
    int bits = 0;
    const std::uint32_t maxValue = (1u << toBits) - 1;
    QByteArray out;
    for (char c : in) {
        const auto value = std::uint32_t(static_cast<unsigned char>(c));
        if (value >> fromBits)
            return std::nullopt;
        acc = acc << fromBits | value;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.append(char((acc >> bits) & maxValue));
        }
    }
    if (pad) {
        if (bits > 0)
            out.append(char((acc << (toBits - bits)) & maxValue));
    } else if (bits >= fromBits || ((acc << (toBits - bits)) & maxValue) != 0) {
        return std::nullopt;
    }
    return out;
}

} // namespace

QByteArray encode(QByteArrayView hrp, QByteArrayView data, bool upperCase)
{
    const QByteArray values = *convertBits(data, 8, 5, true);
    QByteArray check = expandHrp(hrp) + values + QByteArray(6, '\0');
    const std::uint32_t mod = polymod(check) ^ 1;
    QByteArray out = hrp.toByteArray() + '1';
    for (char v : values)
        out.append(Charset[int(v)]);
    for (int i = 0; i < 6; ++i)
        out.append(Charset[(mod >> (5 * (5 - i))) & 31]);
    return upperCase ? out.toUpper() : out;
}

std::optional<Decoded> decode(QByteArrayView text)
{
    bool lower = false;
    bool upper = false;
    for (char c : text) {
        if (c < 33 || c > 126)
            return std::nullopt;
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
    }
    if (lower && upper)
        return std::nullopt;
    const QByteArray s = text.toByteArray().toLower();
    const qsizetype separator = s.lastIndexOf('1');
    if (separator < 1 || separator + 7 > s.size())
        return std::nullopt;
    QByteArray values;
    for (char c : QByteArrayView(s).sliced(separator + 1)) {
        const char *at = std::char_traits<char>::find(Charset, 32, c);
        if (!at)
            return std::nullopt;
        values.append(char(at - Charset));
    }
    const QByteArray hrp = s.first(separator);
    if (polymod(expandHrp(hrp) + values) != 1)
        return std::nullopt;
    const auto data = convertBits(QByteArrayView(values).first(values.size() - 6), 5, 8, false);
    if (!data)
        return std::nullopt;
    return Decoded{hrp, *data};
}

} // namespace AgeBech32
