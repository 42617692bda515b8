#include "docmap/outline.h"

#include "docmap/map_styles.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

std::uint16_t SplitStrToWords(const QString &S, TArrayWord &Words)
{
    if (S.isEmpty())
        return 0;
    Words.clear();
    const qsizetype length = S.size();
    for (qsizetype i = 0; i < length;) {
        if (S[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < length && S[end] != QLatin1Char(' '))
            ++end;
        Words.append({S.mid(i, end - i), std::int32_t(i + 1)});
        i = end;
    }
    return std::uint16_t(std::min<qsizetype>(Words.size(), 0xFFFF));
}

namespace Outline {

QString caption(const QStringList &words)
{
    const QString joined = words.join(QLatin1Char(' '));
    return joined.size() > CaptionMax ? joined.left(CaptionCut) + QStringLiteral("..") : joined;
}

namespace {

// Kinds are decided once per format: a document has few formats and many words.
class KindCache
{
public:
    KindCache(const QTextDocument &document, const TFontBookmark &styles, int codePage, int defaultCharset)
        : m_styles(styles), m_codePage(codePage), m_defaultCharset(defaultCharset),
          m_defaultFont(document.defaultFont())
    {}

    const QString &kindOf(const QTextFragment &fragment)
    {
        const int index = fragment.charFormatIndex();
        auto found = m_kinds.constFind(index);
        if (found == m_kinds.constEnd()) {
            const ReportedCharFormat format = reportCharFormat(
                resolveCharAttributes(fragment.charFormat(), m_defaultFont, m_defaultCharset));
            found = m_kinds.insert(index, MapStyles::kindOf(m_styles, format, m_codePage));
        }
        return *found;
    }

private:
    const TFontBookmark &m_styles;
    int m_codePage;
    int m_defaultCharset;
    QFont m_defaultFont;
    QHash<int, QString> m_kinds;
};

// Where each new entry goes: groups at the top, subgroups under the current group, items under
// the current subgroup, else the current group, else at the top.
class Placement
{
public:
    int parentFor(const QString &kind, int index)
    {
        if (kind == MapStyles::Group) {
            m_group = index;
            m_subgroup = -1;
            return -1;
        }
        if (kind == MapStyles::PodGroup) {
            m_subgroup = index;
            return m_group;
        }
        return m_subgroup >= 0 ? m_subgroup : m_group;
    }

private:
    int m_group = -1;
    int m_subgroup = -1;
};

// Whether the line's first word is in a map style, judged by its first character as every word
// is. A line of spaces, or an empty one, has no first word.
bool firstWordStyled(const QTextDocument &document, const QTextBlock &block, KindCache &kinds)
{
    int at = block.position();
    const int end = at + block.length() - 1;
    while (at < end && document.characterAt(at) == QLatin1Char(' '))
        ++at;
    if (at == end)
        return false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(at))
            return kinds.kindOf(it.fragment()) != MapStyles::None;
    return false;
}

} // namespace

QList<Entry> build(const QTextDocument &document, const TFontBookmark &styles, int codePage,
                   int defaultCharset)
{
    KindCache kinds(document, styles, codePage, defaultCharset);
    Placement placement;
    QList<Entry> entries;
    TArrayWord words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Most lines are ordinary text: their first word decides, before any string is built.
        if (!firstWordStyled(document, block, kinds))
            continue;
        const QString text = block.text();
        words.clear();
        if (text.isEmpty() || SplitStrToWords(text, words) == 0)
            continue;

        QString kind;
        QStringList captionWords;
        QTextBlock::iterator fragment = block.begin();
        for (const TArrWord &word : std::as_const(words)) {
            const int at = block.position() + word.pos - 1;
            while (!fragment.atEnd() && !fragment.fragment().contains(at))
                ++fragment;
            if (fragment.atEnd())
                break;
            const QString &wordKind = kinds.kindOf(fragment.fragment());
            if (wordKind == MapStyles::None)
                break;
            if (captionWords.isEmpty())
                kind = wordKind;
            captionWords.append(word.Str);
        }
        if (captionWords.isEmpty())
            continue;
        const int index = int(entries.size());
        entries.append({kind, caption(captionWords), block.blockNumber(), placement.parentFor(kind, index)});
    }
    return entries;
}

} // namespace Outline
