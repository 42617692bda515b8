// The RTF parser's destinations that are not body text: the font table, the colour table
// and pictures.
#include "richtext/rich_text_format.h"
#include "richtext/rtf_parser.h"
#include "richtext/rtf_units.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Font names are short; a longer one is damage and is cut rather than grown without end.
constexpr qsizetype MaxFontNameLength = 256;

} // namespace

// Font table: {\fonttbl{\f0\fnil\fcharset204 Calibri;}{\f1 ...;}} or, in older writers,
// {\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}. A name ends at ";" and its bytes are in
// the font's own character set.

void RtfParser::fontTableWord(RtfKeyword keyword, const RtfTokenizer::Token &token)
{
    switch (keyword) {
    case RtfKeyword::Font:
        commitFont();
        m_fontEntry.number = token.parameter;
        m_fontEntryDepth = qsizetype(m_stack.size());
        break;
    case RtfKeyword::FontCharset:
        m_fontEntry.font.charset = std::clamp(token.parameter, 0, 255);
        break;
    case RtfKeyword::FontCodePage:
        m_fontEntry.font.codePage = std::max(token.parameter, 0);
        break;
    default:
        break;
    }
}

void RtfParser::fontTableText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c == ';')
            commitFont();
        else
            fontNameByte(uchar(c));
    }
}

void RtfParser::fontNameByte(uchar byte)
{
    if (m_fontEntry.number < 0 || m_fontEntry.nameBytes.size() + m_fontEntry.name.size() >= MaxFontNameLength)
        return;
    m_fontEntry.nameBytes.append(char(byte));
}

void RtfParser::fontNameUnicode(char16_t unit)
{
    if (m_fontEntry.number < 0 || unit < 0x20 ||
        m_fontEntry.nameBytes.size() + m_fontEntry.name.size() >= MaxFontNameLength)
        return;
    decodeFontNameBytes();
    m_fontEntry.name.append(QChar(unit));
}

// The name's bytes are in the entry's own code page: the table does not hold this font yet.
void RtfParser::decodeFontNameBytes()
{
    if (m_fontEntry.nameBytes.isEmpty())
        return;
    int codePage = m_fontEntry.font.codePage;
    if (codePage <= 0 && m_fontEntry.font.charset >= 0)
        codePage = RtfCharset::codePageForCharset(m_fontEntry.font.charset);
    if (codePage <= 0)
        codePage = documentCodePage();
    RtfByteDecoder decoder;
    decoder.setCodePage(codePage);
    decoder.decode(m_fontEntry.nameBytes, m_fontEntry.name);
    decoder.flush(m_fontEntry.name);
    m_fontEntry.nameBytes.clear();
}

void RtfParser::commitFont()
{
    if (m_fontEntry.number < 0) {
        m_fontEntry = {};
        return;
    }
    decodeFontNameBytes();
    RtfFont font = m_fontEntry.font;
    font.family = m_fontEntry.name.trimmed();
    m_fonts.insert(m_fontEntry.number, font);
    m_fontEntry = {};
    m_fontEntryDepth = -1;
    m_formats.tablesChanged();
    m_charDirty = true;
}

// Colour table: {\colortbl;\red255\green0\blue0;...}; an entry without components (usually
// the first) is the automatic colour.

void RtfParser::colorTableWord(RtfKeyword keyword, int parameter)
{
    const int value = std::clamp(parameter, 0, 255);
    QRgb &rgb = m_colorEntry.rgb;
    if (keyword == RtfKeyword::Red)
        rgb = qRgb(value, qGreen(rgb), qBlue(rgb));
    else if (keyword == RtfKeyword::Green)
        rgb = qRgb(qRed(rgb), value, qBlue(rgb));
    else
        rgb = qRgb(qRed(rgb), qGreen(rgb), value);
    m_colorEntry.defined = true;
}

void RtfParser::colorTableText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ';')
            continue;
        m_colors.append(m_colorEntry);
        m_colorEntry = {};
    }
    m_formats.tablesChanged();
    m_charDirty = true;
}

// Pictures: {\pict\pngblip\picwgoal1440\pichgoal720 89504e47...}. The data is hex text or
// \binN bytes. Every picture is kept with its bytes as read: PNG and JPEG are shown, any other
// kind (metafiles, bitmaps) keeps its control words too so that it is written back unchanged.
// Nothing is decoded here; what is shown is decoded at the size shown (picture_display.h).

void RtfParser::startPicture()
{
    state().destination = Destination::Picture;
    m_picture = {};
    m_pictureDepth = qsizetype(m_stack.size());
}

void RtfParser::pictureWord(RtfKeyword keyword, const RtfTokenizer::Token &token)
{
    // The words are few; a group that piles up thousands is damage, not a picture header.
    constexpr qsizetype MaxWords = 4096;
    if (m_picture.words.size() < MaxWords) {
        m_picture.words += '\\';
        m_picture.words += token.data;
        if (token.hasParameter)
            m_picture.words += QByteArray::number(token.parameter);
    }
    const int parameter = token.parameter;
    constexpr int MaxGoal = 31680 * 10; // twips; 220 inches
    switch (keyword) {
    case RtfKeyword::PngBlip:
        m_picture.kind = Picture::Png;
        break;
    case RtfKeyword::JpegBlip:
        m_picture.kind = Picture::Jpeg;
        break;
    case RtfKeyword::OtherPictureKind:
        m_picture.kind = Picture::Other;
        break;
    case RtfKeyword::PictureGoalWidth:
        m_picture.goalWidth = std::clamp(parameter, 0, MaxGoal);
        break;
    case RtfKeyword::PictureGoalHeight:
        m_picture.goalHeight = std::clamp(parameter, 0, MaxGoal);
        break;
    case RtfKeyword::PictureScaleX:
        m_picture.scaleX = parameter > 0 ? std::min(parameter, 10000) : 100;
        break;
    case RtfKeyword::PictureScaleY:
        m_picture.scaleY = parameter > 0 ? std::min(parameter, 10000) : 100;
        break;
    default:
        break;
    }
}

void RtfParser::pictureHex(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const int digit = rtfHexValue(uchar(c));
        if (digit < 0)
            continue;
        if (m_picture.highNibble < 0) {
            m_picture.highNibble = digit;
        } else {
            m_picture.data.append(char(m_picture.highNibble * 16 + digit));
            m_picture.highNibble = -1;
        }
    }
}

void RtfParser::finishPicture()
{
    m_pictureDepth = -1;
    Picture picture = std::exchange(m_picture, Picture{});
    if (picture.data.isEmpty() || state().chars.hidden)
        return;
    // Shown only when the bytes are what the word says; anything else is carried as it came.
    const bool png = picture.kind == Picture::Png && picture.data.startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = picture.kind == Picture::Jpeg && picture.data.startsWith("\xFF\xD8\xFF");
    QSize size;
    if (png || jpeg) {
        QBuffer device(&picture.data);
        device.open(QIODevice::ReadOnly);
        // The header only: nothing is decoded.
        size = QImageReader(&device, png ? "PNG" : "JPEG").size();
    }
    picture.data.squeeze();
    const QString name = u"rtf-image-%1"_s.arg(++m_imageCount);
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), picture.data);
    QTextImageFormat format;
    format.setName(name);
    if (!png && !jpeg)
        format.setProperty(RichTextFormat::PictureHeaderProperty, QString::fromLatin1(picture.words));
    if (picture.goalWidth > 0 || (picture.scaleX != 100 && size.isValid())) {
        const double width =
            picture.goalWidth > 0 ? RtfUnits::twipsToPixels(picture.goalWidth) : size.width();
        format.setWidth(width * picture.scaleX / 100.0);
    }
    if (picture.goalHeight > 0 || (picture.scaleY != 100 && size.isValid())) {
        const double height =
            picture.goalHeight > 0 ? RtfUnits::twipsToPixels(picture.goalHeight) : size.height();
        format.setHeight(height * picture.scaleY / 100.0);
    }
    settleText();
    syncBlockFormat();
    m_builder.insertImage(format);
}
