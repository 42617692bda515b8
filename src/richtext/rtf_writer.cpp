/*
 * Serialises a QTextDocument as RTF in two phases. writeUntil walks the blocks and appends
 * paragraph prefixes, run prefixes and escaped text to a body buffer. assemble then puts the
 * header, with its font and colour tables, before the body and splices each picture's hex into it.
 * The tables fill up as the body refers to fonts and colours, so the header can be built only
 * after every block is written. Prefixes are cached by format index and are written only when the
 * index changes from the previous paragraph or run. IncrementalRtfWriter spreads writeUntil over
 * several deadlines; writeRtf does it in one call.
 */
#include "richtext/rtf_writer.h"

#include "platform/codepage.h"
#include "richtext/char_attributes.h"
#include "richtext/rich_text_format.h"
#include "richtext/rtf_charset.h"
#include "richtext/rtf_units.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// For each UTF-16 code unit, the byte that stands for it alone in one code page; 0 where there
// is none (such characters are written as \uN). Built once per code page and process.
class ByteEncoding
{
public:
    uchar byteFor(char16_t c) const { return m_bytes[c]; }
    static const ByteEncoding &forCodePage(int codePage);

private:
    std::array<uchar, 0x10000> m_bytes{};
};

const ByteEncoding &ByteEncoding::forCodePage(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<ByteEncoding>> encodings;
    // One lock covers both lookup and building, so concurrent first calls for a code page build
    // its table only once. The map never drops entries, so returned references stay valid for the
    // whole process.
    const std::lock_guard lock(mutex);
    std::unique_ptr<ByteEncoding> &slot = encodings[codePage];
    if (slot)
        return *slot;
    slot = std::make_unique<ByteEncoding>();
    if (codePage == RtfCharset::SymbolCodePage) {
        // A symbol font's bytes are its glyph numbers; the reader keeps them as Latin-1.
        for (int b = 0x80; b < 0x100; ++b)
            slot->m_bytes[b] = uchar(b);
    } else if (codePage > 0 && CodePage::isSupported(codePage)) {
        // Byte by byte: a lead byte of a double-byte code page decodes to nothing of its own and
        // stays unmapped, so every \'hh written here stands alone when read.
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QString text = CodePage::toUnicode(QByteArrayView(&byte, 1), codePage);
            // Only a byte that decodes to exactly one non-ASCII character counts. ASCII gets no
            // entries because appendText writes it directly.
            if (text.size() != 1 || text[0].unicode() < 0x80 || text[0] == QChar::ReplacementCharacter)
                continue;
            uchar &entry = slot->m_bytes[text[0].unicode()];
            // When several bytes decode to the same character, the lowest byte is kept.
            if (entry == 0)
                entry = uchar(b);
        }
    }
    return *slot;
}

constexpr char HexDigits[] = "0123456789abcdef";
// The longest form of one UTF-16 code unit: \u-32768?
constexpr qsizetype MaxBytesPerUnit = 9;

// put and putHexByte write into space the caller has already sized, without bounds checks;
// appendText sets aside MaxBytesPerUnit per code unit for them.
char *put(char *p, std::string_view s)
{
    for (char c : s)
        *p++ = c;
    return p;
}

char *putHexByte(char *p, uchar b)
{
    *p++ = '\\';
    *p++ = '\'';
    *p++ = HexDigits[b >> 4];
    *p++ = HexDigits[b & 0xF];
    return p;
}

void appendNumber(QByteArray &out, long long value)
{
    char buffer[24];
    // 24 bytes hold any long long in decimal with its sign, so to_chars cannot run out of room
    // here.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendWord(QByteArray &out, const char *word, long long value)
{
    out.append(word);
    appendNumber(out, value);
}

// Text of one run: RTF's own characters escaped, tabs and line separators as control words,
// the code page's characters as \'hh and everything else as \uN followed by a one-byte "?" for
// readers without Unicode (\uc1).
void appendText(QByteArray &out, QStringView text, const ByteEncoding &encoding, bool escapeSemicolon = false)
{
    // Working in chunks bounds the worst-case growth of out to 4096 × 9 bytes before it is cut
    // back to what was actually written.
    constexpr qsizetype Chunk = 4096;
    for (qsizetype from = 0; from < text.size(); from += Chunk) {
        const QStringView part = text.mid(from, Chunk);
        const qsizetype start = out.size();
        out.resize(start + part.size() * MaxBytesPerUnit);
        char *p = out.data() + start;
        for (QChar ch : part) {
            const char16_t c = ch.unicode();
            // DEL and the C0 controls go as \uN: raw, a reader drops them as RTF's own noise.
            if (c >= 0x20 && c < 0x7F) {
                // Only font names escape ';': the font table ends an entry at a bare semicolon,
                // while in body text the character is ordinary.
                if (c == u';' && escapeSemicolon) {
                    p = putHexByte(p, ';'); // ends a name in the font table
                    continue;
                }
                // Backslash and braces are RTF syntax and get a preceding backslash, so '{'
                // becomes \{.
                if (c == u'\\' || c == u'{' || c == u'}')
                    *p++ = '\\';
                *p++ = char(c);
                continue;
            }
            if (c == u'\t') {
                p = put(p, "\\tab ");
                continue;
            }
            if (c == QChar::LineSeparator) {
                p = put(p, "\\line ");
                continue;
            }
            // Frame and paragraph marks of the document's own structure are not text.
            if (c == 0xFDD0 || c == 0xFDD1 || c == QChar::ParagraphSeparator)
                continue;
            if (c >= 0x80) {
                if (const uchar b = encoding.byteFor(c)) {
                    p = putHexByte(p, b);
                    continue;
                }
            }
            p = put(p, "\\u");
            p = std::to_chars(p, p + 6, int(qint16(c))).ptr;
            *p++ = '?';
        }
        out.truncate(p - out.constData());
    }
}

const char *underlineWord(const QTextCharFormat &format)
{
    // A format that is underlined but has no stored underline style counts as a single underline.
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::SingleUnderline;
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        style = format.underlineStyle();
    switch (style) {
    case QTextCharFormat::DashUnderline:
        return "\\uldash";
    case QTextCharFormat::DotLine:
        return "\\uld";
    case QTextCharFormat::DashDotLine:
        return "\\uldashd";
    case QTextCharFormat::DashDotDotLine:
        return "\\uldashdd";
    case QTextCharFormat::WaveUnderline:
        return "\\ulwave";
    default:
        return "\\ul";
    }
}

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

struct ImageData
{
    QByteArray bytes;
    const char *blip = nullptr;
    QSize size;
};

// PNG and JPEG data are written as they are; any other picture is written as PNG.
ImageData imageData(const QVariant &resource)
{
    ImageData data;
    if (resource.typeId() == QMetaType::QByteArray) {
        data.bytes = resource.toByteArray();
        // The magic bytes decide the kind, not the resource name or any format property.
        if (data.bytes.startsWith("\x89PNG\r\n\x1a\n"))
            data.blip = "\\pngblip";
        else if (data.bytes.startsWith("\xFF\xD8\xFF"))
            data.blip = "\\jpegblip";
        if (data.blip) {
            QBuffer buffer(&data.bytes);
            buffer.open(QIODevice::ReadOnly);
            // Without an image plugin for the kind the size stays unknown: 0.
            data.size = QImageReader(&buffer).size().expandedTo(QSize(0, 0));
            return data;
        }
    }
    // Anything else is decoded and re-encoded as PNG. The image is taken from data.bytes before
    // data is reset. A resource that decodes to nothing, or fails to save, yields an ImageData
    // without a blip, and writeImage skips it.
    const QImage image =
        resource.typeId() == QMetaType::QByteArray ? QImage::fromData(data.bytes) : resource.value<QImage>();
    data = {};
    if (image.isNull())
        return data;
    QBuffer buffer(&data.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    data.blip = "\\pngblip";
    data.size = image.size();
    return data;
}

class RtfWriter
{
public:
    RtfWriter(const QTextDocument &document, const RtfWriteOptions &options);
    // Writes paragraphs until the deadline has passed, at least one; true once all are written.
    bool writeUntil(const QDeadlineTimer &deadline);
    // Header, body and pictures, once every paragraph is written.
    QByteArray assemble() const;

private:
    // known marks an entry filled by makeRunStyle, since resizing m_runStyles adds default
    // entries. prefix holds the words that reset and then set the character format, ending in a
    // space.
    struct RunStyle
    {
        bool known = false;
        bool image = false;
        const ByteEncoding *encoding = nullptr;
        QByteArray prefix;
    };
    // A font-table entry is keyed by family and charset together, so one family appears once for
    // each charset it is used with.
    struct FontKey
    {
        QString family;
        int charset;
        friend bool operator==(const FontKey &, const FontKey &) = default;
        friend size_t qHash(const FontKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.family, key.charset);
        }
    };

    // Looked up by format index; the format itself is fetched only the first time.
    template <typename Owner> const RunStyle &runStyle(int index, const Owner &owner)
    {
        if (size_t(index) < m_runStyles.size() && m_runStyles[size_t(index)].known)
            return m_runStyles[size_t(index)];
        return makeRunStyle(index, owner.charFormat());
    }
    const RunStyle &makeRunStyle(int index, const QTextCharFormat &format);
    const QByteArray &paragraphPrefix(const QTextBlock &block);
    void writeListMarker(const QTextBlock &block, const QTextList &list);
    void writeFragment(const QTextFragment &fragment, QStringView text);
    void writeImage(const QTextImageFormat &format);
    int fontNumber(const QString &family, int charset);
    int colorNumber(QRgb rgb);
    int codePageOf(int charset) const;
    QByteArray header() const;

    const QTextDocument &m_document;
    const int m_codePage;
    const int m_defaultCharset;
    const QFont m_defaultFont;
    QByteArray m_body;
    std::vector<RunStyle> m_runStyles;         // by character format index
    std::vector<QByteArray> m_paragraphStyles; // by block format index; empty until first seen
    QList<FontKey> m_fonts;
    QHash<FontKey, int> m_fontNumbers;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorNumbers;
    // Pictures are put into the body only when the output is assembled, each encoded straight
    // into it: a document of photographs must not hold them twice more as hex.
    struct PendingPicture
    {
        qsizetype bodyOffset;
        QByteArray bytes; // shared with the document's resource, not copied
    };
    std::vector<PendingPicture> m_pictures;

    // Where writeUntil goes on.
    QTextBlock m_block;
    // Format indexes of the last paragraph prefix and run prefix written; -1 forces a prefix for
    // the first block and the first run.
    int m_paragraphFormat = -1;
    int m_runFormat = -1;
};

int charsetForCodePage(int codePage)
{
    // Charsets are tried in ascending order and the first match wins. The default and symbol
    // charsets are left out, and with no match the default charset is used.
    for (int charset = 0; charset < 256; ++charset)
        if (charset != RtfCharset::DefaultCharset && charset != RtfCharset::SymbolCharset &&
            RtfCharset::codePageForCharset(charset) == codePage)
            return charset;
    return RtfCharset::DefaultCharset;
}

RtfWriter::RtfWriter(const QTextDocument &document, const RtfWriteOptions &options)
    : m_document(document), m_codePage(options.codePage > 0 ? options.codePage : CodePage::ansi()),
      m_defaultCharset(options.defaultCharset >= 0 ? options.defaultCharset : charsetForCodePage(m_codePage)),
      m_defaultFont(document.defaultFont())
{
    // Font 0, the \deff font, is the document's own.
    fontNumber(m_defaultFont.family(), m_defaultCharset);
    // The reserve is an estimate: one byte per character, 24 per paragraph for \par and prefixes,
    // and 256 more. The body grows past it when needed.
    m_body.reserve(m_document.characterCount() + m_document.blockCount() * 24 + 256);
    m_block = m_document.begin();
}

int RtfWriter::codePageOf(int charset) const
{
    // The default charset is the system's ANSI code page, as readers (ours too) take it.
    const int codePage = RtfCharset::codePageForCharset(charset);
    // codePageForCharset gives 0 for a charset without a code page of its own; the writer's code
    // page, the one written as \ansicpg, applies then.
    return codePage != 0 ? codePage : m_codePage;
}

int RtfWriter::fontNumber(const QString &family, int charset)
{
    const FontKey key{family, charset};
    if (auto it = m_fontNumbers.constFind(key); it != m_fontNumbers.cend())
        return *it;
    m_fonts.append(key);
    m_fontNumbers.insert(key, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

int RtfWriter::colorNumber(QRgb rgb)
{
    // Alpha is forced to opaque, so colours that differ only in alpha share one table entry.
    rgb |= 0xFF000000u;
    if (auto it = m_colorNumbers.constFind(rgb); it != m_colorNumbers.cend())
        return *it;
    m_colors.append(rgb);
    // Entry 0 of the table is the automatic colour.
    m_colorNumbers.insert(rgb, int(m_colors.size()));
    // The first colour gets number 1 because the header writes "{\colortbl ;", leaving entry 0
    // empty.
    return int(m_colors.size());
}

const RtfWriter::RunStyle &RtfWriter::makeRunStyle(int index, const QTextCharFormat &charFormat)
{
    // The vector grows to the highest index seen; the entries in between stay unknown until their
    // formats are met.
    if (size_t(index) >= m_runStyles.size())
        m_runStyles.resize(size_t(index) + 1);
    RunStyle &style = m_runStyles[size_t(index)];
    const CharAttributes a = resolveCharAttributes(charFormat, m_defaultFont, m_defaultCharset);
    style.known = true;
    style.image = charFormat.isImageFormat();
    style.encoding = &ByteEncoding::forCodePage(codePageOf(a.charset));
    QByteArray &p = style.prefix;
    // \plain resets every character property first, so each prefix states the complete format and
    // never depends on the previous run.
    appendWord(p, "\\plain\\f", fontNumber(a.family, a.charset));
    // Points become half-points, rounded: 10.5 pt gives \fs21 and 11.25 pt gives \fs23.
    appendWord(p, "\\fs", std::lround(a.pointSize * 2));
    if (a.bold)
        p.append("\\b");
    if (a.italic)
        p.append("\\i");
    if (a.underline)
        p.append(underlineWord(charFormat));
    if (a.strikeOut)
        p.append("\\strike");
    if (charFormat.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p.append("\\super");
    else if (charFormat.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p.append("\\sub");
    if (a.color)
        appendWord(p, "\\cf", colorNumber(*a.color));
    if (a.background)
        appendWord(p, "\\highlight", colorNumber(*a.background));
    // The space ends the last control word, so a letter of the following text is not read as part
    // of it.
    p.append(' ');
    return style;
}

const QByteArray &RtfWriter::paragraphPrefix(const QTextBlock &block)
{
    const int index = block.blockFormatIndex();
    if (size_t(index) >= m_paragraphStyles.size())
        m_paragraphStyles.resize(size_t(index) + 1);
    QByteArray &p = m_paragraphStyles[size_t(index)];
    if (!p.isEmpty())
        return p;
    const QTextBlockFormat format = block.blockFormat();
    p.append("\\pard");
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    // Flags are tested in the order centre, justify, right. Left gets no word because it is what
    // \pard leaves.
    if (alignment & Qt::AlignHCenter)
        p.append("\\qc");
    else if (alignment & Qt::AlignJustify)
        p.append("\\qj");
    else if (alignment & Qt::AlignRight)
        p.append("\\qr");
    auto length = [&](const char *word, QTextFormat::Property property) {
        if (format.hasProperty(property)) {
            // A length is written only when the property is set and rounds to a nonzero twip
            // count: 10 px gives \li150, and 0.01 px gives nothing.
            if (const int twips = RtfUnits::pixelsToTwips(format.doubleProperty(property)); twips != 0)
                appendWord(p, word, twips);
        }
    };
    length("\\li", QTextFormat::BlockLeftMargin);
    length("\\ri", QTextFormat::BlockRightMargin);
    length("\\fi", QTextFormat::TextIndent);
    length("\\sb", QTextFormat::BlockTopMargin);
    length("\\sa", QTextFormat::BlockBottomMargin);
    if (format.hasProperty(QTextFormat::LineHeightType)) {
        const qreal height = format.lineHeight();
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // Percent becomes 240ths of a line: 150% gives \sl360\slmult1.
            appendWord(p, "\\sl", std::lround(height * 240 / 100));
            p.append("\\slmult1");
            break;
        case QTextBlockFormat::FixedHeight:
            // Exact spacing is a negative \sl and at-least spacing a positive one: 20 px gives
            // \sl-300 or \sl300.
            appendWord(p, "\\sl", -RtfUnits::pixelsToTwips(height));
            break;
        case QTextBlockFormat::MinimumHeight:
            appendWord(p, "\\sl", RtfUnits::pixelsToTwips(height));
            break;
        default:
            break;
        }
    }
    if (const QTextList *list = block.textList()) {
        // The rich-edit control's paragraph numbering: the level, its marker and font.
        const QTextListFormat::Style style = list->format().style();
        if (isBullet(style)) {
            appendWord(p, "{\\*\\pn\\pnlvlblt\\pnf",
                       fontNumber(QStringLiteral("Symbol"), RtfCharset::SymbolCharset));
            p.append("\\pnindent0{\\pntxtb\\'b7}}");
        } else {
            p.append("{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1");
            switch (style) {
            case QTextListFormat::ListLowerAlpha:
                p.append("\\pnlcltr");
                break;
            case QTextListFormat::ListUpperAlpha:
                p.append("\\pnucltr");
                break;
            case QTextListFormat::ListLowerRoman:
                p.append("\\pnlcrm");
                break;
            case QTextListFormat::ListUpperRoman:
                p.append("\\pnucrm");
                break;
            default:
                p.append("\\pndec");
                break;
            }
            p.append("{\\pntxta.}}");
        }
    }
    // After a closing brace a space would be read as text, so it is added only when a control word
    // ends the prefix.
    if (!p.endsWith('}'))
        p.append(' '); // text may follow when the character format stays
    return p;
}

void RtfWriter::writeListMarker(const QTextBlock &block, const QTextList &list)
{
    // What the marker shows, for readers that do not number paragraphs themselves.
    if (isBullet(list.format().style())) {
        appendWord(m_body, "{\\pntext\\f", fontNumber(QStringLiteral("Symbol"), RtfCharset::SymbolCharset));
        m_body.append("\\'b7\\tab}");
        return;
    }
    // A numbered item writes the list's own item text for this block, encoded in the writer's code
    // page.
    m_body.append("{\\pntext ");
    appendText(m_body, list.itemText(block), ByteEncoding::forCodePage(m_codePage));
    m_body.append("\\tab}");
}

constexpr qsizetype HexBytesPerLine = 64;

qsizetype hexLinesSize(qsizetype bytes)
{
    // Two hex digits per byte, plus CR LF for each started line of 64 bytes: 100 bytes give 200 +
    // 2×2 = 204.
    return bytes * 2 + (bytes + HexBytesPerLine - 1) / HexBytesPerLine * 2;
}

// A picture's bytes in lines of 128 hex digits, each ended by CR LF. Returns the end.
char *putHexLines(char *p, QByteArrayView bytes)
{
    constexpr qsizetype BytesPerLine = HexBytesPerLine;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        *p++ = HexDigits[b >> 4];
        *p++ = HexDigits[b & 0xF];
        // The last byte always ends a line, so a short final line also gets CR LF, as hexLinesSize
        // counts it.
        if ((i + 1) % BytesPerLine == 0 || i + 1 == bytes.size()) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    return p;
}

void RtfWriter::writeImage(const QTextImageFormat &format)
{
    const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    // A format carrying header words is written back with those words, provided its resource is
    // still raw bytes. Any other image goes through imageData.
    if (format.hasProperty(RichTextFormat::PictureHeaderProperty) &&
        resource.typeId() == QMetaType::QByteArray) {
        // A kind we cannot show goes back as it came: its own words, its own bytes.
        m_body.append("{\\pict");
        m_body.append(format.stringProperty(RichTextFormat::PictureHeaderProperty).toLatin1());
        m_body.append("\r\n");
        // bodyOffset is the position just before the closing brace, where assemble inserts the hex
        // lines.
        m_pictures.push_back({m_body.size(), resource.toByteArray()});
        m_body.append('}');
        return;
    }
    const ImageData data = imageData(resource);
    // A resource that is missing, or that cannot be turned into PNG or JPEG data, writes nothing.
    if (!data.blip)
        return;
    // The display size falls back to the picture's own pixel size when the format has none; an
    // unknown size gives 0 twips.
    const qreal width = format.width() > 0 ? format.width() : data.size.width();
    const qreal height = format.height() > 0 ? format.height() : data.size.height();
    m_body.append("{\\pict");
    m_body.append(data.blip);
    appendWord(m_body, "\\picw", data.size.width());
    appendWord(m_body, "\\pich", data.size.height());
    appendWord(m_body, "\\picwgoal", RtfUnits::pixelsToTwips(width));
    appendWord(m_body, "\\pichgoal", RtfUnits::pixelsToTwips(height));
    m_body.append("\r\n");
    m_pictures.push_back({m_body.size(), data.bytes});
    m_body.append('}');
}

void RtfWriter::writeFragment(const QTextFragment &fragment, QStringView text)
{
    const RunStyle &style = runStyle(fragment.charFormatIndex(), fragment);
    if (!style.image) {
        appendText(m_body, text, *style.encoding);
        return;
    }
    const QTextImageFormat image = fragment.charFormat().toImageFormat();
    // In an image format, each U+FFFC is one picture; any other character in the fragment is
    // written as text, one at a time.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar::ObjectReplacementCharacter)
            writeImage(image);
        else
            appendText(m_body, text.mid(i, 1), *style.encoding);
    }
}

bool RtfWriter::writeUntil(const QDeadlineTimer &deadline)
{
    for (; m_block.isValid(); m_block = m_block.next()) {
        const QTextBlock &block = m_block;
        // Consecutive blocks with the same format index share one prefix, because RTF paragraph
        // properties carry over from one \par to the next.
        if (block.blockFormatIndex() != m_paragraphFormat) {
            m_body.append(paragraphPrefix(block));
            m_paragraphFormat = block.blockFormatIndex();
        }
        if (const QTextList *list = block.textList())
            writeListMarker(block, *list);
        const QString text = block.text();
        // An empty block has no fragments, so its own character format is written here, and the
        // paragraph mark gets that font and size.
        if (text.isEmpty() && block.charFormatIndex() != m_runFormat) {
            // An empty paragraph keeps the look of its paragraph mark.
            m_body.append(runStyle(block.charFormatIndex(), block).prefix);
            m_runFormat = block.charFormatIndex();
        }
        // Fragments follow each other through the block's text.
        qsizetype offset = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // offset follows the fragment lengths through block.text(), which holds the fragments'
            // characters in order.
            const int length = fragment.length();
            if (fragment.charFormatIndex() != m_runFormat) {
                m_body.append(runStyle(fragment.charFormatIndex(), fragment).prefix);
                m_runFormat = fragment.charFormatIndex();
            }
            writeFragment(fragment, QStringView(text).mid(offset, length));
            offset += length;
        }
        m_body.append("\\par\r\n");
        // The deadline is checked after each paragraph, so every call writes at least one. m_block
        // moves on before returning so the next call resumes there.
        if (deadline.hasExpired()) {
            m_block = m_block.next();
            return !m_block.isValid();
        }
    }
    return true;
}

QByteArray RtfWriter::assemble() const
{
    const QByteArray head = header();
    // The 3 is the closing "}\r\n"; each pending picture adds its hex size, so out is allocated
    // once and filled exactly, as the assertion checks.
    qsizetype total = head.size() + m_body.size() + 3;
    for (const PendingPicture &picture : m_pictures)
        total += hexLinesSize(picture.bytes.size());
    QByteArray out(total, Qt::Uninitialized);
    char *p = std::copy(head.cbegin(), head.cend(), out.data());
    qsizetype from = 0;
    // Pictures are in ascending body offset because they were pushed as the body grew; the body
    // bytes up to each offset are copied, then that picture's hex.
    for (const PendingPicture &picture : m_pictures) {
        p = std::copy(m_body.cbegin() + from, m_body.cbegin() + picture.bodyOffset, p);
        p = putHexLines(p, picture.bytes);
        from = picture.bodyOffset;
    }
    p = std::copy(m_body.cbegin() + from, m_body.cend(), p);
    p = put(p, "}\r\n");
    Q_ASSERT(p == out.constData() + out.size());
    return out;
}

QByteArray RtfWriter::header() const
{
    QByteArray h;
    // \ansicpg names the code page that the \'hh bytes of default-charset fonts use.
    appendWord(h, "{\\rtf1\\ansi\\ansicpg", m_codePage);
    h.append("\\deff0\\nouicompat{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        const FontKey &font = m_fonts[i];
        appendWord(h, "{\\f", i);
        // Every font is written as \fnil with its charset. Its name is encoded in that charset's
        // code page, with ';' escaped, and the entry ends at ";}".
        appendWord(h, "\\fnil\\fcharset", font.charset);
        h.append(' ');
        appendText(h, font.family, ByteEncoding::forCodePage(codePageOf(font.charset)), true);
        h.append(";}");
    }
    h.append("}\r\n");
    if (!m_colors.isEmpty()) {
        h.append("{\\colortbl ;");
        for (QRgb rgb : m_colors) {
            appendWord(h, "\\red", qRed(rgb));
            appendWord(h, "\\green", qGreen(rgb));
            appendWord(h, "\\blue", qBlue(rgb));
            h.append(';');
        }
        h.append("}\r\n");
    }
    h.append("\\viewkind4\\uc1 \r\n");
    return h;
}

} // namespace

struct IncrementalRtfWriter::Impl
{
    RtfWriter writer;
    // done latches true once every block is written; after that, writeUntil does no further work.
    bool done = false;
};

IncrementalRtfWriter::IncrementalRtfWriter(const QTextDocument &document, const RtfWriteOptions &options)
    : m_impl(std::make_unique<Impl>(Impl{RtfWriter(document, options)}))
{
}

IncrementalRtfWriter::~IncrementalRtfWriter() = default;

bool IncrementalRtfWriter::writeUntil(const QDeadlineTimer &deadline)
{
    if (!m_impl->done)
        m_impl->done = m_impl->writer.writeUntil(deadline);
    return m_impl->done;
}

QByteArray IncrementalRtfWriter::finish() const
{
    // finish needs writeUntil to have returned true; before that, the body and tables are
    // incomplete.
    Q_ASSERT(m_impl->done);
    return m_impl->writer.assemble();
}

QByteArray writeRtf(const QTextDocument &document, const RtfWriteOptions &options)
{
    RtfWriter writer(document, options);
    // A Forever deadline never expires, so this one call writes every block.
    writer.writeUntil(QDeadlineTimer(QDeadlineTimer::Forever));
    return writer.assemble();
}
