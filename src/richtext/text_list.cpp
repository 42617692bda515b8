/*
 * Converts plain-text file bytes to editor text and back. A byte-order mark picks the encoding;
 * without one, non-ASCII data that is valid UTF-8 does. decode strips the mark and folds every
 * line break to '\n'. encode writes each '\n' as CR LF in the encoding decode reported, mark
 * included. encodesLosslessly checks the code page by a round trip before encode is called.
 */
#include "richtext/text_list.h"

#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LeBom[] = "\xFF\xFE";
constexpr char Utf16BeBom[] = "\xFE\xFF";

// Bytes to skip before decoding: the length of the mark for the three marked encodings, zero
// otherwise.
qsizetype bomLength(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return 3;
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom:
        return 2;
    case TextEncoding::CodePage:
    case TextEncoding::Utf8NoBom:
        break;
    }
    return 0;
}

bool isValidUtf8(QByteArrayView data)
{
    // Only the error flag is used; the decoded text is thrown away.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString ignored = decoder(data);
    return !decoder.hasError();
}

QString decodeWith(QStringDecoder::Encoding encoding, QByteArrayView data)
{
    // A broken sequence becomes U+FFFD: the rest of the text still opens. The caller has taken
    // the byte-order mark off; a second one is text.
    QStringDecoder decoder(encoding,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(data);
}

QString normaliseLineBreaks(QString text)
{
    // Text with no CR needs no rewrite and is returned at once.
    if (!text.contains(u'\r'))
        return text;
    // Output is never longer than input, since a CR LF pair or a lone CR becomes one '\n', and it
    // is cut to the written length at the end: "a\r\nb\rc" (6 characters) gives "a\nb\nc" (5).
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    const QChar *src = text.constData();
    const QChar *end = src + text.size();
    while (src != end) {
        if (*src == u'\r') {
            *dst++ = u'\n';
            if (src + 1 != end && src[1] == u'\n')
                ++src;
        } else {
            *dst++ = *src;
        }
        ++src;
    }
    out.truncate(dst - out.constData());
    return out;
}

QString withCrLf(QStringView text)
{
    // Each '\n' gains one '\r', so the exact size is known: "a\nb" (3) becomes "a\r\nb" (4).
    const auto breaks = std::count(text.begin(), text.end(), u'\n');
    QString out;
    out.reserve(text.size() + breaks);
    for (QChar c : text) {
        if (c == u'\n')
            out.append(u'\r');
        out.append(c);
    }
    return out;
}

} // namespace

namespace TextList {

TextEncoding detectEncoding(QByteArrayView data)
{
    if (data.startsWith(QByteArrayView(Utf8Bom)))
        return TextEncoding::Utf8Bom;
    if (data.startsWith(QByteArrayView(Utf16LeBom)))
        return TextEncoding::Utf16LeBom;
    if (data.startsWith(QByteArrayView(Utf16BeBom)))
        return TextEncoding::Utf16BeBom;
    // Pure ASCII, empty data included, goes to the code page even though it is also valid UTF-8,
    // so such a file is saved back in the code page without a mark.
    const bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii && isValidUtf8(data))
        return TextEncoding::Utf8NoBom;
    return TextEncoding::CodePage;
}

DecodedText decode(QByteArrayView data, int codePage)
{
    DecodedText result;
    result.encoding = detectEncoding(data);
    const QByteArrayView body = data.sliced(bomLength(result.encoding));
    switch (result.encoding) {
    case TextEncoding::CodePage:
        result.text = CodePage::toUnicode(body, codePage);
        break;
    case TextEncoding::Utf8NoBom:
    case TextEncoding::Utf8Bom:
        result.text = decodeWith(QStringDecoder::Utf8, body);
        break;
    case TextEncoding::Utf16LeBom:
        result.text = decodeWith(QStringDecoder::Utf16LE, body);
        break;
    case TextEncoding::Utf16BeBom:
        result.text = decodeWith(QStringDecoder::Utf16BE, body);
        break;
    }
    // Breaks are folded after decoding, so CR and LF in UTF-16 data are seen as characters, not as
    // bytes.
    result.text = normaliseLineBreaks(std::move(result.text));
    return result;
}

bool encodesLosslessly(QStringView text, TextEncoding encoding, int codePage)
{
    if (encoding != TextEncoding::CodePage)
        return true;
    // A character the code page lacks comes back as something else, so the round trip differs from
    // the text.
    return CodePage::toUnicode(CodePage::fromUnicode(text, codePage), codePage) == text;
}

QByteArray encode(QStringView text, TextEncoding encoding, int codePage)
{
    const QString lines = withCrLf(text);
    switch (encoding) {
    case TextEncoding::CodePage:
        return CodePage::fromUnicode(lines, codePage);
    case TextEncoding::Utf8NoBom:
        return lines.toUtf8();
    case TextEncoding::Utf8Bom:
        return QByteArray(Utf8Bom) + lines.toUtf8();
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: {
        const bool le = encoding == TextEncoding::Utf16LeBom;
        QStringEncoder encoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        // The encoder is given no flag to write a mark of its own, so the mark is prepended to its
        // bytes here.
        return QByteArray(le ? Utf16LeBom : Utf16BeBom) + QByteArray(encoder(lines));
    }
    }
    return {};
}

} // namespace TextList
