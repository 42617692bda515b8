/*
 * Records map styles from character formats and classifies a format against a document's three
 * recorded styles, counting a zero background as white on both sides of the comparison.
 */
#include "docmap/map_styles.h"

#include "platform/codepage.h"

namespace MapStyles {

TAttribFont emptyStyle()
{
    TAttribFont style;
    style.Name = QByteArrayLiteral("empty");
    return style;
}

std::uint32_t normalisedBackground(std::uint32_t reported)
{
    // For example, 0 becomes 0xFFFFFF, while 0x00FF00 is returned unchanged.
    return reported == 0 ? 0xFFFFFF : reported;
}

TAttribFont styleOf(const ReportedCharFormat &format, int codePage)
{
    TAttribFont style;
    style.Name = CodePage::fromUnicode(format.fontName, codePage).left(TAttribFont::MaxNameLength);
    style.Color = std::int32_t(format.color);
    style.Charset = format.charset;
    style.Size = format.size;
    style.FS = format.style;
    // The colours are stored in signed fields, and kindOf casts them back to unsigned before
    // comparing, so 0xFFFFFF round-trips.
    style.BackColor = std::int32_t(normalisedBackground(format.backColor));
    return style;
}

QString kindOf(const TFontBookmark &styles, const ReportedCharFormat &format, int codePage)
{
    const std::uint32_t back = normalisedBackground(format.backColor);
    const auto matches = [&](const TAttribFont &style) {
        // The stored name is decoded from the code page and compared with the reported font name
        // as text.
        return std::uint32_t(style.BackColor) == back &&
               CodePage::toUnicode(style.Name, codePage) == format.fontName && style.Size == format.size &&
               std::uint32_t(style.Color) == format.color && style.Charset == format.charset &&
               style.FS == format.style;
    };
    QString kind = None;
    // The checks are not chained with else, so a format that matches both GrupFont and GrItemFont
    // ends up as ItemGroup.
    if (matches(styles.GrupFont))
        kind = Group;
    if (matches(styles.PodGrupFont))
        kind = PodGroup;
    if (matches(styles.GrItemFont))
        kind = ItemGroup;
    return kind;
}

} // namespace MapStyles
