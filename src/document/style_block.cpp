/*
 * Writes and reads the container's style block for the document map's three styles GrupFont,
 * PodGrupFont and GrItemFont. CreateArrayBookMarkStyle lays out the length, the flags, the names
 * joined with ";" as little-endian UTF-16, then each numeric field for all three styles in turn.
 * CreateBookMarkStyle reads a body in that same order, starting at the flags byte, into a copy of
 * the state, and copies it back to the caller only once the whole body has been read.
 */
#include "document/style_block.h"

#include "platform/codepage.h"

#include <QtEndian>

#include <array>

namespace {

std::array<TAttribFont *, 3> stylesOf(TFontBookmark &b)
{
    // This order is the order of the names and of every field run in the block; both overloads and
    // both directions rely on it.
    return {&b.GrupFont, &b.PodGrupFont, &b.GrItemFont};
}

std::array<const TAttribFont *, 3> stylesOf(const TFontBookmark &b)
{
    return {&b.GrupFont, &b.PodGrupFont, &b.GrItemFont};
}

std::uint8_t typeFlag(TType_doc type)
{
    switch (type) {
    case TType_doc::Crp:
        return StyleBlock::FlagCrp;
    case TType_doc::CrpTxT:
        return StyleBlock::FlagCrpTxT;
    case TType_doc::Rtf:
        return StyleBlock::FlagRtf;
    case TType_doc::TxT:
        return StyleBlock::FlagTxT;
    case TType_doc::New:
    case TType_doc::None:
        break;
    }
    return 0;
}

class BlockWriter
{
public:
    explicit BlockWriter(TDArrayByteTmp &d, qsizetype pos) : m_d(d), m_pos(pos) {}
    void int32(std::int32_t v)
    {
        qToLittleEndian(v, m_d.data() + m_pos);
        m_pos += 4;
    }
    void byte(std::uint8_t v) { m_d[m_pos++] = static_cast<char>(v); }

private:
    TDArrayByteTmp &m_d;
    qsizetype m_pos;
};

// A stored name in the code page, cut to MaxNameLength bytes at a character boundary: half a
// double-byte character would read back as another character, or as "?".
QByteArray styleName(QStringView name, int codePage)
{
    // Every character takes at least one byte, and at most two UTF-16 units.
    name = name.first(std::min<qsizetype>(name.size(), 2 * TAttribFont::MaxNameLength));
    QByteArray bytes = CodePage::fromUnicode(name, codePage);
    // Re-encoding after each chop, rather than cutting the bytes, keeps every multi-byte character
    // whole; a surrogate pair is dropped as one unit.
    while (bytes.size() > TAttribFont::MaxNameLength) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() && name[name.size() - 2].isHighSurrogate()
                      ? 2
                      : 1);
        bytes = CodePage::fromUnicode(name, codePage);
    }
    return bytes;
}

} // namespace

std::uint32_t CreateArrayBookMarkStyle(const DocStyleState &EditWin, TDArrayByteTmp &D, int codePage)
{
    const auto styles = stylesOf(EditWin.FntBookMark);
    QString names;
    for (const TAttribFont *style : styles)
        names += CodePage::toUnicode(style->Name, codePage) + QLatin1Char(';');
    const auto textBytes = static_cast<std::uint32_t>(2 * names.size());

    // 4 length bytes, 1 flags byte, 4 for T, T name bytes, 12 × 4 and 3 style bytes give 60 + T.
    // For example, names "A;B;C;" are 6 UTF-16 units, so T = 12 and the block is 72 bytes.
    D = TDArrayByteTmp(qsizetype(60 + textBytes), '\0');
    std::uint8_t flags = typeFlag(EditWin.Type_Doc);
    // typeFlag only ever returns a value with bit 0 clear, so inverting it here sets FlagShowMap.
    if (EditWin.ShowMapDoc)
        flags = InvertBitByte(flags, 0);
    D[4] = static_cast<char>(flags);
    qToLittleEndian(textBytes, D.data() + 5);
    for (qsizetype i = 0; i < names.size(); ++i)
        qToLittleEndian(names[i].unicode(), D.data() + 9 + 2 * i);

    BlockWriter out(D, 9 + textBytes);
    for (const TAttribFont *style : styles)
        out.int32(style->Size);
    for (const TAttribFont *style : styles)
        out.int32(style->Color);
    for (const TAttribFont *style : styles)
        out.int32(style->BackColor);
    for (const TAttribFont *style : styles)
        out.int32(style->Charset);
    for (const TAttribFont *style : styles)
        out.byte(style->FS);

    // The length counts everything after itself: a 72-byte block stores 68, which is
    // FixedBodyBytes + T.
    qToLittleEndian(static_cast<std::uint32_t>(D.size() - 4), D.data());
    return static_cast<std::uint32_t>(D.size());
}

std::uint16_t TestBitByte(std::uint8_t B, std::uint16_t N)
{
    return N < 8 ? (B >> N) & 1 : 0;
}

std::uint8_t InvertBitByte(std::uint8_t B, std::uint16_t N)
{
    return N < 8 ? std::uint8_t(B ^ (1u << N)) : B;
}

std::uint16_t CreateBookMarkStyle(DocStyleState &EditWin, QByteArrayView D, int codePage)
{
    // flags (1) + T (4) + names (T) + twelve 32-bit fields + three style bytes
    if (D.size() < 5)
        return 0;
    // The body starts at the flags byte, so T sits at offsets 1 to 4 rather than after a length
    // field.
    const std::uint32_t textBytes = qFromLittleEndian<std::uint32_t>(D.data() + 1);
    // Computed in 64 bits so that a huge T cannot wrap around and pass the size check.
    const qint64 needed = 5 + qint64(textBytes) + 12 * 4 + 3;
    if (D.size() < needed)
        return 0;

    DocStyleState state = EditWin;
    const auto flags = static_cast<std::uint8_t>(D[0]);
    state.ShowMapDoc = TestBitByte(flags, 0) == 1;
    // The highest type bit that is set wins. When no type bit is set, Type_Doc keeps the value
    // copied from EditWin.
    if (TestBitByte(flags, 7))
        state.Type_Doc = TType_doc::Crp;
    else if (TestBitByte(flags, 6))
        state.Type_Doc = TType_doc::CrpTxT;
    else if (TestBitByte(flags, 5))
        state.Type_Doc = TType_doc::Rtf;
    else if (TestBitByte(flags, 4))
        state.Type_Doc = TType_doc::TxT;

    // With an odd T the last byte belongs to no character; the numeric fields are still read from
    // offset 5 + T.
    QString names(qsizetype(textBytes / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = QChar(qFromLittleEndian<std::uint16_t>(D.data() + 5 + 2 * i));

    const auto styles = stylesOf(state.FntBookMark);
    qsizetype from = 0;
    for (TAttribFont *style : styles) {
        // A part that lacks its ";" gives an empty name.
        const qsizetype end = from <= names.size() ? names.indexOf(QLatin1Char(';'), from) : -1;
        if (end < 0) {
            style->Name.clear();
            from = names.size() + 1;
            continue;
        }
        // The name is converted back to the code page and cut to MaxNameLength bytes.
        style->Name = styleName(QStringView(names).mid(from, end - from), codePage);
        from = end + 1;
    }

    const char *p = D.data() + 5 + textBytes;
    auto int32 = [&p] {
        const auto v = qFromLittleEndian<std::int32_t>(p);
        p += 4;
        return v;
    };
    for (TAttribFont *style : styles)
        style->Size = int32();
    for (TAttribFont *style : styles)
        style->Color = int32();
    for (TAttribFont *style : styles)
        style->BackColor = int32();
    for (TAttribFont *style : styles)
        style->Charset = int32();
    for (TAttribFont *style : styles)
        style->FS = static_cast<std::uint8_t>(*p++);

    EditWin = state;
    return 1;
}
