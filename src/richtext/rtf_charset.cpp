/*
 * Maps RTF charset numbers to code pages and decodes RTF text bytes into UTF-16. For each code
 * page, a Table is built once per process and shared under a mutex. For every byte it holds either
 * the byte's single character or the length of the multi-byte sequence it leads. RtfByteDecoder
 * points at the arrays of its current table. decode appends stand-alone bytes directly, and
 * decodeSlow gathers a lead byte and its trail bytes across calls. decodeSequence converts a
 * complete sequence, caching double-byte results per decoder, and flush turns a sequence cut short
 * into U+FFFD.
 */
#include "richtext/rtf_charset.h"

#include "platform/codepage.h"

#include <map>
#include <mutex>

namespace RtfCharset {

int codePageForCharset(int charset)
{
    // Charset 0 is fixed to 1252 rather than the system's ANSI page; any number not listed gives
    // 0.
    switch (charset) {
    case 0:
        return 1252;
    case DefaultCharset:
        return CodePage::ansi();
    case SymbolCharset:
        return SymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437; // OEM_CHARSET
    default:
        return 0;
    }
}

} // namespace RtfCharset

struct RtfByteDecoder::Table
{
    int codePage = 0;
    // Set only by fillLeadBytes for UTF-8; decodeSlow then accepts only 10xxxxxx bytes as trail
    // bytes.
    bool utf8 = false;
    // The character of a byte standing alone; 0 = dropped or starts a longer sequence.
    char16_t single[256] = {};
    // 1 for a byte that stands alone, else the length of the sequence it starts (lead byte).
    quint8 sequenceLength[256] = {};
};

namespace {

using Table = RtfByteDecoder::Table;

constexpr int FallbackCodePage = 1252;

// Only the four double-byte pages and UTF-8 mark lead bytes; every other page keeps each length at
// 1. In UTF-8, C2–DF lead two bytes, E0–EF three and F0–F4 four, while C0, C1 and F5–FF stay
// single and become U+FFFD.
void fillLeadBytes(Table &table)
{
    auto lead = [&](int from, int to) {
        for (int b = from; b <= to; ++b)
            table.sequenceLength[b] = 2;
    };
    switch (table.codePage) {
    case 932:
        lead(0x81, 0x9F);
        lead(0xE0, 0xFC);
        break;
    case 936:
    case 949:
    case 950:
        lead(0x81, 0xFE);
        break;
    case CodePage::Utf8:
        table.utf8 = true;
        lead(0xC2, 0xDF);
        for (int b = 0xE0; b <= 0xEF; ++b)
            table.sequenceLength[b] = 3;
        for (int b = 0xF0; b <= 0xF4; ++b)
            table.sequenceLength[b] = 4;
        break;
    default:
        break;
    }
}

std::shared_ptr<const Table> buildTable(int codePage)
{
    auto table = std::make_shared<Table>();
    table->codePage = codePage;
    // Every length starts at 1, so fillLeadBytes only has to mark the leads.
    for (int b = 0; b < 256; ++b)
        table->sequenceLength[b] = 1;
    fillLeadBytes(*table);
    // Every code page we meet in RTF keeps ASCII in the lower half.
    for (int b = 0; b < 0x80; ++b)
        table->single[b] = char16_t(b);
    for (int b = 0x80; b < 0x100; ++b) {
        // Lead bytes keep a single value of 0, which makes decode's inline path hand them to
        // decodeSlow.
        if (table->sequenceLength[b] != 1)
            continue;
        if (codePage == RtfCharset::SymbolCodePage) {
            table->single[b] = char16_t(b);
            continue;
        }
        if (table->utf8) {
            // A UTF-8 byte of 0x80 or above that leads nothing is a stray trail byte or invalid.
            table->single[b] = QChar::ReplacementCharacter;
            continue;
        }
        // One conversion per byte: converting the whole range at once would let a code page
        // with combining marks (1258) merge neighbours.
        const char byte = char(b);
        const QString text = CodePage::toUnicode(QByteArrayView(&byte, 1), codePage);
        table->single[b] = text.size() == 1 ? text.at(0).unicode() : char16_t(QChar::ReplacementCharacter);
    }
    // Done last, so control bytes are dropped in every code page and only tab survives.
    for (int b = 0; b < 0x20; ++b)
        table->single[b] = b == '\t' ? u'\t' : 0;
    table->single[0x7F] = 0;
    return table;
}

std::shared_ptr<const Table> tableFor(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const Table>> tables;
    // The lock is held while a table is built, so each code page is built once.
    const std::lock_guard lock(mutex);
    if (auto it = tables.find(codePage); it != tables.end())
        return it->second;
    std::shared_ptr<const Table> table;
    // The symbol page is not a real code page, so the system is not asked whether it supports it.
    if (codePage == RtfCharset::SymbolCodePage) {
        table = buildTable(codePage);
    } else if (codePage > 0 && CodePage::isSupported(codePage)) {
        table = buildTable(codePage);
    } else if (codePage != FallbackCodePage) {
        // An unknown code page reads as 1252 rather than failing the whole document.
        auto fallback = tables.find(FallbackCodePage);
        // The fallback is also stored under 1252 itself, so later unknown pages share one table;
        // without 1252, that table is the Latin-1 one.
        if (fallback == tables.end()) {
            const bool supported = CodePage::isSupported(FallbackCodePage);
            fallback = tables
                           .emplace(FallbackCodePage,
                                    buildTable(supported ? FallbackCodePage : RtfCharset::SymbolCodePage))
                           .first;
        }
        table = fallback->second;
    } else {
        // No 1252 on this system: keep bytes as Latin-1, the nearest thing.
        table = buildTable(RtfCharset::SymbolCodePage);
    }
    // The result, fallback included, is stored under the requested number, so the next lookup
    // returns at once.
    tables.emplace(codePage, table);
    return table;
}

} // namespace

RtfByteDecoder::RtfByteDecoder()
{
    // Starts in 1252, so decoding works before any setCodePage call.
    setCodePage(FallbackCodePage);
}

void RtfByteDecoder::setCodePage(int codePage)
{
    // The m_table check makes the very first call build a table. Pending bytes are not reset here.
    if (codePage == m_codePage && m_table)
        return;
    m_codePage = codePage;
    // m_codePage keeps the requested number even when the table is a fallback, and codePage()
    // returns it.
    m_table = tableFor(codePage);
    // Raw pointers into the shared table, kept alive by m_table, serve the inline decode.
    m_single = m_table->single;
    m_sequenceLength = m_table->sequenceLength;
}

void RtfByteDecoder::decode(QByteArrayView bytes, QString &out)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype n = 0;
    // Fast path: plain ASCII text straight into the output.
    if (m_pendingLength == 0) {
        // Runs only when no sequence is pending, since otherwise the first bytes could be trail
        // bytes. Bytes 0x20–0x7E map to themselves in every table.
        while (n < size && data[n] >= 0x20 && data[n] < 0x7F)
            ++n;
        if (n > 0)
            out.append(QLatin1StringView(bytes.data(), n));
    }
    for (; n < size; ++n)
        decode(data[n], out);
}

void RtfByteDecoder::decodeSlow(uchar byte, QString &out)
{
    if (m_pendingLength > 0) {
        // In double-byte pages any byte completes the pair. In UTF-8, a non-continuation byte ends
        // the sequence as U+FFFD and is then decoded on its own.
        const bool continues = m_table->utf8 ? (byte & 0xC0) == 0x80 : true;
        if (continues) {
            m_pending[m_pendingLength++] = byte;
            if (m_pendingLength == m_expectedLength)
                decodeSequence(out);
            return;
        }
        flush(out);
    }
    // Control bytes and 0x7F also reach here with length 1 and single 0, and they are dropped.
    const int length = m_sequenceLength[byte];
    if (length == 1) {
        if (m_single[byte] != 0)
            out.append(QChar(m_single[byte]));
        return;
    }
    m_pending[0] = byte;
    m_pendingLength = 1;
    m_expectedLength = length;
}

void RtfByteDecoder::decodeSequence(QString &out)
{
    // The view keeps its length though m_pendingLength is reset on the next line.
    const QByteArrayView sequence(reinterpret_cast<const char *>(m_pending), m_pendingLength);
    m_pendingLength = 0;
    if (m_table->utf8) {
        out.append(QString::fromUtf8(sequence));
        return;
    }
    // Only double-byte sequences get here, so two bytes suffice. Code page 932 with bytes 0x82
    // 0xA0 gives (932 << 16) | 0x82A0.
    const quint64 key = (quint64(quint32(m_codePage)) << 16) | (quint64(m_pending[0]) << 8) | m_pending[1];
    auto it = m_sequences.constFind(key);
    if (it == m_sequences.cend()) {
        QString text = CodePage::toUnicode(sequence, m_codePage);
        // A pair the code page lacks may decode its trail byte alone (say, a control byte).
        text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
        it = m_sequences.insert(key, text);
    }
    out.append(*it);
}

void RtfByteDecoder::flush(QString &out)
{
    if (m_pendingLength == 0)
        return;
    m_pendingLength = 0;
    out.append(QChar(QChar::ReplacementCharacter));
}
