#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <memory>

// Windows character sets (\fcharsetN) and the code pages that decode their bytes.
namespace RtfCharset {

// Not a real code page: bytes of a symbol font are kept as they are (Latin-1), since their
// glyphs belong to the font rather than to any character set.
inline constexpr int SymbolCodePage = 42;
inline constexpr int SymbolCharset = 2;
inline constexpr int DefaultCharset = 1;

// The code page of a charset; 0 when the charset does not name one (the caller then uses the
// document's code page). DEFAULT_CHARSET (1) means the process's ANSI code page.
int codePageForCharset(int charset);

} // namespace RtfCharset

// Turns the 8-bit bytes of RTF text into UTF-16 in one code page at a time. Single-byte code
// pages decode through a 256-entry table built once per process. In the double-byte pages
// (932, 936, 949, 950) and UTF-8 a lead byte waits for its trail bytes, which may arrive in a
// later token (\'82\'a0, or \'83 followed by a literal byte).
// Control bytes other than tab are dropped: RTF text never means them.
class RtfByteDecoder
{
public:
    RtfByteDecoder();

    // A code page this system cannot convert falls back to 1252.
    void setCodePage(int codePage);
    int codePage() const { return m_codePage; }

    void decode(uchar byte, QString &out)
    {
        if (m_pendingLength == 0 && m_single[byte] != 0 && m_sequenceLength[byte] == 1) {
            out.append(QChar(m_single[byte]));
            return;
        }
        decodeSlow(byte, out);
    }
    void decode(QByteArrayView bytes, QString &out);

    // Ends a multi-byte sequence cut short: it becomes U+FFFD.
    void flush(QString &out);
    bool hasPending() const { return m_pendingLength > 0; }

    struct Table;

private:
    void decodeSlow(uchar byte, QString &out);
    void decodeSequence(QString &out);

    std::shared_ptr<const Table> m_table;
    const char16_t *m_single = nullptr;
    const quint8 *m_sequenceLength = nullptr;
    int m_codePage = 0;
    uchar m_pending[4] = {};
    int m_pendingLength = 0;
    int m_expectedLength = 0;
    // Double-byte sequences seen in this read, keyed by code page and bytes.
    QHash<quint64, QString> m_sequences;
};
