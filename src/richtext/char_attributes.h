#pragma once

#include <QFont>
#include <QRgb>
#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <optional>

// The character attributes the editor offers, resolved against the document's defaults: what a
// run of text looks like whether or not its format names each attribute itself.
struct CharAttributes
{
    QString family;
    qreal pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<QRgb> color;      // empty: the automatic text colour
    std::optional<QRgb> background; // empty: no background
    int charset = 1;

    friend bool operator==(const CharAttributes &, const CharAttributes &) = default;
};

// What a format leaves unset comes from the document's default font and the given charset.
CharAttributes resolveCharAttributes(const QTextCharFormat &format, const QFont &defaultFont,
                                     int defaultCharset);

// The same attributes as the rich-edit control reports them to the window system: whole points,
// colours as 0x00BBGGRR, the automatic colour and "no background" both as 0, the style as the
// bit set of FontStyle (bold 1, italic 2, underline 4, strike-out 8).
struct ReportedCharFormat
{
    QString fontName;
    int size = 0;
    std::uint32_t color = 0;
    int charset = 0;
    std::uint8_t style = 0;
    std::uint32_t backColor = 0;

    friend bool operator==(const ReportedCharFormat &, const ReportedCharFormat &) = default;
};

ReportedCharFormat reportCharFormat(const CharAttributes &attributes);

// Window-system colour values 0x00BBGGRR.
constexpr std::uint32_t colorRef(QRgb rgb)
{
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
}
constexpr QRgb rgbFromColorRef(std::uint32_t value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
