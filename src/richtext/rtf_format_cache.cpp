/*
 * Turns RTF character and paragraph property sets into Qt formats and hands out small integer ids
 * for them, building each format only the first time its property set is seen. charFormatId and
 * blockFormatId look the set up in a hash. On a miss they append a new format to a vector, and its
 * index becomes the id, so ids stay stable and charFormat and blockFormat can index the vector
 * directly. Character formats read the font and colour tables by reference. tablesChanged forgets
 * only the character lookup, so later sets are rebuilt against the new tables while old ids keep
 * their old formats.
 */
#include "richtext/rtf_format_cache.h"

#include "richtext/rich_text_format.h"
#include "richtext/rtf_units.h"

#include <QColor>

// Registering the empty property set first makes it id 0, which is the value DefaultBlockFormatId
// names.
RtfFormatCache::RtfFormatCache(const RtfFontTable &fonts, const RtfColorTable &colors)
    : m_fonts(fonts), m_colors(colors)
{
    // A paragraph with no properties keeps the document's default block format.
    blockFormatId(RtfParaProps{});
}

// After tablesChanged, equal props get a fresh id and a new format. An id handed out earlier still
// returns the format built from the old tables.
int RtfFormatCache::charFormatId(const RtfCharProps &props)
{
    auto it = m_charIds.constFind(props);
    if (it != m_charIds.cend())
        return *it;
    m_charFormats.push_back(makeCharFormat(props));
    const int id = int(m_charFormats.size() - 1);
    m_charIds.insert(props, id);
    return id;
}

// inTable is cleared in the key because makeBlockFormat never reads it, so a table paragraph and a
// plain one with otherwise equal props share one id.
int RtfFormatCache::blockFormatId(const RtfParaProps &props)
{
    RtfParaProps key = props;
    key.inTable = false;
    auto it = m_blockIds.constFind(key);
    if (it != m_blockIds.cend())
        return *it;
    m_blockFormats.push_back(makeBlockFormat(key));
    const int id = int(m_blockFormats.size() - 1);
    m_blockIds.insert(key, id);
    return id;
}

// A font number that misses the table leaves family and charset unset. halfPoints is halved, so
// \fs24 gives 12 points.
QTextCharFormat RtfFormatCache::makeCharFormat(const RtfCharProps &props) const
{
    QTextCharFormat format;
    if (auto font = m_fonts.constFind(props.font); font != m_fonts.cend()) {
        if (!font->family.isEmpty())
            format.setFontFamilies(QStringList{font->family});
        // The charset is copied only when it is non-negative.
        if (font->charset >= 0)
            format.setProperty(RichTextFormat::CharsetProperty, font->charset);
    }
    format.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        format.setFontWeight(QFont::Bold);
    if (props.italic)
        format.setFontItalic(true);
    if (props.underline != QTextCharFormat::NoUnderline)
        format.setUnderlineStyle(QTextCharFormat::UnderlineStyle(props.underline));
    if (props.strike)
        format.setFontStrikeOut(true);
    if (props.verticalAlignment != QTextCharFormat::AlignNormal)
        format.setVerticalAlignment(QTextCharFormat::VerticalAlignment(props.verticalAlignment));
    // \cf0, an index outside the table and an entry without components are the automatic
    // colour; index 0 of the backgrounds is "none".
    if (props.foreground > 0 && props.foreground < m_colors.size() && m_colors[props.foreground].defined)
        format.setForeground(QColor::fromRgb(m_colors[props.foreground].rgb));
    if (props.background > 0 && props.background < m_colors.size() && m_colors[props.background].defined)
        format.setBackground(QColor::fromRgb(m_colors[props.background].rgb));
    return format;
}

QTextBlockFormat RtfFormatCache::makeBlockFormat(const RtfParaProps &props)
{
    QTextBlockFormat format;
    // Left to right unless stated: a paragraph without a direction makes the layout scan its text
    // for one at every edit before it, which at tens of thousands of paragraphs is most of a key.
    format.setLayoutDirection(props.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Left adds nothing and keeps the default alignment.
    switch (props.alignment) {
    case RtfParaProps::Left:
        break;
    case RtfParaProps::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case RtfParaProps::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case RtfParaProps::Justify:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
    if (props.leftIndent != 0)
        format.setLeftMargin(RtfUnits::twipsToPixels(props.leftIndent));
    if (props.rightIndent != 0)
        format.setRightMargin(RtfUnits::twipsToPixels(props.rightIndent));
    if (props.firstLineIndent != 0)
        format.setTextIndent(RtfUnits::twipsToPixels(props.firstLineIndent));
    if (props.spaceBefore != 0)
        format.setTopMargin(RtfUnits::twipsToPixels(props.spaceBefore));
    if (props.spaceAfter != 0)
        format.setBottomMargin(RtfUnits::twipsToPixels(props.spaceAfter));
    // Worked cases: \sl360\slmult1 gives 360 * 100 / 240 = 150% proportional height. \sl-300 gives
    // a fixed height of 300 twips, with or without \slmult. \sl300 without \slmult gives a minimum
    // of 300 twips. Zero leaves the line height untouched.
    if (props.lineSpacing != 0) {
        if (props.lineMultiple && props.lineSpacing > 0)
            format.setLineHeight(props.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (props.lineSpacing < 0)
            format.setLineHeight(RtfUnits::twipsToPixels(-double(props.lineSpacing)),
                                 QTextBlockFormat::FixedHeight);
        else
            format.setLineHeight(RtfUnits::twipsToPixels(props.lineSpacing), QTextBlockFormat::MinimumHeight);
    }
    return format;
}
