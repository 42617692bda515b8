/*
 * Turns a Qt character format into the editor's CharAttributes, taking each attribute the format
 * leaves unset from the document's default font or the given charset, and turns those attributes
 * into the form the rich-edit control reports. The helpers in the anonymous namespace resolve the
 * three attributes that need more than one lookup: family, underline and colour.
 */
#include "richtext/char_attributes.h"

#include "richtext/font_style.h"
#include "richtext/rich_text_format.h"

#include <QBrush>
#include <QStringList>

#include <cmath>

namespace {

QString familyOf(const QTextCharFormat &format, const QFont &defaultFont)
{
    // Qt 6 keeps the family list; a format built by setFontFamily() has only the single name.
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    const QString family = format.stringProperty(QTextFormat::FontFamily);
    return family.isEmpty() ? defaultFont.family() : family;
}

bool underlineOf(const QTextCharFormat &format, const QFont &defaultFont)
{
    // An explicit underline style wins over the older boolean property; spell-check marks do not
    // count as underline.
    if (format.hasProperty(QTextFormat::TextUnderlineStyle)) {
        const auto style = format.underlineStyle();
        return style != QTextCharFormat::NoUnderline && style != QTextCharFormat::SpellCheckUnderline;
    }
    if (format.hasProperty(QTextFormat::FontUnderline))
        return format.boolProperty(QTextFormat::FontUnderline);
    return defaultFont.underline();
}

std::optional<QRgb> colorOf(const QBrush &brush)
{
    // A brush with no style gives no colour, which the report turns into 0.
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    // Alpha is forced to opaque, so a half-transparent 0x80FF0000 becomes 0xFFFF0000 and
    // attributes compare equal whatever alpha the brush had.
    return brush.color().rgb() | 0xFF000000u;
}

} // namespace

CharAttributes resolveCharAttributes(const QTextCharFormat &format, const QFont &defaultFont,
                                     int defaultCharset)
{
    CharAttributes a;
    a.family = familyOf(format, defaultFont);
    // Zero or negative sizes are skipped in both places; when neither is positive the struct's
    // default of 12 points stays.
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        a.pointSize = format.fontPointSize();
    else if (defaultFont.pointSizeF() > 0)
        a.pointSize = defaultFont.pointSizeF();
    const int weight =
        format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : defaultFont.weight();
    // Any weight from DemiBold up counts as bold, so Medium is reported as not bold.
    a.bold = weight >= QFont::DemiBold;
    a.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : defaultFont.italic();
    a.underline = underlineOf(format, defaultFont);
    a.strikeOut =
        format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : defaultFont.strikeOut();
    a.color = colorOf(format.foreground());
    a.background = colorOf(format.background());
    // The charset lives in a custom format property; a format without it takes the caller's
    // default.
    a.charset = format.hasProperty(RichTextFormat::CharsetProperty)
                    ? format.intProperty(RichTextFormat::CharsetProperty)
                    : defaultCharset;
    return a;
}

ReportedCharFormat reportCharFormat(const CharAttributes &attributes)
{
    ReportedCharFormat r;
    r.fontName = attributes.family;
    // The control keeps sizes in twips and reports whole points by dropping the rest.
    r.size = int(std::lround(attributes.pointSize * 20) / 20);
    r.color = attributes.color ? colorRef(*attributes.color) : 0;
    r.charset = attributes.charset;
    // Each flag sets its own FontStyle bit, so bold and underline give 1 | 4 = 5.
    r.style = (attributes.bold ? FontStyle::Bold : 0) | (attributes.italic ? FontStyle::Italic : 0) |
              (attributes.underline ? FontStyle::Underline : 0) |
              (attributes.strikeOut ? FontStyle::StrikeOut : 0);
    r.backColor = attributes.background ? colorRef(*attributes.background) : 0;
    return r;
}
