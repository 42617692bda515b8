#pragma once

#include "richtext/rtf_state.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

// Turns property sets into Qt formats, once per distinct set. Reusing one QTextCharFormat
// object also reuses its cached hash when the document looks the format up, which is a good
// part of why building through a cursor is fast.
// Ids stay valid for the whole read: when a table changes, only the lookup is forgotten.
class RtfFormatCache
{
public:
    RtfFormatCache(const RtfFontTable &fonts, const RtfColorTable &colors);

    int charFormatId(const RtfCharProps &props);
    int blockFormatId(const RtfParaProps &props);
    const QTextCharFormat &charFormat(int id) const { return m_charFormats[size_t(id)]; }
    const QTextBlockFormat &blockFormat(int id) const { return m_blockFormats[size_t(id)]; }

    // The font or colour table changed: formats made from now on use the new entries.
    void tablesChanged() { m_charIds.clear(); }

    static constexpr int DefaultBlockFormatId = 0;

private:
    QTextCharFormat makeCharFormat(const RtfCharProps &props) const;
    static QTextBlockFormat makeBlockFormat(const RtfParaProps &props);

    const RtfFontTable &m_fonts;
    const RtfColorTable &m_colors;
    QHash<RtfCharProps, int> m_charIds;
    QHash<RtfParaProps, int> m_blockIds;
    std::vector<QTextCharFormat> m_charFormats;
    std::vector<QTextBlockFormat> m_blockFormats;
};
