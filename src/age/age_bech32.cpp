/*
 * Encodes and decodes Bech32 strings: the human-readable part, a '1', data regrouped from bytes
 * into 5-bit values, and a six-value checksum. polymod and polymodHrp compute the checksum,
 * convertBits regroups bits in either direction, and groupsFor sizes the buffers ahead of it.
 * Working copies of the string and of the 5-bit values live in Scratch buffers, which are wiped on
 * destruction.
 */
#include "age/age_bech32.h"

#include "crypto/secure_wipe.h"

#include <cstdint>

namespace AgeBech32 {

namespace {

// Character for each 5-bit value, by position.
constexpr char Charset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// An identity spells a secret key: every working copy of it lives in one of these, sized up
// front so that no growing leaves an old buffer behind, and is wiped when it goes.
struct Scratch
{
    QByteArray bytes;
    explicit Scratch(qsizetype capacity) { bytes.reserve(capacity); }
    ~Scratch() { secureWipe(bytes.data(), size_t(bytes.size())); }
    // Copying is disabled so each buffer is wiped only by its own destructor.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

constexpr std::uint32_t Generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};

// The checksum's running state over more values; it starts at 1.
std::uint32_t polymod(std::uint32_t chk, QByteArrayView values)
{
    // Each value is shifted in 5 bits at a time, and each set bit among the 5 bits pushed out
    // selects a generator word to XOR in.
    for (char value : values) {
        const std::uint32_t top = chk >> 25;
        chk = (chk & 0x1ffffff) << 5 ^ std::uint32_t(static_cast<unsigned char>(value));
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                chk ^= Generator[i];
    }
    return chk;
}

std::uint32_t polymodHrp(QByteArrayView hrp)
{
    // Expands the hrp for the checksum: each character's high 3 bits, a zero, then each
    // character's low 5 bits.
    QByteArray expanded;
    for (char c : hrp)
        expanded.append(char(static_cast<unsigned char>(c) >> 5));
    expanded.append('\0');
    for (char c : hrp)
        expanded.append(char(c & 31));
    return polymod(1, expanded);
}

// Regroups bits into out (which has the room); pad adds the zero bits a last group needs
// (encoding), otherwise leftover bits must be fewer than fromBits and zero (decoding).
bool convertBits(QByteArrayView in, int fromBits, int toBits, bool pad, QByteArray &out)
{
    std::uint32_t acc = 0;
    int bits = 0;
    const std::uint32_t maxValue = (1u << toBits) - 1;
    bool ok = true;
    for (char c : in) {
        const auto value = std::uint32_t(static_cast<unsigned char>(c));
        // A value wider than fromBits refuses the input.
        if (value >> fromBits) {
            ok = false;
            break;
        }
        acc = acc << fromBits | value;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.append(char((acc >> bits) & maxValue));
        }
    }
    if (ok && pad) {
        if (bits > 0)
            out.append(char((acc << (toBits - bits)) & maxValue));
    } else if (ok) {
        // When decoding, fewer than fromBits bits may be left over and they must be zero; for
        // example, 52 groups are 260 bits: 32 bytes and 4 zero bits.
        ok = bits < fromBits && ((acc << (toBits - bits)) & maxValue) == 0;
    }
    // acc held bits of the input, which may be a secret key.
    secureWipe(&acc, sizeof acc);
    return ok;
}

qsizetype groupsFor(qsizetype size, int fromBits, int toBits)
{
    // Ceiling of size * fromBits / toBits; for example, 32 bytes give 52 five-bit groups.
    return (size * fromBits + toBits - 1) / toBits;
}

} // namespace

QByteArray encode(QByteArrayView hrp, QByteArrayView data, bool upperCase)
{
    Scratch values(groupsFor(data.size(), 8, 5));
    convertBits(data, 8, 5, true, values.bytes);
    const QByteArray checksumZeros(6, '\0');
    // The checksum runs over the expanded hrp, the data values and six zero values, then is XORed
    // with 1, so decode's run over hrp, data and checksum comes out 1.
    const std::uint32_t mod = polymod(polymod(polymodHrp(hrp), values.bytes), checksumZeros) ^ 1;
    QByteArray out;
    out.reserve(hrp.size() + 1 + values.bytes.size() + 6);
    out.append(hrp).append('1');
    for (char v : values.bytes)
        out.append(Charset[int(v)]);
    // Spells the 30 checksum bits as six characters, most significant group first.
    for (int i = 0; i < 6; ++i)
        out.append(Charset[(mod >> (5 * (5 - i))) & 31]);
    if (upperCase)
        for (char &c : out)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return out;
}

std::optional<Decoded> decode(QByteArrayView text)
{
    bool lower = false;
    bool upper = false;
    // Only printable ASCII without space (33 to 126) is allowed, and the two cases may not be
    // mixed.
    for (char c : text) {
        if (c < 33 || c > 126)
            return std::nullopt;
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
    }
    if (lower && upper)
        return std::nullopt;
    Scratch s(text.size());
    for (char c : text)
        s.bytes.append(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    // The last '1' separates, since the hrp may hold '1' but the data charset has none. A missing
    // separator or an empty hrp is refused, and at least six checksum characters must follow;
    // "age1" plus six characters is the shortest form, with no data.
    const qsizetype separator = s.bytes.lastIndexOf('1');
    if (separator < 1 || separator + 7 > s.bytes.size())
        return std::nullopt;
    Scratch values(s.bytes.size() - separator - 1);
    for (char c : QByteArrayView(s.bytes).sliced(separator + 1)) {
        const char *at = std::char_traits<char>::find(Charset, 32, c);
        if (!at)
            return std::nullopt;
        values.bytes.append(char(at - Charset));
    }
    const QByteArray hrp = s.bytes.first(separator);
    if (polymod(polymodHrp(hrp), values.bytes) != 1)
        return std::nullopt;
    // Drops the six checksum values before regrouping.
    const QByteArrayView groups = QByteArrayView(values.bytes).first(values.bytes.size() - 6);
    Decoded decoded{hrp, {}};
    decoded.data.reserve(groupsFor(groups.size(), 5, 8));
    if (!convertBits(groups, 5, 8, false, decoded.data)) {
        secureWipe(decoded.data.data(), size_t(decoded.data.size()));
        return std::nullopt;
    }
    return decoded;
}

} // namespace AgeBech32
